#include "platform/absolute_path.h"

#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>

#include "platform/windows/system_error.h"
#include "platform/windows/wide.h"

namespace platform {

namespace {

// A "\\?\" path as it is written without the prefix: "\\?\D:\x" is "D:\x", "\\?\UNC\h\s" is
// "\\h\s".
std::wstring withoutLongPrefix(std::wstring path) {
    if (path.starts_with(L"\\\\?\\UNC\\")) return L"\\\\" + path.substr(8);
    if (path.starts_with(L"\\\\?\\")) return path.substr(4);
    return path;
}

}  // namespace

std::expected<std::string, Error> absolutePath(const std::string& path) {
    // A path the walk formed below the start folder keeps its names exactly: resolving it whole
    // would drop a trailing "." or blank of a listed name.
    if (auto below = belowStartFolder(path)) return narrow(withoutLongPrefix(*below));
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
