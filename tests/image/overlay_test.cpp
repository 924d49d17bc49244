#include "image/overlay.h"

#include <gtest/gtest.h>
#include <png.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <ctime>
#include <filesystem>
#include <stdexcept>

#include "tests/support/png_files.h"
#include "tests/support/temp_dir.h"

namespace {

using testsupport::TempDir;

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
    EXPECT_EQ(e.samples[7 * 150 + 140], 147);  // pixel for pixel

    auto wide = image::readOverlay(tmp / "wide.png");
    ASSERT_TRUE(wide.has_value() && wide->has_value());
    EXPECT_EQ((*wide)->width, 150);
    EXPECT_EQ((*wide)->height, 150);
}

TEST(ReadOverlay, AMissingFileIsAnOpenErrorAndAnUnreadableOneNoImage) {
    TempDir tmp;
    testsupport::writeFile(tmp / "text.png", "this is no picture");
    std::filesystem::create_directory(tmp / "dir.png");
    ASSERT_EQ(mkfifo((tmp / "fifo.png").c_str(), 0644), 0);  // must not stall the preview
    // Decodes within bounds, but scaling its rows first would need 150 × 200,000 pixels.
    writeBytes(tmp / "tall.png", testsupport::encodePng(greyRamp(1, 200'000)));

    auto missing = image::readOverlay(tmp / "missing.png");
    ASSERT_FALSE(missing.has_value());
    EXPECT_EQ(missing.error().text,
              "open " + (tmp / "missing.png") + ": no such file or directory");

    for (const char* name : {"text.png", "dir.png", "fifo.png", "tall.png"}) {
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
    ASSERT_EQ(b.format, image::Format::Rgba8);
    // Opaque, so that previews stay RGB files; white in the corners around the emblem.
    for (std::size_t i = 3; i < b.samples.size(); i += 4)
        ASSERT_EQ(b.samples[i], 255) << i;
    EXPECT_EQ(b.samples[0], 255);
}

// A flat grey 150 × 150 picture (passed through pixel for pixel) as a PNG file of exactly
// `bytes` bytes, padded with a text chunk, so that two pictures can have files of one size.
std::vector<std::uint8_t> flatBadge(std::uint8_t grey, std::size_t bytes) {
    testsupport::PngFixture fixture{.width = 150,
                                    .height = 150,
                                    .colourType = PNG_COLOR_TYPE_GRAY,
                                    .rows = {150, std::vector<std::uint8_t>(150, grey)},
                                    .text = std::string(1, 'x')};
    const std::size_t unpadded = testsupport::encodePng(fixture).size();
    if (bytes < unpadded) throw std::runtime_error("no room for the picture");
    fixture.text = std::string(bytes - unpadded + 1, 'x');
    return testsupport::encodePng(fixture);
}

void setModified(const std::string& path, std::time_t seconds) {
    const timespec times[2] = {{seconds, 0}, {seconds, 0}};
    ASSERT_EQ(utimensat(AT_FDCWD, path.c_str(), times, 0), 0) << path;
}

std::uint16_t firstSample(const std::string& path) {
    auto overlay = image::readOverlay(path);
    if (!overlay || !*overlay || (*overlay)->samples.empty()) return 0xffff;
    return (*overlay)->samples[0];
}

TEST(ReadOverlay, ABadgeReplacedOrWrittenAgainIsReadAgainAnUntouchedOneIsKept) {
    constexpr std::time_t kThen = 1'600'000'000;
    struct Change {
        const char* what;
        bool anotherFile;  // put in place by a rename, instead of written into the same file
        std::size_t bytes;
        std::time_t modified;
        std::uint8_t shown;  // the grey that the overlay shows afterwards
    };
    const std::vector<Change> changes = {
        {"another file of the same size and time", true, 400, kThen, 200},
        {"written again: same size, later time", false, 400, kThen + 1, 200},
        {"written again: other size, same time", false, 500, kThen, 200},
        // Nothing tells this one from the file as it was: the kept picture stays.
        {"written again: same size and time", false, 400, kThen, 10},
    };
    for (const Change& change : changes) {
        TempDir tmp;
        const std::string badge = tmp / "badge.png";
        writeBytes(badge, flatBadge(10, 400));
        setModified(badge, kThen);
        ASSERT_EQ(firstSample(badge), 10) << change.what;
        ASSERT_EQ(firstSample(badge), 10) << change.what;  // now from what was kept

        const std::string written = change.anotherFile ? tmp / "new.png" : badge;
        writeBytes(written, flatBadge(200, change.bytes));
        setModified(written, change.modified);
        if (change.anotherFile) std::filesystem::rename(written, badge);
        EXPECT_EQ(firstSample(badge), change.shown) << change.what;
    }
}

TEST(ReadOverlay, AKeptBadgeThatIsGoneIsReportedAtEveryCall) {
    TempDir tmp;
    const std::string badge = tmp / "badge.png";
    writeBytes(badge, flatBadge(10, 400));
    ASSERT_EQ(firstSample(badge), 10);
    std::filesystem::remove(badge);
    for (int call = 0; call < 2; ++call) {
        auto gone = image::readOverlay(badge);
        ASSERT_FALSE(gone.has_value());
        EXPECT_EQ(gone.error().text, "open " + badge + ": no such file or directory");
    }
    // A file that is no picture any more gives no picture, not the one kept.
    testsupport::writeFile(badge, "no picture");
    EXPECT_EQ(firstSample(badge), 0xffff);
}

}  // namespace
