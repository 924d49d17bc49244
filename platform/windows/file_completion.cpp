// Finishing a written file: the close that reports what the system could not store, and
// emptying a file whose content could not be written whole.
#include "platform/file.h"

#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>

#include <utility>

#include "platform/windows/system_error.h"

namespace platform {

std::expected<void, Error> closeChecked(File& file) {
    if (file.handle == -1) return {};
    HANDLE handle = reinterpret_cast<HANDLE>(std::exchange(file.handle, -1));
    if (!CloseHandle(handle))
        return std::unexpected(systemError("write " + file.path, GetLastError()));
    return {};
}

std::expected<void, Error> truncateToEmpty(const File& file) {
    HANDLE handle = reinterpret_cast<HANDLE>(file.handle);
    LARGE_INTEGER start{};
    if (!SetFilePointerEx(handle, start, nullptr, FILE_BEGIN) || !SetEndOfFile(handle))
        return std::unexpected(systemError("write " + file.path, GetLastError()));
    return {};
}

}  // namespace platform
