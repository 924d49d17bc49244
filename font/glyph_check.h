#pragma once

#include <cstdint>
#include <expected>
#include <string>
#include <vector>

#include "font/truetype.h"

namespace font {

// What the checks found out about each glyph so far, so that a glyph shared by many composites
// is walked once per drawing context.
struct GlyphChecks {
    std::vector<std::int8_t> nestingBelow;  // per glyph: -1 unknown, else levels of components
};

// Where a glyph's data lies in `glyf`. Empty when the glyph has no outline (its loca entries
// leave fewer than the 10 bytes of a glyph header).
struct GlyphData {
    std::size_t offset = 0;
    std::size_t length = 0;
};

std::expected<GlyphData, std::string> locateGlyph(const TrueTypeFont& font, std::uint16_t glyph);

// The checks a glyph passes before it is drawn, with those of every component below it: its
// data within the tables, a contour count of at least -1, components placed by x and y offsets
// rather than by matching points, and composites nested at most 31 levels below it.
std::expected<void, std::string> checkGlyph(const TrueTypeFont& font, GlyphChecks& checks,
                                            std::uint16_t glyph);

}  // namespace font
