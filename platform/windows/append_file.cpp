#include "platform/append_file.h"

#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>

#include "platform/windows/open_shared.h"

namespace platform {

std::expected<File, Error> createForAppending(const std::string& path) {
    // Append access without FILE_WRITE_DATA: the system writes every WriteFile at the file's end,
    // never over what is there. Others may read, rename or remove the file meanwhile.
    return openShared(path, FILE_APPEND_DATA | SYNCHRONIZE, CREATE_NEW);
}

std::expected<File, Error> openForAppending(const std::string& path) {
    return openShared(path, FILE_APPEND_DATA | SYNCHRONIZE, OPEN_EXISTING);
}

}  // namespace platform
