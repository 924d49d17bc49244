#pragma once

#include <cstdint>
#include <expected>
#include <string>
#include <string_view>

#include "font/glyph_check.h"
#include "font/rasteriser.h"
#include "font/truetype.h"

namespace font {

// A pen position in 1/64 pixel; x grows to the right, y downward, y on the baseline.
struct Pen {
    std::int64_t x = 0;
    std::int64_t y = 0;
};

// The drawing context: where and how text is drawn. Nothing is drawn before a font, a clip
// rectangle and a destination are set. The font must outlive the context.
struct Context {
    double dpi = 72;
    const TrueTypeFont* font = nullptr;
    double fontSize = 12;    // points
    std::int32_t scale = 0;  // an em in 1/64 pixel: fixed(fontSize) at dpi
    ClipRect clip;
    CoverageSink destination;
    bool fullHinting = false;

    GlyphChecks checks;
    RasteriserHandle rasteriser;
};

// Size, resolution and font each recompute the scale.
void setDpi(Context& context, double dpi);
void setFont(Context& context, const TrueTypeFont& font);
void setFontSize(Context& context, double points);
void setClip(Context& context, ClipRect clip);
void setDestination(Context& context, CoverageSink destination);
void setHinting(Context& context, bool full);

// Draws UTF-8 `text` with its baseline on the pen's y, the first glyph's origin at the pen;
// gives the pen after the last glyph. Stops at the first glyph that cannot be drawn.
std::expected<Pen, std::string> drawString(Context& context, std::string_view text, Pen pen);

}  // namespace font
