#include "platform/file.h"

#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>

#include <utility>

#include "platform/windows/open_shared.h"
#include "platform/windows/reparse_rule.h"
#include "platform/windows/system_error.h"
#include "platform/windows/wide.h"

namespace platform {

namespace {

HANDLE nativeOf(const File& file) {
    return reinterpret_cast<HANDLE>(file.handle);
}

// Others may read, write, rename or delete the file meanwhile, as on POSIX.
constexpr DWORD kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

// Only files on disk are read or written: a pipe or a device (a console behind a relative
// "CON.ttf", a pipe that Wine shows for a FIFO) could wait for ever, so it acts as empty.
bool isDiskFile(const File& file) {
    return GetFileType(nativeOf(file)) == FILE_TYPE_DISK;
}

}  // namespace

std::expected<File, Error> openShared(const std::string& path, unsigned long access,
                                      unsigned long disposition) {
    const std::wstring name = systemPath(path);
    HANDLE handle = CreateFileW(name.c_str(), access, kShareAll, nullptr, disposition,
                                FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE)
        return std::unexpected(systemError("open " + path, GetLastError()));
    return File(reinterpret_cast<std::intptr_t>(handle), path);
}

File::File(File&& other) noexcept
    : handle(std::exchange(other.handle, -1)), path(std::move(other.path)) {}

File& File::operator=(File&& other) noexcept {
    if (this != &other) {
        closeFile(*this);
        handle = std::exchange(other.handle, -1);
        path = std::move(other.path);
    }
    return *this;
}

File::~File() {
    closeFile(*this);
}

std::expected<File, Error> openForReading(const std::string& path) {
    return openShared(path, GENERIC_READ, OPEN_EXISTING);
}

std::expected<File, Error> createOrEmpty(const std::string& path) {
    // A new file gets the normal attributes, so no read-only one (POSIX's 0666). An existing
    // file is emptied in place and keeps its attributes, as O_TRUNC keeps a file's mode;
    // CREATE_ALWAYS would refuse a hidden or system file instead.
    // The reparse point itself is opened, not what it leads to, and refused before anything is
    // emptied: a symbolic link or junction may lead anywhere.
    HANDLE handle = CreateFileW(systemPath(path).c_str(), GENERIC_READ | GENERIC_WRITE, kShareAll,
                                nullptr, OPEN_ALWAYS,
                                FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    if (handle == INVALID_HANDLE_VALUE)
        return std::unexpected(systemError("open " + path, GetLastError()));
    std::expected<File, Error> file = File(reinterpret_cast<std::intptr_t>(handle), path);
    BY_HANDLE_FILE_INFORMATION info{};
    if (!GetFileInformationByHandle(handle, &info))
        return std::unexpected(systemError("open " + path, GetLastError()));
    if (!writableInPlace(info.dwFileAttributes))
        return std::unexpected(systemError("open " + path, ERROR_CANT_RESOLVE_FILENAME));
    // Whatever a device or pipe would do with the picture, it would not keep it.
    if (!isDiskFile(*file))
        return std::unexpected(systemError("open " + path, ERROR_NOT_SUPPORTED));
    if (!SetEndOfFile(nativeOf(*file)))
        return std::unexpected(systemError("open " + path, GetLastError()));
    return file;
}

bool isRegularFile(const File& file) {
    if (!isDiskFile(file)) return false;
    BY_HANDLE_FILE_INFORMATION info{};
    return GetFileInformationByHandle(nativeOf(file), &info) &&
           (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0;
}

std::expected<void, Error> writeAll(const File& file, std::span<const std::uint8_t> bytes) {
    if (!isDiskFile(file))
        return std::unexpected(systemError("write " + file.path, ERROR_NOT_SUPPORTED));
    std::size_t done = 0;
    while (done < bytes.size()) {
        const std::size_t left = bytes.size() - done;
        const DWORD chunk = static_cast<DWORD>(left < 0x40000000 ? left : 0x40000000);
        DWORD put = 0;
        if (!WriteFile(nativeOf(file), bytes.data() + done, chunk, &put, nullptr))
            return std::unexpected(systemError("write " + file.path, GetLastError()));
        done += put;
    }
    return {};
}

std::expected<std::size_t, Error> readAt(const File& file, std::uint64_t offset,
                                         std::span<std::uint8_t> into) {
    if (!isDiskFile(file)) return 0;
    std::size_t done = 0;
    while (done < into.size()) {
        const std::uint64_t at = offset + done;
        OVERLAPPED position{};
        position.Offset = static_cast<DWORD>(at & 0xFFFFFFFFu);
        position.OffsetHigh = static_cast<DWORD>(at >> 32);
        const std::size_t left = into.size() - done;
        const DWORD chunk = static_cast<DWORD>(left < 0x40000000 ? left : 0x40000000);
        DWORD got = 0;
        if (!ReadFile(nativeOf(file), into.data() + done, chunk, &got, &position)) {
            const DWORD code = GetLastError();
            if (code == ERROR_HANDLE_EOF) break;
            return std::unexpected(systemError("read " + file.path, code));
        }
        if (got == 0) break;
        done += got;
    }
    return done;
}

std::expected<std::uint64_t, Error> fileSize(const File& file) {
    if (!isDiskFile(file)) return 0;
    LARGE_INTEGER size{};
    if (!GetFileSizeEx(nativeOf(file), &size))
        return std::unexpected(systemError("read " + file.path, GetLastError()));
    return static_cast<std::uint64_t>(size.QuadPart);
}

void closeFile(File& file) {
    // Nobody acts on a failed close: a reader has nothing to flush, and a preview that could not
    // be completed is left as it is.
    if (file.handle != -1) CloseHandle(reinterpret_cast<HANDLE>(std::exchange(file.handle, -1)));
}

}  // namespace platform
