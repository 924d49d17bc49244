/*
 * Compares the code points a face maps, given as inclusive ranges, with fixed character sets. The
 * searches and counts here need the ranges sorted by their first code point and free of overlaps;
 * otherwise a character could be missed or counted twice.
 */
#include "catalog/coverage.h"

#include <algorithm>

#include "platform/unicode.h"

namespace catalog {

namespace {

// Finds the first range that begins after the point; the one before it is the only one that can
// hold it. With 20-7E and 4E00-9FFF, the point 80 leads back to 20-7E, which ends too early, so
// the answer is false.
bool maps(std::span<const font::CodePointRange> mapped, char32_t point) {
    auto after = std::upper_bound(
        mapped.begin(), mapped.end(), point,
        [](char32_t value, const font::CodePointRange& range) { return value < range.first; });
    return after != mapped.begin() && std::prev(after)->second >= point;
}

void appendUtf8(std::string& text, char32_t point) {
    if (point < 0x80) {
        text += static_cast<char>(point);
    } else if (point < 0x800) {
        // The lead byte carries the top bits and each further byte six more: U+4E00 becomes E4 B8
        // 80 in the three-byte case.
        text += static_cast<char>(0xC0 | (point >> 6));
        text += static_cast<char>(0x80 | (point & 0x3F));
    } else if (point < 0x10000) {
        text += static_cast<char>(0xE0 | (point >> 12));
        text += static_cast<char>(0x80 | ((point >> 6) & 0x3F));
        text += static_cast<char>(0x80 | (point & 0x3F));
    } else {
        text += static_cast<char>(0xF0 | (point >> 18));
        text += static_cast<char>(0x80 | ((point >> 12) & 0x3F));
        text += static_cast<char>(0x80 | ((point >> 6) & 0x3F));
        text += static_cast<char>(0x80 | (point & 0x3F));
    }
}

}  // namespace

Coverage coverageOf(std::span<const font::CodePointRange> mapped) {
    Coverage coverage;
    coverage.gb2312 = font::countCovered(mapped, gb2312Set());
    coverage.tgh8105 = font::countCovered(mapped, tgh8105Set());
    coverage.tgh3500 = font::countCovered(mapped, tgh3500Set());
    coverage.big5 = font::countCovered(mapped, big5Set());
    for (const auto& [first, last] : mapped) {
        const char32_t from = std::max(first, kCjkFirst), to = std::min(last, kCjkLast);
        // A range outside the block gives from > to, and the unsigned difference would wrap. A
        // range 3400-4E10 adds 17, for 4E00 to 4E10.
        if (from <= to) coverage.cjkUnified += to - from + 1;
    }
    return coverage;
}

std::string lackingLevelOne(std::span<const font::CodePointRange> mapped, std::size_t limit) {
    std::string text;
    std::size_t listed = 0;
    for (char32_t point : tgh3500Set()) {
        if (maps(mapped, point)) continue;
        // Stops at the first missing character beyond the limit, so a full list looks the same
        // whether or not it was cut.
        if (listed++ == limit) break;
        appendUtf8(text, point);
    }
    return text;
}

bool mapsAll(std::span<const font::CodePointRange> mapped, std::string_view text) {
    for (char32_t point : platform::codePointsOfUtf8(text))
        if (!maps(mapped, point)) return false;
    return true;
}

}  // namespace catalog
