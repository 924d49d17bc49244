/*
 * Drives image::readOverlay with files in a temporary directory and checks its three outcomes: an
 * error when the file cannot be opened, an empty optional when it opens but gives no picture, and
 * otherwise a picture of 150 × 150. Results are therefore tested in two steps, the outer expected
 * and then the optional inside it, before `**` reaches the image. The inputs are PNG files encoded
 * on the spot, a text file and the badge in the source tree.
 */
#include "image/overlay.h"

#include <gtest/gtest.h>
#include <png.h>

#include "tests/support/png_files.h"
#include "tests/support/system_rules.h"
#include "tests/support/temp_dir.h"

namespace {

using testsupport::TempDir;

// The string is built from an iterator pair, so zero bytes inside the PNG are kept and do not end
// it.
void writeBytes(const std::string& path, const std::vector<std::uint8_t>& bytes) {
    testsupport::writeFile(path, std::string(bytes.begin(), bytes.end()));
}

testsupport::PngFixture greyRamp(int width, int height) {
    testsupport::PngFixture fixture{
        .width = width, .height = height, .colourType = PNG_COLOR_TYPE_GRAY};
    for (int y = 0; y < height; ++y) {
        std::vector<std::uint8_t> row;
        for (int x = 0; x < width; ++x)
            row.push_back(static_cast<std::uint8_t>((x + y) % 256));
        fixture.rows.push_back(row);
    }
    return fixture;
}

TEST(ReadOverlay, ScalesAnyPngToTheOverlaySize) {
    TempDir tmp;
    writeBytes(tmp / "exact.png", testsupport::encodePng(greyRamp(150, 150)));
    writeBytes(tmp / "wide.png", testsupport::encodePng(greyRamp(400, 60)));

    auto exact = image::readOverlay(tmp / "exact.png");
    ASSERT_TRUE(exact.has_value() && exact->has_value());
    const image::Image& e = **exact;
    EXPECT_EQ(e.format, image::Format::Grey8);
    EXPECT_EQ(e.samples.size(), 150u * 150);
    // Row 7, column 140 of the ramp holds 7 + 140 = 147.
    EXPECT_EQ(e.samples[7 * 150 + 140], 147);  // pixel for pixel

    auto wide = image::readOverlay(tmp / "wide.png");
    ASSERT_TRUE(wide.has_value() && wide->has_value());
    EXPECT_EQ((*wide)->width, 150);
    EXPECT_EQ((*wide)->height, 150);
}

TEST(ReadOverlay, AMissingFileIsAnOpenErrorAndAnUnreadableOneNoImage) {
    TempDir tmp;
    testsupport::writeFile(tmp / "text.png", "this is no picture");
    // Decodes within bounds, but scaling its rows first would need 150 × 200,000 pixels.
    writeBytes(tmp / "tall.png", testsupport::encodePng(greyRamp(1, 200'000)));

    auto missing = image::readOverlay(tmp / "missing.png");
    ASSERT_FALSE(missing.has_value());
    EXPECT_EQ(missing.error().text,
              "open " + (tmp / "missing.png") + ": " + testsupport::kNoSuchFile);

    // Both files can be opened, so the outer result holds a value; only the picture inside it is
    // absent.
    for (const char* name : {"text.png", "tall.png"}) {
        auto result = image::readOverlay(tmp / name);
        ASSERT_TRUE(result.has_value()) << name;
        EXPECT_FALSE(result->has_value()) << name;
    }
}

TEST(ReadOverlay, TheRepositoryBadgeIsAnOpaquePng) {
    auto badge = image::readOverlay(TYPORIN_SOURCE_DIR "/badge.png");
    ASSERT_TRUE(badge.has_value() && badge->has_value());
    const image::Image& b = **badge;
    EXPECT_EQ(b.width, 150);
    EXPECT_EQ(b.height, 150);
    // The loop below takes every fourth sample for alpha, which is right only with four samples a
    // pixel.
    ASSERT_EQ(b.format, image::Format::Rgba8);
    // Opaque, so that previews stay RGB files; white in the corners around the emblem.
    for (std::size_t i = 3; i < b.samples.size(); i += 4)
        ASSERT_EQ(b.samples[i], 255) << i;
    EXPECT_EQ(b.samples[0], 255);
}

}  // namespace
