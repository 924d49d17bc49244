/*
 * Keeps a drawing context consistent and runs text through it glyph by glyph. The setters store
 * their values, and those the scale depends on refresh it at once, so drawString can use the
 * cached scale as it stands. setFont also replaces the check state and the rasteriser, which
 * drawString then shares across its glyphs and from call to call.
 */
#include "font/context.h"

#include <utility>

#include "font/metrics.h"
#include "platform/unicode.h"

namespace font {

namespace {

void recomputeScale(Context& context) {
    context.scale = fixed(context.fontSize, context.dpi);
}

}  // namespace

void setDpi(Context& context, double dpi) {
    context.dpi = dpi;
    recomputeScale(context);
}

void setFont(Context& context, const TrueTypeFont& font) {
    context.font = &font;
    // Both the check state and the rasteriser are used together with the font, so they are
    // replaced with it; state left from the old font would be applied to the new one's glyph
    // numbers.
    context.checks = GlyphChecks{};
    context.rasteriser = makeRasteriser(font);
    recomputeScale(context);
}

void setFontSize(Context& context, double points) {
    context.fontSize = points;
    recomputeScale(context);
}

void setClip(Context& context, ClipRect clip) {
    context.clip = clip;
}

void setDestination(Context& context, CoverageSink destination) {
    context.destination = std::move(destination);
}

void setHinting(Context& context, bool full) {
    context.fullHinting = full;
}

std::expected<Pen, std::string> drawString(Context& context, std::string_view text, Pen pen) {
    if (!context.font || !context.rasteriser)
        return std::unexpected(std::string(kRasteriserTag) + ": drawing without a font");
    const TrueTypeFont& font = *context.font;
    bool first = true;
    std::uint16_t previous = 0;
    for (char32_t character : platform::codePointsOfUtf8(text)) {
        const std::uint16_t glyph = glyphIndex(font, character);
        // Kerning needs a pair, so the first glyph gets none. It moves the pen before the
        // placement is built, and the advance follows only after drawing.
        if (!first) pen.x += kerning(font, context.scale, previous, glyph, context.fullHinting);
        if (auto checked = checkGlyph(font, context.checks, glyph); !checked)
            return std::unexpected(checked.error());
        const GlyphPlacement placement{pen.x, pen.y, context.scale, context.fullHinting};
        if (auto drawn =
                drawGlyph(*context.rasteriser, glyph, placement, context.clip, context.destination);
            !drawn)
            return std::unexpected(drawn.error());
        pen.x += advanceWidth(font, context.scale, glyph, context.fullHinting);
        previous = glyph;
        first = false;
    }
    return pen;
}

}  // namespace font
