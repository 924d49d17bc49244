/*
 * Builds a printable, double-quoted form of arbitrary bytes. quoted walks the text one decoded
 * character at a time and picks the first form that fits: a hex byte for invalid UTF-8, a letter
 * escape, a hex escape for other control characters, a code point escape for invisible ones, or
 * the bytes unchanged.
 */
#include "font/quote.h"

#include <algorithm>
#include <cstdint>
#include <iterator>

#include "platform/unicode.h"

namespace font {

namespace {

// Writes exactly `digits` digits, highest first, zeros included: 0xa0 with four digits gives 00a0.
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

}  // namespace

std::string quoted(std::string_view text) {
    std::string out = "\"";
    while (!text.empty()) {
        char32_t c = 0;
        const std::size_t length = platform::decodeUtf8Sequence(text, c);
        // A length of 0 marks bytes that do not decode; dropping just one lets decoding resume at
        // the next byte.
        if (length == 0) {
            out += "\\x";
            appendHex(out, static_cast<unsigned char>(text[0]), 2);
            text.remove_prefix(1);
            continue;
        }
        // Characters with an escape letter of their own, and those letters.
        static constexpr std::string_view kNamed = "\a\b\f\n\r\t\v\"\\";
        // Runs parallel to kNamed: newline stands at index 3 there, and index 3 here is n.
        static constexpr std::string_view kLetters = "abfnrtv\"\\";
        // Without the range test the cast could cut U+010A down to 0x0A and take it for a newline.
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
