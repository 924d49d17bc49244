// The overlay is kept from one preview to the next while its file stays the same: a badge that
// is replaced or written again must show at the next preview.
#include <gtest/gtest.h>
#include <png.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "image/overlay.h"
#include "tests/support/png_files.h"
#include "tests/support/temp_dir.h"

namespace {

namespace fs = std::filesystem;
using testsupport::TempDir;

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

// Writes into the file itself, which stays the same file; creates it when missing.
void writeInPlace(const std::string& path, const std::vector<std::uint8_t>& bytes) {
    std::ofstream out(fs::path(path), std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
    if (!out) throw std::runtime_error("cannot write " + path);
}

// The grey of the overlay's first pixel; 0xffff when there is no picture.
std::uint16_t firstSample(const std::string& path) {
    auto overlay = image::readOverlay(path);
    if (!overlay || !*overlay || (*overlay)->samples.empty()) return 0xffff;
    return (*overlay)->samples[0];
}

TEST(KeptOverlay, ABadgeReplacedOrWrittenAgainIsReadAgainAnUntouchedOneIsKept) {
    struct Change {
        const char* what;
        bool anotherFile;  // put in place by a rename, instead of written into the same file
        std::size_t bytes;
        bool later;          // modified a second after the file as it was, else at the same time
        std::uint8_t shown;  // the grey that the overlay shows afterwards
    };
    const std::vector<Change> changes = {
        {"another file of the same size and time", true, 400, false, 200},
        {"written again: same size, later time", false, 400, true, 200},
        {"written again: other size, same time", false, 500, false, 200},
        // Nothing tells this one from the file as it was: the kept picture stays.
        {"written again: same size and time", false, 400, false, 10},
    };
    // Each case at a time of its own: a file system that hands the last case's freed file number
    // to this case's new file must not make the two badges look like one.
    auto then = fs::file_time_type::clock::now() - std::chrono::hours(24);
    for (const Change& change : changes) {
        then += std::chrono::minutes(1);
        const auto later = then + std::chrono::seconds(1);
        TempDir tmp;
        const std::string badge = tmp / "badge.png";
        writeInPlace(badge, flatBadge(10, 400));
        fs::last_write_time(badge, then);
        ASSERT_EQ(firstSample(badge), 10) << change.what;
        ASSERT_EQ(firstSample(badge), 10) << change.what;  // now from what was kept

        const std::string written = change.anotherFile ? tmp / "new.png" : badge;
        writeInPlace(written, flatBadge(200, change.bytes));
        fs::last_write_time(written, change.later ? later : then);
        if (change.anotherFile) {
            fs::remove(badge);
            fs::rename(written, badge);
        }
        EXPECT_EQ(firstSample(badge), change.shown) << change.what;
    }
}

TEST(KeptOverlay, ABadgeThatIsGoneIsReportedAtEveryCall) {
    TempDir tmp;
    const std::string badge = tmp / "badge.png";
    writeInPlace(badge, flatBadge(10, 400));
    ASSERT_EQ(firstSample(badge), 10);
    fs::remove(badge);
    for (int call = 0; call < 2; ++call) {
        auto gone = image::readOverlay(badge);
        ASSERT_FALSE(gone.has_value());
        EXPECT_EQ(gone.error().text.rfind("open " + badge + ": ", 0), 0u) << gone.error().text;
    }
    // A file that is no picture any more gives no picture, not the one kept.
    writeInPlace(badge, {'n', 'o', ' ', 'p', 'n', 'g'});
    EXPECT_EQ(firstSample(badge), 0xffff);
}

}  // namespace
