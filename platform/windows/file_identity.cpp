/*
 * Builds the identity that tells whether two paths or open files are the same file: the volume and
 * file numbers, plus the path in its upper-case system form. A path is opened just long enough to
 * ask for its numbers, while an open file takes them from its stamp. Both routes end in fileIdOf,
 * so their results can be compared.
 */
#include "platform/file_identity.h"

#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>

#include "platform/file_stamp.h"
#include "platform/windows/file_id.h"
#include "platform/windows/system_error.h"
#include "platform/windows/wide.h"

namespace platform {

std::expected<FileIdentity, Error> fileIdentity(const std::string& path) {
    // No access asked for: a file nobody may read has its identity too. Backup semantics
    // let a directory be opened like a file.
    HANDLE handle = CreateFileW(systemPath(path).c_str(), 0,
                                FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (handle == INVALID_HANDLE_VALUE)
        return std::unexpected(systemError("stat " + path, GetLastError()));
    auto id = fileIdOf(handle);
    // An error code is already held in id, so closing the handle cannot overwrite it.
    CloseHandle(handle);
    if (!id) return std::unexpected(systemError("stat " + path, id.error()));
    return FileIdentity{id->volume, id->low, id->high, identityPath(path)};
}

std::expected<FileIdentity, Error> fileIdentity(const File& file) {
    auto stamp = fileStamp(file);
    if (!stamp) return std::unexpected(stamp.error());
    return fileIdentity(file, *stamp);
}

// Asks the system for no file numbers, so it suits a caller that already has the stamp; the stamp
// must come from this same file.
FileIdentity fileIdentity(const File& file, const FileStamp& stamp) {
    return FileIdentity{stamp.device, stamp.file, stamp.fileHigh, identityPath(file.path)};
}

std::string nameKey(const std::string& path) { return identityPath(path); }

}  // namespace platform
