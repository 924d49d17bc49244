/*
 * Turns font-unit lengths into 26.6 pixel lengths and answers advance and kerning queries from a
 * parsed font. Both queries read raw table bytes, pass the value through scaled, and with full
 * hinting snap it to whole pixels through roundToPixel. They keep no state and rely on the counts
 * stored in the font when it was parsed. A glyph or pair that the tables do not cover yields 0
 * instead of an error.
 */
#include "font/metrics.h"

#include <cmath>
#include <limits>
#include <optional>

#include "font/byte_reader.h"

namespace font {

std::int32_t fixed(double points, double dpi) {
    const double value = points * dpi * 0.8888888888888888;
    // NaN compares false with both bounds below, so it has to leave before the cast, whose result
    // is undefined for values outside the target type.
    if (std::isnan(value)) return 0;
    constexpr double kLowest = std::numeric_limits<std::int32_t>::min();
    constexpr double kHighest = std::numeric_limits<std::int32_t>::max();
    if (value <= kLowest) return std::numeric_limits<std::int32_t>::min();
    if (value >= kHighest) return std::numeric_limits<std::int32_t>::max();
    return static_cast<std::int32_t>(value);  // truncates toward zero
}

std::int64_t scaled(std::int64_t fontUnits, std::int32_t scale, std::uint16_t unitsPerEm) {
    if (unitsPerEm == 0) return 0;
    const std::int64_t product = fontUnits * scale;
    // Half the divisor moves away from zero before the truncating division: -3 over 2 becomes (-3
    // - 1) / 2 = -2.
    const std::int64_t half = unitsPerEm / 2;
    return (product >= 0 ? product + half : product - half) / unitsPerEm;
}

std::int64_t roundToPixel(std::int64_t value) {
    // Ties go upward for either sign: 96 gives 128, and -32 gives 0.
    return (value + 32) & ~std::int64_t{63};
}

namespace {

// The hmtx advance in font units; glyphs past the long metrics repeat the last one.
std::uint16_t unscaledAdvance(const TrueTypeFont& font, std::uint16_t glyph) {
    if (glyph >= font.numGlyphs || font.numberOfHMetrics == 0) return 0;
    const std::size_t entry = glyph < font.numberOfHMetrics ? glyph : font.numberOfHMetrics - 1u;
    return ByteReader(table(font, Kept::hmtx), 4 * entry).u16().value_or(0);
}

// The hdmx width of `glyph` at `pixels` per em, when the font records that size.
std::optional<std::uint8_t> deviceWidth(const TrueTypeFont& font, std::int64_t pixels,
                                        std::uint16_t glyph) {
    const auto hdmx = table(font, Kept::hdmx);
    ByteReader header(hdmx, 4);
    const auto recordSize = header.u32();
    if (hdmx.size() < 8 || !recordSize || *recordSize <= 3u + glyph) return std::nullopt;
    // The record size is at least 4 here, which keeps the loop advancing, and the remaining bytes
    // are tested before each step, so the subtraction cannot wrap.
    for (std::size_t record = 8; hdmx.size() - record >= *recordSize; record += *recordSize) {
        if (hdmx[record] == pixels) return hdmx[record + 2 + glyph];
    }
    return std::nullopt;
}

}  // namespace

std::int64_t advanceWidth(const TrueTypeFont& font, std::int32_t scale, std::uint16_t glyph,
                          bool fullHinting) {
    std::int64_t advance = scaled(unscaledAdvance(font, glyph), scale, font.unitsPerEm);
    if (!fullHinting) return advance;
    if (auto width = deviceWidth(font, scale >> 6, glyph)) advance = std::int64_t{*width} << 6;
    return roundToPixel(advance);
}

std::int64_t kerning(const TrueTypeFont& font, std::int32_t scale, std::uint16_t left,
                     std::uint16_t right, bool fullHinting) {
    if (font.kernPairs == 0) return 0;
    const auto kern = table(font, Kept::kern);
    const std::uint32_t pair = std::uint32_t{left} << 16 | right;
    // Pairs are sorted by the two glyph indices read as one number.
    std::size_t low = 0, high = font.kernPairs;
    while (low < high) {
        const std::size_t middle = low + (high - low) / 2;
        // Pair entries are 6 bytes from offset 18: left glyph, right glyph, value. Reading the key
        // leaves the reader at the value.
        ByteReader entry(kern, 18 + 6 * middle);
        const std::uint32_t key = entry.u32().value_or(0);
        if (key < pair) {
            low = middle + 1;
        } else if (key > pair) {
            high = middle;
        } else {
            const std::int64_t value = scaled(entry.i16().value_or(0), scale, font.unitsPerEm);
            return fullHinting ? roundToPixel(value) : value;
        }
    }
    return 0;
}

}  // namespace font
