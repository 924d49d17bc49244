#include "font/quote.h"

#include <algorithm>
#include <cstdint>
#include <iterator>

namespace font {

namespace {

void appendHex(std::string& out, std::uint32_t value, int digits) {
    static constexpr char kDigits[] = "0123456789abcdef";
    for (int shift = (digits - 1) * 4; shift >= 0; shift -= 4)
        out += kDigits[(value >> shift) & 0xf];
}

// Non-ASCII characters that show nothing by themselves: C1 controls, spaces other than the
// ASCII blank, line and paragraph separators, format characters, private use and
// non-characters.
bool isInvisible(std::uint32_t c) {
    struct Range {
        std::uint32_t first, last;
    };
    static constexpr Range kRanges[] = {
        {0x80, 0xa0},     {0xad, 0xad},     {0x600, 0x605},     {0x61c, 0x61c},
        {0x6dd, 0x6dd},   {0x70f, 0x70f},   {0x1680, 0x1680},   {0x180e, 0x180e},
        {0x2000, 0x200f}, {0x2028, 0x202f}, {0x205f, 0x2064},   {0x2066, 0x206f},
        {0x3000, 0x3000}, {0xd800, 0xf8ff}, {0xfdd0, 0xfdef},   {0xfeff, 0xfeff},
        {0xfff9, 0xfffb}, {0xfffe, 0xffff}, {0xe0000, 0xe007f}, {0xf0000, 0x10ffff},
    };
    if ((c & 0xfffe) == 0xfffe) return true;  // U+xFFFE and U+xFFFF in every plane
    return std::any_of(std::begin(kRanges), std::end(kRanges),
                       [c](const Range& r) { return c >= r.first && c <= r.last; });
}

// Length of the valid UTF-8 sequence at the start of `text` and its code point; 0 when the
// first byte starts no valid sequence (overlong forms and surrogates included).
std::size_t decodeUtf8(std::string_view text, std::uint32_t& c) {
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
    const unsigned char b0 = byte(0);
    std::size_t length;
    std::uint32_t min;
    if (b0 < 0x80) {
        c = b0;
        return 1;
    } else if (b0 >= 0xc2 && b0 <= 0xdf) {
        length = 2, c = b0 & 0x1fu, min = 0x80;
    } else if (b0 >= 0xe0 && b0 <= 0xef) {
        length = 3, c = b0 & 0x0fu, min = 0x800;
    } else if (b0 >= 0xf0 && b0 <= 0xf4) {
        length = 4, c = b0 & 0x07u, min = 0x10000;
    } else {
        return 0;
    }
    if (text.size() < length) return 0;
    for (std::size_t i = 1; i < length; ++i) {
        if ((byte(i) & 0xc0) != 0x80) return 0;
        c = (c << 6) | (byte(i) & 0x3fu);
    }
    if (c < min || c > 0x10ffff || (c >= 0xd800 && c <= 0xdfff)) return 0;
    return length;
}

}  // namespace

std::string quoted(std::string_view text) {
    std::string out = "\"";
    while (!text.empty()) {
        std::uint32_t c = 0;
        const std::size_t length = decodeUtf8(text, c);
        if (length == 0) {
            out += "\\x";
            appendHex(out, static_cast<unsigned char>(text[0]), 2);
            text.remove_prefix(1);
            continue;
        }
        // Characters with an escape letter of their own, and those letters.
        static constexpr std::string_view kNamed = "\a\b\f\n\r\t\v\"\\";
        static constexpr std::string_view kLetters = "abfnrtv\"\\";
        if (std::size_t at = c < 0x80 ? kNamed.find(static_cast<char>(c)) : std::string_view::npos;
            at != std::string_view::npos) {
            out += '\\';
            out += kLetters[at];
        } else if (c < 0x20 || c == 0x7f) {
            out += "\\x";
            appendHex(out, c, 2);
        } else if (c >= 0x80 && isInvisible(c)) {
            out += c < 0x10000 ? "\\u" : "\\U";
            appendHex(out, c, c < 0x10000 ? 4 : 8);
        } else {
            out.append(text.substr(0, length));
        }
        text.remove_prefix(length);
    }
    return out + "\"";
}

}  // namespace font
