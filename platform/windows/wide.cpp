#include "platform/windows/wide.h"

#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>

#include <cstdint>

namespace platform {

namespace {

constexpr char32_t kReplacement = 0xFFFD;

// Length of the well-formed UTF-8 sequence at the start of `bytes` and its code point; 0 when
// the first byte starts none (overlong forms and encoded surrogates included).
std::size_t decodeUtf8(std::string_view bytes, char32_t& point) {
    auto at = [&bytes](std::size_t i) { return static_cast<std::uint8_t>(bytes[i]); };
    const std::uint8_t lead = at(0);
    if (lead < 0x80) {
        point = lead;
        return 1;
    }
    std::size_t length = 0;
    std::uint32_t value = 0;
    std::uint8_t low = 0x80, high = 0xBF;  // allowed range of the second byte
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
        value = lead & 0x1Fu;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        value = lead & 0x0Fu;
        if (lead == 0xE0) low = 0xA0;
        if (lead == 0xED) high = 0x9F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        value = lead & 0x07u;
        if (lead == 0xF0) low = 0x90;
        if (lead == 0xF4) high = 0x8F;
    } else {
        return 0;
    }
    if (bytes.size() < length) return 0;
    for (std::size_t i = 1; i < length; ++i) {
        const std::uint8_t next = at(i);
        if (i == 1 ? (next < low || next > high) : (next < 0x80 || next > 0xBF)) return 0;
        value = (value << 6) | (next & 0x3Fu);
    }
    point = value;
    return length;
}

void appendUtf8(std::string& out, char32_t point) {
    auto byte = [&out](std::uint32_t value) { out.push_back(static_cast<char>(value)); };
    if (point < 0x80) {
        byte(point);
    } else if (point < 0x800) {
        byte(0xC0 | (point >> 6));
        byte(0x80 | (point & 0x3F));
    } else if (point < 0x10000) {
        byte(0xE0 | (point >> 12));
        byte(0x80 | ((point >> 6) & 0x3F));
        byte(0x80 | (point & 0x3F));
    } else {
        byte(0xF0 | (point >> 18));
        byte(0x80 | ((point >> 12) & 0x3F));
        byte(0x80 | ((point >> 6) & 0x3F));
        byte(0x80 | (point & 0x3F));
    }
}

bool isHighSurrogate(std::uint32_t unit) {
    return unit >= 0xD800 && unit <= 0xDBFF;
}

bool isLowSurrogate(std::uint32_t unit) {
    return unit >= 0xDC00 && unit <= 0xDFFF;
}

bool isAsciiLetter(wchar_t c) {
    return (c >= L'A' && c <= L'Z') || (c >= L'a' && c <= L'z');
}

bool isSlash(wchar_t c) {
    return c == L'\\' || c == L'/';
}

}  // namespace

std::wstring widen(std::string_view utf8) {
    std::wstring out;
    out.reserve(utf8.size());
    while (!utf8.empty()) {
        char32_t point = kReplacement;
        std::size_t used = decodeUtf8(utf8, point);
        if (used == 0) {
            point = kReplacement;
            used = 1;
        }
        if (point < 0x10000) {
            out.push_back(static_cast<wchar_t>(point));
        } else {
            const char32_t offset = point - 0x10000;
            out.push_back(static_cast<wchar_t>(0xD800 + (offset >> 10)));
            out.push_back(static_cast<wchar_t>(0xDC00 + (offset & 0x3FF)));
        }
        utf8.remove_prefix(used);
    }
    return out;
}

std::string narrow(std::wstring_view utf16) {
    std::string out;
    out.reserve(utf16.size());
    for (std::size_t i = 0; i < utf16.size(); ++i) {
        const std::uint32_t unit = static_cast<std::uint16_t>(utf16[i]);
        if (isHighSurrogate(unit) && i + 1 < utf16.size() &&
            isLowSurrogate(static_cast<std::uint16_t>(utf16[i + 1]))) {
            const std::uint32_t low = static_cast<std::uint16_t>(utf16[i + 1]);
            appendUtf8(out, 0x10000 + ((unit - 0xD800) << 10) + (low - 0xDC00));
            ++i;
        } else if (isHighSurrogate(unit) || isLowSurrogate(unit)) {
            appendUtf8(out, kReplacement);
        } else {
            appendUtf8(out, unit);
        }
    }
    return out;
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
