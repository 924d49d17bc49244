#pragma once

#include <cstdint>
#include <expected>
#include <functional>
#include <memory>
#include <span>
#include <string>

#include "font/truetype.h"

namespace font {

// A run of `length` pixels of row `y` from column `x` on, each covered by `coverage` (0..255).
struct CoverageSpan {
    int x = 0;
    int y = 0;
    int length = 0;
    std::uint8_t coverage = 0;
};

// Receives the coverage of each drawn glyph, already clipped.
using CoverageSink = std::function<void(std::span<const CoverageSpan>)>;

// Pixels x0 <= x < x1, y0 <= y < y1.
struct ClipRect {
    int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
};

// Where a glyph goes: its origin in 1/64 pixel, y growing downward.
struct GlyphPlacement {
    std::int64_t x = 0;
    std::int64_t y = 0;
    std::int32_t scale = 0;  // an em in 1/64 pixel
    bool fullHinting = false;
};

// The outline engine bound to one font: FreeType's library and face, opened on first use.
struct Rasteriser;
struct RasteriserDeleter {
    void operator()(Rasteriser* rasteriser) const;
};
using RasteriserHandle = std::unique_ptr<Rasteriser, RasteriserDeleter>;

RasteriserHandle makeRasteriser(const TrueTypeFont& font);

// Loads `glyph`'s outline (hinted by the font's instructions with full hinting), places it and
// hands its anti-aliased coverage inside `clip` to `sink`. The glyph must have passed
// checkGlyph. Errors carry the rasteriser's texts.
std::expected<void, std::string> drawGlyph(Rasteriser& rasteriser, std::uint16_t glyph,
                                           const GlyphPlacement& placement, ClipRect clip,
                                           const CoverageSink& sink);

}  // namespace font
