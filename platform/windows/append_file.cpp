#include "platform/append_file.h"

#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>

#include "platform/windows/system_error.h"
#include "platform/windows/wide.h"

namespace platform {

std::expected<File, Error> createForAppending(const std::string& path) {
    // Append access without FILE_WRITE_DATA: the system writes every WriteFile at the file's end,
    // never over what is there. Others may read, rename or remove the file meanwhile.
    HANDLE handle = CreateFileW(systemPath(path).c_str(), FILE_APPEND_DATA | SYNCHRONIZE,
                                FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE)
        return std::unexpected(systemError("open " + path, GetLastError()));
    return File(reinterpret_cast<std::intptr_t>(handle), path);
}

std::expected<File, Error> openForAppending(const std::string& path) {
    HANDLE handle = CreateFileW(systemPath(path).c_str(), FILE_APPEND_DATA | SYNCHRONIZE,
                                FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE)
        return std::unexpected(systemError("open " + path, GetLastError()));
    return File(reinterpret_cast<std::intptr_t>(handle), path);
}

}  // namespace platform
