/*
 * Decides whether a glyph may be drawn by walking it and all its components before any drawing.
 * checkGlyph starts walk at depth 0; walk finds each glyph's bytes through locateGlyph, follows
 * the component records of a composite and returns how many levels lie below it. Results are kept
 * in the caller's GlyphChecks, so a later call with the same object skips glyphs that already
 * passed. Such an object must therefore stay with one font.
 */
#include "font/glyph_check.h"

#include <algorithm>

#include "font/byte_reader.h"

namespace font {

namespace {

// Composite glyph flags.
constexpr std::uint16_t kArgsAreWords = 0x0001;
constexpr std::uint16_t kArgsAreXYValues = 0x0002;
constexpr std::uint16_t kHaveScale = 0x0008;
constexpr std::uint16_t kMoreComponents = 0x0020;
constexpr std::uint16_t kHaveXYScale = 0x0040;
constexpr std::uint16_t kHaveTwoByTwo = 0x0080;

// Components may lie at most this many levels below the glyph being drawn.
constexpr int kMaxNesting = 31;

// The glyph's nesting below it, checking it and its components; `depth` is how far below the
// drawn glyph it sits.
std::expected<int, std::string> walk(const TrueTypeFont& font, GlyphChecks& checks,
                                     std::uint16_t glyph, int depth) {
    // This limit also ends cycles: a glyph that names itself as a component has no recorded result
    // yet, so it recurses until depth 32 and is refused.
    if (depth > kMaxNesting)
        return std::unexpected(unsupported("excessive compound glyph recursion"));
    // The size test comes first because the vector stays empty until a first glyph passes.
    if (glyph < checks.nestingBelow.size() && checks.nestingBelow[glyph] >= 0) {
        // A recorded glyph can still sit too deep in a new place: with 3 levels below it, it
        // passes at depth 28 (31 in all) and fails at depth 29.
        if (depth + checks.nestingBelow[glyph] > kMaxNesting)
            return std::unexpected(unsupported("excessive compound glyph recursion"));
        return checks.nestingBelow[glyph];
    }
    auto data = locateGlyph(font, glyph);
    if (!data) return std::unexpected(data.error());
    int nesting = 0;
    if (data->length != 0) {
        // A non-empty result has at least 10 bytes, so the contour count can be read without a
        // test.
        const auto bytes = table(font, Kept::glyf).subspan(data->offset, data->length);
        const std::int16_t contours = *ByteReader(bytes).i16();
        if (contours < -1) return std::unexpected(unsupported("negative number of contours"));
        if (contours == -1) {
            // Component records start after the 10-byte glyph header.
            ByteReader components(bytes, 10);
            for (bool more = true; more;) {
                const auto flags = components.u16();
                const auto component = components.u16();
                if (!flags || !component || !components.skip((*flags & kArgsAreWords) ? 4 : 2))
                    return std::unexpected(
                        malformed(glyphName(glyph) + ": its components run past its data"));
                if (!(*flags & kArgsAreXYValues))
                    return std::unexpected(unsupported("compound glyph transform vector"));
                // One scale, separate x and y scales or a full matrix take 2, 4 or 8 bytes; if
                // several flags are set, the first in this order counts. Flags 0x0043, for
                // example, give a 12-byte record: 4 for flags and glyph, 4 for word offsets, 4 for
                // two scales.
                const std::size_t transform = (*flags & kHaveScale)      ? 2
                                              : (*flags & kHaveXYScale)  ? 4
                                              : (*flags & kHaveTwoByTwo) ? 8
                                                                         : 0;
                if (!components.skip(transform))
                    return std::unexpected(
                        malformed(glyphName(glyph) + ": its components run past its data"));
                auto below = walk(font, checks, *component, depth + 1);
                if (!below) return std::unexpected(below.error());
                // The deepest component decides: components with 0 and 2 levels below them give 3
                // here.
                nesting = std::max(nesting, *below + 1);
                more = (*flags & kMoreComponents) != 0;
            }
        }
    }
    // Reached only when the glyph and everything below it passed, so a failing glyph stays unknown
    // and is walked again. locateGlyph has shown that `glyph` is below numGlyphs, which makes the
    // index valid, and the depth limit keeps the value at 31 or less, within an int8_t.
    if (checks.nestingBelow.size() < font.numGlyphs) checks.nestingBelow.resize(font.numGlyphs, -1);
    checks.nestingBelow[glyph] = static_cast<std::int8_t>(nesting);
    return nesting;
}

}  // namespace

std::expected<GlyphData, std::string> locateGlyph(const TrueTypeFont& font, std::uint16_t glyph) {
    if (glyph >= font.numGlyphs)
        return std::unexpected(malformed(glyphName(glyph) + " is beyond the font's " +
                                         std::to_string(font.numGlyphs) + " glyphs"));
    const auto loca = table(font, Kept::loca);
    std::uint64_t start = 0, end = 0;
    // A glyph's data runs from its own loca entry to the next one. Format 0 stores halved offsets
    // in 16 bits: for glyph 3 the entries at bytes 6 and 8, holding 50 and 80, give bytes 100 to
    // 160 of `glyf`. Other values are read as 32-bit offsets.
    if (font.indexToLocFormat == 0) {
        ByteReader entries(loca, 2 * std::size_t{glyph});
        const auto a = entries.u16(), b = entries.u16();
        if (!a || !b)
            return std::unexpected(malformed(glyphName(glyph) + " lies outside the loca table"));
        start = 2u * *a, end = 2u * *b;
    } else {
        ByteReader entries(loca, 4 * std::size_t{glyph});
        const auto a = entries.u32(), b = entries.u32();
        if (!a || !b)
            return std::unexpected(malformed(glyphName(glyph) + " lies outside the loca table"));
        start = *a, end = *b;
    }
    // Reversed entries end here too, as having no outline. The sum cannot wrap, as both offsets
    // are held in 64 bits. Coming before the range test, this lets an empty glyph pass even if its
    // entries point beyond `glyf`.
    if (start + 10 > end) return GlyphData{};
    if (end > table(font, Kept::glyf).size())
        return std::unexpected(malformed(glyphName(glyph) + " lies outside the glyf table"));
    return GlyphData{static_cast<std::size_t>(start), static_cast<std::size_t>(end - start)};
}

std::expected<void, std::string> checkGlyph(const TrueTypeFont& font, GlyphChecks& checks,
                                            std::uint16_t glyph) {
    // The nesting count matters only inside the walk; callers learn just whether the glyph passed.
    auto nesting = walk(font, checks, glyph, 0);
    if (!nesting) return std::unexpected(nesting.error());
    return {};
}

}  // namespace font
