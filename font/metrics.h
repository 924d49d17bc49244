#pragma once

#include <cstdint>

#include "font/truetype.h"

namespace font {

// A length of `points` at `dpi` in 1/64 pixel: points × dpi × 0.8888888888888888 in double
// precision, truncated toward zero. Values beyond the 32-bit range hold at its ends; NaN is 0.
std::int32_t fixed(double points, double dpi);

// A length in font units at `scale` (an em in 1/64 pixel): v × scale / unitsPerEm, halves
// rounded away from zero.
std::int64_t scaled(std::int64_t fontUnits, std::int32_t scale, std::uint16_t unitsPerEm);

// Whole pixels in 26.6: add half a pixel, clear the fraction.
std::int64_t roundToPixel(std::int64_t value);

// The advance of `glyph` in 1/64 pixel. Without hinting: its hmtx advance scaled. With full
// hinting: the hdmx width for the whole-pixel em when the font has one, else the scaled
// advance; then rounded to a whole pixel.
std::int64_t advanceWidth(const TrueTypeFont& font, std::int32_t scale, std::uint16_t glyph,
                          bool fullHinting);

// The kerning between two glyphs from the first `kern` subtable, scaled, and rounded to a whole
// pixel with full hinting; 0 for a font without kerning.
std::int64_t kerning(const TrueTypeFont& font, std::int32_t scale, std::uint16_t left,
                     std::uint16_t right, bool fullHinting);

}  // namespace font
