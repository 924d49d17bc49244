/*
 * Converts clipboard text between UTF-16 units and byte strings, with a cap on the units handled
 * in each direction.
 */
#include "clipboard/text.h"

#include <algorithm>

#include "platform/unicode.h"

namespace clipboard {

std::string textFromUnits(std::span<const std::uint16_t> block) {
    // Capping before the search bounds the scan; with no 0 found, the whole capped span is the
    // text.
    std::span<const std::uint16_t> units = block.first(std::min(block.size(), kTextCap));
    units = units.first(
        static_cast<std::size_t>(std::find(units.begin(), units.end(), 0) - units.begin()));
    return platform::utf8OfUtf16(units);
}

std::vector<std::uint16_t> unitsFromUtf8(std::string_view bytes, std::size_t limit) {
    return platform::utf16OfUtf8(bytes, limit);
}

std::vector<std::uint16_t> unitsFromLatin1(std::string_view bytes, std::size_t limit) {
    std::vector<std::uint16_t> out;
    bytes = bytes.substr(0, limit);
    // The extra unit leaves room for a closing 0 that the caller may append.
    out.reserve(bytes.size() + 1);
    // Without the cast, a signed char 0xE9 would widen to 0xFFE9, not 0x00E9.
    for (char byte : bytes)
        out.push_back(static_cast<std::uint8_t>(byte));
    return out;
}

}  // namespace clipboard
