#include "platform/windows/wide.h"

#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>

#include <cstdint>
#include <limits>
#include <vector>

#include "platform/unicode.h"

namespace platform {

namespace {

bool isSlash(wchar_t c) {
    return c == L'\\' || c == L'/';
}

bool isSystemForm(std::wstring_view path) {
    return path.size() >= 4 && isSlash(path[0]) && isSlash(path[1]) &&
           (path[2] == L'?' || path[2] == L'.') && isSlash(path[3]);
}

bool isBareDrive(std::wstring_view path) {
    return path.size() == 2 && path[1] == L':' &&
           ((path[0] >= L'A' && path[0] <= L'Z') || (path[0] >= L'a' && path[0] <= L'z'));
}

}  // namespace

std::wstring widen(std::string_view utf8) {
    const std::vector<std::uint16_t> units =
        utf16OfUtf8(utf8, std::numeric_limits<std::size_t>::max(), LoneSurrogates::Keep);
    return std::wstring(units.begin(), units.end());
}

std::string narrow(std::wstring_view utf16) {
    const std::vector<std::uint16_t> units(utf16.begin(), utf16.end());
    return utf8OfUtf16(units, LoneSurrogates::Keep);
}

std::optional<std::wstring> resolvedSystemPath(const std::wstring& given) {
    if (isSystemForm(given)) return given;
    // A drive letter alone is that drive's root: users who type "E:" mean the stick, not the
    // folder the system last had current there (for the program's own drive, the program's
    // folder). "E:fonts" stays below that current folder, as the system resolves it.
    const std::wstring path = isBareDrive(given) ? given + L'\\' : given;
    // The "\\?\" form is taken literally by the system, so the path is first resolved as the
    // system would resolve it without the prefix. A relative path can take that form only
    // once it is absolute.
    DWORD needed = GetFullPathNameW(path.c_str(), 0, nullptr, nullptr);
    if (needed == 0) return std::nullopt;
    std::wstring full(needed, L'\0');
    DWORD written = GetFullPathNameW(path.c_str(), needed, full.data(), nullptr);
    if (written == 0 || written >= needed) return std::nullopt;
    full.resize(written);
    if (isSystemForm(full)) return full;  // a device: "\\.\CON"
    if (full.size() >= 2 && isSlash(full[0]) && isSlash(full[1])) {
        // \\host\share\x becomes \\?\UNC\host\share\x.
        return L"\\\\?\\UNC\\" + full.substr(2);
    }
    return L"\\\\?\\" + full;
}

std::wstring systemPath(std::string_view path) {
    if (auto below = belowStartFolder(path)) return *below;
    std::wstring wide = widen(path);
    if (wide.empty()) return wide;
    auto resolved = resolvedSystemPath(wide);
    return resolved ? *resolved : wide;
}

}  // namespace platform
