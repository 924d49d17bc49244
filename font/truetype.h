#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <expected>
#include <span>
#include <string>
#include <string_view>

#include "platform/byte_buffer.h"

namespace font {

// The tables the rasteriser reads; every other table of a font is ignored.
enum class Kept : std::size_t {
    cmap,
    cvt,
    fpgm,
    glyf,
    hdmx,
    head,
    hhea,
    hmtx,
    kern,
    loca,
    maxp,
    name,
    os2,
    prep,
    vmtx,
    count
};

struct TableSpan {
    std::size_t offset = 0;
    std::size_t length = 0;
};

// The character map subtable chosen from `cmap`.
struct CharacterMap {
    enum class Format { Segments, Groups } format = Format::Segments;  // formats 4 and 12
    std::size_t subtable = 0;  // offset of the subtable within `cmap`
    std::uint32_t count = 0;   // segments (format 4) or groups (format 12)
};

// A font accepted by the rasteriser: its bytes, where its kept tables lie in them, and the
// header values that drawing needs. A missing table has length 0.
struct TrueTypeFont {
    platform::ByteBuffer bytes;
    std::array<TableSpan, static_cast<std::size_t>(Kept::count)> tables{};
    std::uint16_t unitsPerEm = 0;
    std::uint16_t indexToLocFormat = 0;  // 0: 16-bit offsets halved, 1: 32-bit offsets
    std::uint16_t numGlyphs = 0;
    std::uint16_t numberOfHMetrics = 0;
    CharacterMap characterMap;
    std::uint16_t kernPairs = 0;  // pairs of the first `kern` subtable; 0 without kerning
};

std::span<const std::uint8_t> table(const TrueTypeFont& font, Kept which);

// The rasteriser's error texts: its tag, the kind of fault, the detail.
inline constexpr std::string_view kRasteriserTag = "truetype";
std::string malformed(std::string_view detail);    // "truetype: invalid TrueType format: ..."
std::string unsupported(std::string_view detail);  // "truetype: unsupported TrueType feature: ..."

// "glyph <index>", as the texts about one glyph begin.
std::string glyphName(std::uint16_t glyph);

// Checks a font the way the rasteriser accepts it (a TrueType font, or the first font of a
// collection) and keeps its bytes. The error is the text of the first check that failed.
std::expected<TrueTypeFont, std::string> parseTrueType(platform::ByteBuffer bytes);

// The glyph that the chosen character map gives `character`; 0 when it has none.
std::uint16_t glyphIndex(const TrueTypeFont& font, char32_t character);

}  // namespace font
