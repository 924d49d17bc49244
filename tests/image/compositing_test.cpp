/*
 * Tests the pixel operations on a canvas: filling and pasting, which replace what is there, and
 * masks and runs, which blend a colour over it by coverage. Each test starts from a known
 * background, applies an operation and compares the stored bytes. Checks of single pixels show
 * that edges lie where they should, and counts over a whole canvas show that nothing else changed.
 * Rectangles may reach beyond the canvas, the mask or the source, and only the overlap is expected
 * to change.
 */
#include <gtest/gtest.h>

#include <array>
#include <vector>

#include "image/image.h"

namespace {

using image::Canvas;
using image::Colour;
using Pixel = std::array<int, 4>;

// Pixels lie row by row with four bytes each, so (700, 280) on a canvas 900 wide starts at (280 ·
// 900 + 700) · 4 = 1010800. Nothing checks the range: x and y must lie on the canvas.
Pixel at(const Canvas& c, int x, int y) {
    const std::size_t i = (static_cast<std::size_t>(y) * static_cast<std::size_t>(c.width) +
                           static_cast<std::size_t>(x)) *
                          4;
    return {c.pixels[i], c.pixels[i + 1], c.pixels[i + 2], c.pixels[i + 3]};
}

int countPixels(const Canvas& c, Pixel value) {
    int n = 0;
    for (int y = 0; y < c.height; ++y)
        for (int x = 0; x < c.width; ++x)
            n += at(c, x, y) == value;
    return n;
}

const Colour kBlack{0, 0, 0, 255};
const Colour kWhite{255, 255, 255, 255};

TEST(Canvas, StartsTransparentBlackAndFillsInSourceMode) {
    Canvas c = image::makeCanvas(900, 900);
    EXPECT_EQ(c.pixels.size(), 900u * 900 * 4);
    EXPECT_EQ(countPixels(c, {0, 0, 0, 0}), 900 * 900);

    image::fillSource(c, {0, 0, 900, 900}, kWhite);
    EXPECT_EQ(countPixels(c, {255, 255, 255, 255}), 900 * 900);

    // Source mode replaces, alpha included; the part beyond the canvas is dropped.
    image::fillSource(c, {890, -5, 1000, 3}, Colour{10, 20, 30, 40});
    // Right and bottom edges are exclusive: columns 890 to 899 and rows 0 to 2 remain after
    // clipping.
    EXPECT_EQ(countPixels(c, {10, 20, 30, 40}), 10 * 3);
    EXPECT_EQ(at(c, 889, 0), (Pixel{255, 255, 255, 255}));
    EXPECT_EQ(at(c, 899, 2), (Pixel{10, 20, 30, 40}));
    EXPECT_EQ(at(c, 899, 3), (Pixel{255, 255, 255, 255}));

    // A rectangle starting before the canvas still reaches its far edges.
    image::fillSource(c, {-10, -10, 900, 900}, kBlack);
    EXPECT_EQ(countPixels(c, {0, 0, 0, 255}), 900 * 900);
}

TEST(MaskOver, BlackCoverageOnWhiteGivesGreyTwoFiftyFiveMinusK) {
    std::vector<std::uint8_t> coverage(256);
    for (int k = 0; k < 256; ++k)
        coverage[static_cast<std::size_t>(k)] = static_cast<std::uint8_t>(k);
    Canvas c = image::makeCanvas(256, 1);
    image::fillSource(c, {0, 0, 256, 1}, kWhite);
    image::maskOver(c, {0, 0, 256, 1}, kBlack, {256, 1, coverage}, {0, 0});
    // Coverage k takes k from each white channel, so 128 leaves 127, while the alpha of an opaque
    // background stays 255. All 256 values are compared exactly, so a rounding error of one fails.
    for (int k = 0; k < 256; ++k)
        EXPECT_EQ(at(c, k, 0), (Pixel{255 - k, 255 - k, 255 - k, 255})) << k;
}

TEST(MaskOver, ComposesWithWhatIsThere) {
    const std::vector<std::uint8_t> half = {128};
    struct Case {
        const char* what;
        Colour below;
        Colour colour;
        int times;
        Pixel want;
    };
    // Results are premultiplied: white at coverage 128 on a transparent pixel is stored as 128 in
    // all four channels, not as 255 with alpha 128. For the last case colour alpha and coverage
    // multiply, 128 · 128/255 ≈ 64, and 255 − 64 leaves 191.
    const std::vector<Case> cases = {
        // Overlapping glyph edges darken further: 127 · (1 − 128/255) in 16-bit steps.
        {"twice on white", kWhite, kBlack, 2, {63, 63, 63, 255}},
        // On a transparent pixel the coverage becomes the alpha.
        {"on transparent", {0, 0, 0, 0}, kBlack, 1, {0, 0, 0, 128}},
        {"white on transparent", {0, 0, 0, 0}, kWhite, 1, {128, 128, 128, 128}},
        {"red on white", kWhite, {255, 0, 0, 255}, 1, {255, 127, 127, 255}},
        // A half-transparent colour counts at half strength.
        {"half black on white", kWhite, {0, 0, 0, 128}, 1, {191, 191, 191, 255}},
    };
    for (const Case& t : cases) {
        Canvas c = image::makeCanvas(1, 1);
        image::fillSource(c, {0, 0, 1, 1}, t.below);
        for (int i = 0; i < t.times; ++i)
            image::maskOver(c, {0, 0, 1, 1}, t.colour, {1, 1, half}, {0, 0});
        EXPECT_EQ(at(c, 0, 0), t.want) << t.what;
    }
}

TEST(MaskOver, IsClippedToCanvasRectangleAndMask) {
    // A 4 × 3 mask of full coverage whose pixel (1, 1) lands at the canvas's (0, 0): only its
    // lower-right 3 × 2 part can reach the canvas, and the rectangle cuts that to 2 × 2.
    const std::vector<std::uint8_t> full(12, 255);
    Canvas c = image::makeCanvas(10, 10);
    image::fillSource(c, {0, 0, 10, 10}, kWhite);
    image::maskOver(c, {-1, -1, 2, 5}, kBlack, {4, 3, full}, {0, 0});
    EXPECT_EQ(countPixels(c, {0, 0, 0, 255}), 2 * 2);
    EXPECT_EQ(at(c, 1, 1), (Pixel{0, 0, 0, 255}));
    // Column 2 is still under the mask but outside the rectangle, whereas row 2 below is inside
    // the rectangle but past the mask's last row, so each limit is tested alone.
    EXPECT_EQ(at(c, 2, 1), (Pixel{255, 255, 255, 255}));
    EXPECT_EQ(at(c, 0, 2), (Pixel{255, 255, 255, 255}));

    // A mask point shifts which mask pixel lands where: full coverage at mask (2, 1) only.
    std::vector<std::uint8_t> one(12, 0);
    one[1 * 4 + 2] = 255;
    Canvas d = image::makeCanvas(10, 10);
    image::maskOver(d, {5, 5, 10, 10}, kBlack, {4, 3, one}, {1, 0});
    // Mask point (1, 0) lands at the rectangle's corner (5, 5), so mask pixel (2, 1) lands one
    // further right and down, at (6, 6).
    EXPECT_EQ(at(d, 6, 6), (Pixel{0, 0, 0, 255}));
    EXPECT_EQ(countPixels(d, {0, 0, 0, 0}), 99);
}

TEST(RunOver, GivesWhatMaskOverGivesWithThatCoverageAndIsClippedToTheRow) {
    const std::vector<Colour> colours = {kBlack, kWhite, {200, 30, 0, 255}, {0, 0, 0, 128},
                                         {90, 10, 60, 90}};
    const std::vector<Colour> belows = {kWhite, {0, 0, 0, 0}, {40, 80, 120, 160}, kBlack};
    for (const Colour colour : colours) {
        for (const Colour below : belows) {
            for (int k : {1, 64, 128, 254, 255}) {
                const auto coverage = static_cast<std::uint8_t>(k);
                Canvas run = image::makeCanvas(8, 3);
                image::fillSource(run, {0, 0, 8, 3}, below);
                // Copied after the fill, so both canvases start from the same background.
                Canvas mask = run;
                // From before the row's start to beyond its end: columns 0 to 7 of row 1.
                image::runOver(run, -2, 1, 20, colour, coverage);
                const std::vector<std::uint8_t> uniform(8, coverage);
                image::maskOver(mask, {0, 1, 8, 2}, colour, {8, 1, uniform}, {0, 0});
                // Comparing whole buffers also proves that rows 0 and 2 kept their background.
                EXPECT_EQ(run.pixels, mask.pixels)
                    << int{colour.r} << "," << int{colour.a} << " over " << int{below.r} << ","
                    << int{below.a} << " at " << k;
            }
        }
    }
    // Rows off the canvas and no coverage change nothing.
    Canvas c = image::makeCanvas(4, 2);
    image::fillSource(c, {0, 0, 4, 2}, kWhite);
    const Canvas before = c;
    // The canvas has rows 0 and 1 and columns 0 to 3, so these calls start just above, just below
    // and just right of it; the last lies on it but has coverage 0.
    image::runOver(c, 0, -1, 4, kBlack, 255);
    image::runOver(c, 0, 2, 4, kBlack, 255);
    image::runOver(c, 4, 0, 4, kBlack, 255);
    image::runOver(c, 0, 0, 4, kBlack, 0);
    EXPECT_EQ(c.pixels, before.pixels);
}

TEST(PasteSource, ReplacesEveryPixelAlphaIncluded) {
    Canvas c = image::makeCanvas(900, 900);
    image::fillSource(c, {0, 0, 900, 900}, kWhite);
    struct Case {
        const char* what;
        image::Image source;
        Pixel want;
    };
    // The low bytes are chosen so that rounding would show: 0x12ff scaled to the nearest 8-bit
    // value would be 0x13, while its high byte is 0x12.
    const std::vector<Case> cases = {
        {"transparent RGBA", {1, 1, image::Format::Rgba8, {0, 0, 0, 0}}, {0, 0, 0, 0}},
        {"premultiplied RGBA", {1, 1, image::Format::Rgba8, {10, 20, 30, 40}}, {10, 20, 30, 40}},
        {"grey", {1, 1, image::Format::Grey8, {77}}, {77, 77, 77, 255}},
        {"16-bit grey: its high byte",
         {1, 1, image::Format::Grey16, {0x12ff}},
         {0x12, 0x12, 0x12, 255}},
        {"16-bit RGBA: high bytes",
         {1, 1, image::Format::Rgba16, {0x01ff, 0x8000, 0xfeff, 0xffff}},
         {0x01, 0x80, 0xfe, 0xff}},
    };
    // The canvas is not reset between cases, so each paste must also wipe out the result before
    // it; the first, fully transparent, must erase opaque white.
    for (const Case& t : cases) {
        image::pasteSource(c, {700, 280, 701, 281}, t.source, {0, 0});
        EXPECT_EQ(at(c, 700, 280), t.want) << t.what;
    }
}

TEST(PasteSource, PutsTheOverlayAtItsPlaceAndClips) {
    image::Image overlay{150, 150, image::Format::Rgba8, {}};
    // Each pixel carries its own x in red and y in green, so a canvas pixel tells which source
    // pixel it came from. Blue 0 and alpha 255 keep it distinct from both the white and the
    // transparent background that are counted below.
    for (int y = 0; y < 150; ++y)
        for (int x = 0; x < 150; ++x)
            for (int v : {x, y, 0, 255})
                overlay.samples.push_back(static_cast<std::uint16_t>(v));
    Canvas c = image::makeCanvas(900, 900);
    image::fillSource(c, {0, 0, 900, 900}, kWhite);
    image::pasteSource(c, {700, 280, 850, 430}, overlay, {0, 0});
    EXPECT_EQ(at(c, 700, 280), (Pixel{0, 0, 0, 255}));
    EXPECT_EQ(at(c, 849, 429), (Pixel{149, 149, 0, 255}));
    EXPECT_EQ(at(c, 699, 280), (Pixel{255, 255, 255, 255}));
    EXPECT_EQ(at(c, 850, 429), (Pixel{255, 255, 255, 255}));
    EXPECT_EQ(at(c, 849, 430), (Pixel{255, 255, 255, 255}));
    EXPECT_EQ(countPixels(c, {255, 255, 255, 255}), 900 * 900 - 150 * 150);

    // Near the edge only what fits is copied, from the right source pixels.
    Canvas d = image::makeCanvas(900, 900);
    image::pasteSource(d, {800, 860, 950, 1010}, overlay, {0, 0});
    // From (800, 860) only 100 columns and 40 rows fit on the canvas; its last pixel therefore
    // shows source pixel (99, 39).
    EXPECT_EQ(countPixels(d, {0, 0, 0, 0}), 900 * 900 - 100 * 40);
    EXPECT_EQ(at(d, 899, 899), (Pixel{99, 39, 0, 255}));
    // A rectangle larger than the source stops at the source's edge.
    Canvas e = image::makeCanvas(900, 900);
    image::pasteSource(e, {-10, -20, 900, 900}, overlay, {5, 5});
    // Source point (5, 5) belongs at (-10, -20), so canvas (0, 0) shows source (15, 25). That
    // leaves 150 − 15 = 135 columns and 150 − 25 = 125 rows to copy.
    EXPECT_EQ(at(e, 0, 0), (Pixel{15, 25, 0, 255}));
    EXPECT_EQ(countPixels(e, {0, 0, 0, 0}), 900 * 900 - 135 * 125);
}

}  // namespace
