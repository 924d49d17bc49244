/*
 * Checks three conversions against worked values: point size and resolution into a scale, font
 * units through such a scale, and a scaled value onto a grid of 64 units to the pixel. Each rounds
 * its own way, so the negative rows matter as much as the positive ones.
 */
#include "font/metrics.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

namespace {

struct FixedCase {
    double points;
    double dpi;
    std::int32_t expected;
};

TEST(Fixed, IsPointsTimesResolutionTimesTheConstantTruncated) {
    constexpr auto kMax = std::numeric_limits<std::int32_t>::max();
    constexpr auto kMin = std::numeric_limits<std::int32_t>::min();
    // 0.7 points at 72 dpi is 44.8 and is cut to 44; -0.7 gives -44. Results beyond 32 bits
    // saturate, as 4e7 points would be 2.56e9, and NaN in either argument gives 0.
    const std::vector<FixedCase> cases = {
        {60, 72, 3840},
        {90, 72, 5760},
        {120, 72, 7680},
        {100, 72, 6400},
        {30, 72, 1920},
        {60, 144, 7680},
        {45, 72, 2880},
        {1, 72, 64},
        {0.7, 72, 44},
        {-0.7, 72, -44},
        {0, 72, 0},
        // 9 × 150 first, then the constant: 1200. Multiplying 150 by the constant first would
        // give 1199.
        {9, 150, 1200},
        {60, 0, 0},
        {1e300, 72, kMax},
        {-1e300, 72, kMin},
        {INFINITY, 72, kMax},
        {NAN, 72, 0},
        {60, NAN, 0},
        {4e7, 72, kMax},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(font::fixed(c.points, c.dpi), c.expected) << c.points << " pt at " << c.dpi;
    }
}

struct ScaleCase {
    std::int64_t fontUnits;
    std::int32_t scale;
    std::uint16_t unitsPerEm;
    std::int64_t expected;
};

TEST(Scaled, RoundsHalvesAwayFromZero) {
    // 7 × 64 / 1000 is 0.448 and goes to 0, while 8 × 64 / 1000 is 0.512 and goes to 1. The last
    // product needs 64 bits.
    const std::vector<ScaleCase> cases = {
        {1000, 3840, 1000, 3840},
        {500, 64, 1000, 32},
        {-500, 64, 1000, -32},
        {7, 64, 1000, 0},
        {8, 64, 1000, 1},
        {-8, 64, 1000, -1},
        {1, 1, 2, 1},
        {-1, 1, 2, -1},
        {1, 1, 3, 0},
        {2048, 7680, 2048, 7680},
        {32767, 2147483647, 1, 32767LL * 2147483647LL},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(font::scaled(c.fontUnits, c.scale, c.unitsPerEm), c.expected)
            << c.fontUnits << " × " << c.scale << " / " << c.unitsPerEm;
    }
}

TEST(RoundToPixel, AddsHalfAPixelAndClearsTheFraction) {
    EXPECT_EQ(font::roundToPixel(31), 0);
    EXPECT_EQ(font::roundToPixel(32), 64);
    EXPECT_EQ(font::roundToPixel(-32), 0);
    // -33 + 32 is -1, and clearing its low six bits gives -64. A half goes upward here, so -32
    // gives 0.
    EXPECT_EQ(font::roundToPixel(-33), -64);
    EXPECT_EQ(font::roundToPixel(640), 640);
}

}  // namespace
