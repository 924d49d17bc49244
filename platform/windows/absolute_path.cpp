#include "platform/absolute_path.h"

#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>

#include "platform/windows/system_error.h"
#include "platform/windows/wide.h"

namespace platform {

std::expected<std::string, Error> absolutePath(const std::string& path) {
    // The resolution every file call applies to a path that is not in the "\\?\" form.
    const std::wstring wide = widen(path);
    std::wstring full(MAX_PATH, L'\0');
    for (;;) {
        const DWORD length =
            GetFullPathNameW(wide.c_str(), static_cast<DWORD>(full.size()), full.data(), nullptr);
        if (length == 0) return std::unexpected(systemError("getcwd", GetLastError()));
        if (length < full.size()) {
            full.resize(length);
            return narrow(full);
        }
        full.resize(length);
    }
}

}  // namespace platform
