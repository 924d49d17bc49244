/*
 * Takes a file's stamp, which joins its identity numbers with its size and last write time, from
 * an open file or from a path opened briefly for the purpose. Both ways go through stampOf, which
 * passes back a bare system code so that each caller can name its own operation and path in the
 * error. Times stay in the system's own ticks until unixSecondsOf converts them.
 */
#include "platform/file_stamp.h"

#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>

#include "platform/windows/file_id.h"
#include "platform/windows/system_error.h"
#include "platform/windows/wide.h"

namespace platform {

namespace {

// The stamp of the file open as `handle`, or the system's error code.
std::expected<FileStamp, unsigned long> stampOf(HANDLE handle) {
    BY_HANDLE_FILE_INFORMATION info{};
    if (!GetFileInformationByHandle(handle, &info)) return std::unexpected(GetLastError());
    auto id = fileIdOf(handle);
    if (!id) return std::unexpected(id.error());
    // The system splits 64-bit values into two 32-bit halves. The high half is widened before the
    // shift, so high 1 and low 5 give 4294967301.
    const auto wide = [](DWORD high, DWORD low) {
        return std::uint64_t{high} << 32 | std::uint64_t{low};
    };
    return FileStamp{
        .device = id->volume,
        .file = id->low,
        .size = wide(info.nFileSizeHigh, info.nFileSizeLow),
        // 100-nanosecond ticks since 1601.
        .modified = static_cast<std::int64_t>(
            wide(info.ftLastWriteTime.dwHighDateTime, info.ftLastWriteTime.dwLowDateTime)),
        .fileHigh = id->high,
    };
}

}  // namespace

std::expected<FileStamp, Error> fileStamp(const File& file) {
    auto stamp = stampOf(reinterpret_cast<HANDLE>(file.handle));
    if (!stamp) return std::unexpected(systemError("read " + file.path, stamp.error()));
    return *stamp;
}

std::expected<FileStamp, Error> fileStamp(const std::string& path) {
    // No access asked for: a file nobody may read has its stamp too.
    HANDLE handle = CreateFileW(systemPath(path).c_str(), 0,
                                FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (handle == INVALID_HANDLE_VALUE)
        return std::unexpected(systemError("stat " + path, GetLastError()));
    auto stamp = stampOf(handle);
    // Closed on success and failure alike; stampOf has already saved any error code.
    CloseHandle(handle);
    if (!stamp) return std::unexpected(systemError("stat " + path, stamp.error()));
    return *stamp;
}

std::int64_t unixSecondsOf(std::int64_t modified) {
    // 100-nanosecond ticks since 1601; 11,644,473,600 seconds lie between 1601 and 1970.
    constexpr std::int64_t kPerSecond = 10'000'000, k1970 = 11'644'473'600;
    // Rounds down on both sides of zero, where plain division would round towards it: -1 tick
    // gives -1 second, not 0. At 116,444,736,000,000,000 ticks the result is 0, the start of 1970.
    const std::int64_t seconds =
        modified >= 0 ? modified / kPerSecond : -((-modified + kPerSecond - 1) / kPerSecond);
    return seconds - k1970;
}

}  // namespace platform
