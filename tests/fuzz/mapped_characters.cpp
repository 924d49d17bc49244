#include "tests/fuzz/mapped_characters.h"

#include <cstdint>

#include "font/byte_reader.h"

namespace fuzzsupport {

namespace {

struct Range {
    char32_t first;
    char32_t last;
};

// The character ranges of the map, read with the same reader as the font; a range that lies
// outside the table ends the list.
std::vector<Range> ranges(const font::TrueTypeFont& font) {
    const auto cmap = font::table(font, font::Kept::cmap);
    const font::CharacterMap& map = font.characterMap;
    std::vector<Range> found;
    if (map.format == font::CharacterMap::Format::Groups) {
        font::ByteReader reader(cmap, map.subtable + 16);
        for (std::uint32_t i = 0; i < map.count; ++i) {
            const auto start = reader.u32();
            const auto end = reader.u32();
            if (!start || !end || !reader.skip(4)) break;
            if (*start <= *end) found.push_back({*start, *end});
        }
        return found;
    }
    font::ByteReader ends(cmap, map.subtable + 14);
    font::ByteReader starts(cmap, map.subtable + 16 + 2 * std::size_t{map.count});
    for (std::uint32_t i = 0; i < map.count; ++i) {
        const auto end = ends.u16();
        const auto start = starts.u16();
        if (!start || !end) break;
        if (*start <= *end) found.push_back({*start, *end});
    }
    return found;
}

}  // namespace

std::vector<char32_t> mappedCharacters(const font::TrueTypeFont& font, std::size_t limit) {
    std::vector<char32_t> characters;
    // Lookups are bounded too: a map of huge ranges that all give glyph 0 costs no more.
    std::size_t lookups = 0;
    for (const Range& range : ranges(font)) {
        for (char32_t c = range.first; c <= range.last; ++c) {
            if (characters.size() == limit || ++lookups > 64 * limit) return characters;
            if (font::glyphIndex(font, c) != 0) characters.push_back(c);
            if (c == range.last) break;  // a range may end at the type's largest value
        }
    }
    return characters;
}

}  // namespace fuzzsupport
