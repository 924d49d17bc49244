#include "platform/windows/wide.h"

#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>

#include <cstdint>
#include <vector>

#include "platform/unicode.h"

namespace platform {

namespace {

bool isAsciiLetter(wchar_t c) {
    return (c >= L'A' && c <= L'Z') || (c >= L'a' && c <= L'z');
}

bool isSlash(wchar_t c) {
    return c == L'\\' || c == L'/';
}

}  // namespace

std::wstring widen(std::string_view utf8) {
    const std::vector<std::uint16_t> units = utf16OfUtf8(utf8);
    return std::wstring(units.begin(), units.end());
}

std::string narrow(std::wstring_view utf16) {
    const std::vector<std::uint16_t> units(utf16.begin(), utf16.end());
    return utf8OfUtf16(units);
}

std::wstring systemPath(std::string_view path) {
    std::wstring wide = widen(path);
    // "\\?\" and "\\.\" paths are already in the system's own form.
    if (wide.size() >= 4 && isSlash(wide[0]) && isSlash(wide[1]) &&
        (wide[2] == L'?' || wide[2] == L'.') && isSlash(wide[3])) {
        return wide;
    }
    const bool driveAbsolute =
        wide.size() >= 3 && isAsciiLetter(wide[0]) && wide[1] == L':' && isSlash(wide[2]);
    const bool unc = wide.size() >= 3 && isSlash(wide[0]) && isSlash(wide[1]) && !isSlash(wide[2]);
    if (!driveAbsolute && !unc) return wide;

    // The "\\?\" form is taken literally by the system, so the path is first resolved as the
    // system would resolve it without the prefix: "/" to "\", "." and ".." elements, repeats.
    DWORD needed = GetFullPathNameW(wide.c_str(), 0, nullptr, nullptr);
    if (needed == 0) return wide;
    std::wstring full(needed, L'\0');
    DWORD written = GetFullPathNameW(wide.c_str(), needed, full.data(), nullptr);
    if (written == 0 || written >= needed) return wide;
    full.resize(written);
    if (unc) {
        // \\host\share\x becomes \\?\UNC\host\share\x.
        return L"\\\\?\\UNC\\" + full.substr(2);
    }
    return L"\\\\?\\" + full;
}

}  // namespace platform
