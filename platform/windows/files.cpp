#include "platform/files.h"

#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>

#include <memory>

#include "platform/windows/protected_folder.h"
#include "platform/windows/reparse_rule.h"
#include "platform/windows/search_name.h"
#include "platform/windows/system_error.h"
#include "platform/windows/wide.h"

namespace platform {

FileKind kindOfEntry(unsigned long attributes, unsigned long reparseTag) {
    if ((attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0 &&
        (reparseTag == IO_REPARSE_TAG_SYMLINK || reparseTag == IO_REPARSE_TAG_MOUNT_POINT)) {
        return FileKind::Link;
    }
    return (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0 ? FileKind::Directory : FileKind::Other;
}

bool writableInPlace(unsigned long attributes) {
    return (attributes & FILE_ATTRIBUTE_REPARSE_POINT) == 0;
}

bool isSearchableName(std::wstring_view name) {
    const std::size_t last = name.find_last_of(L"\\/");
    const std::wstring_view element = last == std::wstring_view::npos ? name : name.substr(last + 1);
    return !element.empty() && element.find_first_of(L"*?") == std::wstring_view::npos;
}

namespace {

FileKind kindOf(DWORD attributes, DWORD reparseTag) {
    return kindOfEntry(attributes, reparseTag);
}

struct FindCloser {
    void operator()(HANDLE search) const { FindClose(search); }
};
using Search = std::unique_ptr<void, FindCloser>;

struct HandleCloser {
    void operator()(HANDLE handle) const { CloseHandle(handle); }
};
using Handle = std::unique_ptr<void, HandleCloser>;

// The attributes of what `path` leads to, links followed: the system opens the final target.
std::expected<DWORD, DWORD> followedAttributes(const std::wstring& name) {
    // No access asked for: only the attributes are read, so hardly anything is refused.
    HANDLE opened =
        CreateFileW(name.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                    nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (opened == INVALID_HANDLE_VALUE) return std::unexpected(GetLastError());
    Handle handle(opened);
    BY_HANDLE_FILE_INFORMATION info{};
    if (!GetFileInformationByHandle(handle.get(), &info)) return std::unexpected(GetLastError());
    return info.dwFileAttributes;
}

// The entry itself, links not followed.
std::expected<FileKind, DWORD> ownKind(const std::wstring& name) {
    WIN32_FILE_ATTRIBUTE_DATA data{};
    if (!GetFileAttributesExW(name.c_str(), GetFileExInfoStandard, &data))
        return std::unexpected(GetLastError());
    if ((data.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) == 0)
        return kindOf(data.dwFileAttributes, 0);
    // Only a search tells the reparse point's kind. A wildcard in the last element would make it
    // a pattern, and no entry that the attribute query found can have one in its name; a "?"
    // before it, as in the "\\?\" form a path is given to the system in, is no wildcard.
    if (!isSearchableName(name)) return std::unexpected(ERROR_INVALID_NAME);
    WIN32_FIND_DATAW found{};
    Search search(
        FindFirstFileExW(name.c_str(), FindExInfoBasic, &found, FindExSearchNameMatch, nullptr, 0));
    if (search.get() == INVALID_HANDLE_VALUE) {
        search.release();
        return std::unexpected(GetLastError());
    }
    return kindOf(found.dwFileAttributes, found.dwReserved0);
}

}  // namespace

std::expected<FileKind, Error> fileKind(const std::string& path, Links links) {
    const std::wstring name = systemPath(path);
    if (links == Links::Follow) {
        auto attributes = followedAttributes(name);
        if (!attributes) return std::unexpected(systemError("stat " + path, attributes.error()));
        return kindOf(*attributes, 0);
    }
    auto kind = ownKind(name);
    if (!kind) return std::unexpected(systemError("lstat " + path, kind.error()));
    return *kind;
}

bool isAlreadyExistsError(const Error& error) {
    return error.code == ERROR_ALREADY_EXISTS || error.code == ERROR_FILE_EXISTS ||
           error.code == ERROR_DIR_NOT_EMPTY;
}

bool isNotFoundError(const Error& error) {
    return error.code == ERROR_FILE_NOT_FOUND || error.code == ERROR_PATH_NOT_FOUND;
}

bool isNameTooLongError(const Error& error) {
    // A name longer than the file system takes comes back as an invalid name (NTFS: more than
    // 255 UTF-16 units in one element) or as one beyond the path's range: no entry has it.
    return error.code == ERROR_FILENAME_EXCED_RANGE || error.code == ERROR_INVALID_NAME;
}

std::expected<std::vector<DirectoryEntry>, Error> listDirectory(const std::string& path) {
    std::wstring pattern = systemPath(path);
    // A bare drive "D:" is its root, "D:\*", as every file call takes it.
    if (!pattern.empty() && pattern.back() != L'\\' && pattern.back() != L'/') pattern += L'\\';
    pattern += L'*';

    WIN32_FIND_DATAW found{};
    Search search(FindFirstFileExW(pattern.c_str(), FindExInfoBasic, &found, FindExSearchNameMatch,
                                   nullptr, FIND_FIRST_EX_LARGE_FETCH));
    std::vector<DirectoryEntry> entries;
    if (search.get() == INVALID_HANDLE_VALUE) {
        search.release();
        const DWORD code = GetLastError();
        // The root of an empty drive has not even "." and "..".
        if (code == ERROR_FILE_NOT_FOUND) return entries;
        return std::unexpected(systemError("open " + path, code));
    }
    for (;;) {
        const std::wstring_view name = found.cFileName;
        if (name != L"." && name != L"..") {
            const FileKind kind = kindOf(found.dwFileAttributes, found.dwReserved0);
            entries.push_back({narrow(name), kind,
                               kind == FileKind::Directory &&
                                   isProtectedSystemFolder(found.dwFileAttributes)});
        }
        if (!FindNextFileW(search.get(), &found)) {
            const DWORD code = GetLastError();
            if (code == ERROR_NO_MORE_FILES) break;
            return std::unexpected(systemError("read " + path, code));
        }
    }
    return entries;
}

std::expected<void, Error> renameFile(const std::string& from, const std::string& to) {
    // Without MOVEFILE_REPLACE_EXISTING: a target that appeared after the caller's check is
    // refused with ERROR_ALREADY_EXISTS, never replaced.
    if (!MoveFileExW(systemPath(from).c_str(), systemPath(to).c_str(), 0))
        return std::unexpected(systemError("rename " + from + " " + to, GetLastError()));
    return {};
}

std::expected<void, Error> replaceFile(const std::string& from, const std::string& to) {
    // MoveFileExW replaces a link at `to` itself (the new entry takes its name), never what it
    // leads to.
    if (!MoveFileExW(systemPath(from).c_str(), systemPath(to).c_str(), MOVEFILE_REPLACE_EXISTING))
        return std::unexpected(systemError("rename " + from + " " + to, GetLastError()));
    return {};
}

std::expected<void, Error> removeFile(const std::string& path) {
    if (!DeleteFileW(systemPath(path).c_str()))
        return std::unexpected(systemError("remove " + path, GetLastError()));
    return {};
}

std::expected<void, Error> removeEmptyFolder(const std::string& path) {
    // RemoveDirectoryW refuses a folder that is not empty; a junction or folder link it would
    // remove as a link, so such an entry is left.
    const std::wstring wide = systemPath(path);
    const DWORD attributes = GetFileAttributesW(wide.c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_REPARSE_POINT))
        return std::unexpected(systemError("remove " + path, ERROR_DIRECTORY));
    if (!RemoveDirectoryW(wide.c_str()))
        return std::unexpected(systemError("remove " + path, GetLastError()));
    return {};
}

}  // namespace platform
