#include "platform/file_identity.h"

#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>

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
    BY_HANDLE_FILE_INFORMATION info{};
    const bool known = GetFileInformationByHandle(handle, &info) != 0;
    const DWORD failure = known ? 0 : GetLastError();
    CloseHandle(handle);
    if (!known) return std::unexpected(systemError("stat " + path, failure));
    return FileIdentity{
        info.dwVolumeSerialNumber,
        (static_cast<std::uint64_t>(info.nFileIndexHigh) << 32) | info.nFileIndexLow};
}

}  // namespace platform
