#include "image/png_write.h"

#include <gtest/gtest.h>
#include <png.h>
#include <zlib.h>

#include <array>
#include <cstdint>
#include <random>
#include <vector>

#include "image/image.h"
#include "tests/support/png_files.h"

namespace {

using image::Canvas;
using image::Filter;

std::vector<std::uint8_t> encode(const Canvas& canvas,
                                 image::Deflate deflate = image::libdeflateDeflate) {
    std::vector<std::uint8_t> file;
    auto written = image::writePng(
        canvas,
        [&](std::span<const std::uint8_t> bytes) {
            file.insert(file.end(), bytes.begin(), bytes.end());
            return true;
        },
        deflate);
    EXPECT_TRUE(written.has_value()) << (written ? "" : written.error());
    return file;
}

// Decoded by libpng as straight (not premultiplied) 8-bit RGBA.
struct Decoded {
    int width = 0, height = 0;
    std::vector<std::uint8_t> rgba;
};

Decoded decodeWithLibpng(const std::vector<std::uint8_t>& file) {
    png_image img{};
    img.version = PNG_IMAGE_VERSION;
    Decoded out;
    if (!png_image_begin_read_from_memory(&img, file.data(), file.size())) {
        ADD_FAILURE() << img.message;
        return out;
    }
    img.format = PNG_FORMAT_RGBA;
    out.width = static_cast<int>(img.width);
    out.height = static_cast<int>(img.height);
    out.rgba.resize(PNG_IMAGE_SIZE(img));
    if (!png_image_finish_read(&img, nullptr, out.rgba.data(), 0, nullptr)) {
        ADD_FAILURE() << img.message;
    }
    return out;
}

// A white preview-like canvas with grey strokes of every shade and an overlay, which
// `withTransparency` fades from transparent at its top-left corner to opaque.
Canvas previewLike(bool withTransparency) {
    Canvas c = image::makeCanvas(900, 900);
    image::fillSource(c, {0, 0, 900, 900}, {255, 255, 255, 255});
    std::mt19937 random(3);
    std::vector<std::uint8_t> coverage(300 * 60);
    for (auto& k : coverage)
        k = static_cast<std::uint8_t>(random() % 3 == 0 ? random() : 0);
    for (int line = 0; line < 8; ++line)
        image::maskOver(c, {20, 120 + line * 90, 320, 180 + line * 90}, {0, 0, 0, 255},
                        {300, 60, coverage}, {0, 0});
    image::Image overlay{150, 150, image::Format::Rgba8, {}};
    for (int y = 0; y < 150; ++y) {
        for (int x = 0; x < 150; ++x) {
            const int a = withTransparency ? (x + y) * 255 / 298 : 255;
            overlay.samples.insert(
                overlay.samples.end(),
                {static_cast<std::uint16_t>(x * a / 255), static_cast<std::uint16_t>(y * a / 255),
                 static_cast<std::uint16_t>(a / 2), static_cast<std::uint16_t>(a)});
        }
    }
    image::pasteSource(c, {700, 280, 850, 430}, overlay, {0, 0});
    return c;
}

TEST(WritePng, AnOpaqueCanvasIsWrittenAsRgbAndReadsBackExactly) {
    const Canvas c = previewLike(false);
    const auto file = encode(c);
    const auto chunks = testsupport::pngChunks(file);
    ASSERT_FALSE(chunks.empty());
    ASSERT_EQ(chunks[0].type, "IHDR");
    EXPECT_EQ(chunks[0].data,
              (std::vector<std::uint8_t>{0, 0, 3, 0x84, 0, 0, 3, 0x84, 8, 2, 0, 0, 0}));

    const Decoded d = decodeWithLibpng(file);
    ASSERT_EQ(d.width, 900);
    ASSERT_EQ(d.height, 900);
    EXPECT_EQ(d.rgba, c.pixels);
}

TEST(WritePng, TransparencyGivesRgbaWithColourDividedBackByAlpha) {
    const Canvas c = previewLike(true);
    const auto file = encode(c);
    const auto chunks = testsupport::pngChunks(file);
    ASSERT_FALSE(chunks.empty());
    EXPECT_EQ(chunks[0].data[9], 6);  // colour type RGBA

    const Decoded d = decodeWithLibpng(file);
    ASSERT_EQ(d.rgba.size(), c.pixels.size());
    int transparent = 0;
    for (std::size_t i = 0; i < c.pixels.size(); i += 4) {
        const unsigned a = d.rgba[i + 3];
        ASSERT_EQ(a, c.pixels[i + 3]) << i;
        transparent += a == 0;
        for (std::size_t k = 0; k < 3; ++k) {
            // Multiplying the stored colour by alpha again gives the canvas's value back.
            const unsigned premultiplied = (d.rgba[i + k] * a + 127) / 255;
            ASSERT_EQ(premultiplied, c.pixels[i + k]) << i + k;
        }
    }
    EXPECT_EQ(transparent, 3);  // the overlay's corner pixels with x + y < 2
    const std::size_t mid = (static_cast<std::size_t>(355) * 900 + 775) * 4;  // overlay (75, 75)
    EXPECT_EQ(d.rgba[mid + 3], 128);
    EXPECT_NEAR(d.rgba[mid], 75, 1);  // straight colour again: about the overlay's x
}

TEST(WritePng, ChunkLayoutIsIhdrIdatsIend) {
    // Noise compresses badly, so the data needs several IDAT chunks.
    Canvas c = image::makeCanvas(900, 900);
    std::mt19937 random(11);
    for (std::size_t i = 0; i < c.pixels.size(); ++i)
        c.pixels[i] = i % 4 == 3 ? 255 : static_cast<std::uint8_t>(random());
    const auto file = encode(c);
    ASSERT_TRUE(std::equal(testsupport::kPngSignature.begin(), testsupport::kPngSignature.end(),
                           file.begin()));
    const auto chunks = testsupport::pngChunks(file);
    ASSERT_GE(chunks.size(), 4u);
    EXPECT_EQ(chunks.front().type, "IHDR");
    EXPECT_EQ(chunks.back().type, "IEND");
    EXPECT_TRUE(chunks.back().data.empty());
    std::vector<std::uint8_t> stream;
    for (std::size_t i = 0; i < chunks.size(); ++i) {
        EXPECT_TRUE(chunks[i].crcValid) << i;
        if (i == 0 || i + 1 == chunks.size()) continue;
        EXPECT_EQ(chunks[i].type, "IDAT") << i;
        EXPECT_LE(chunks[i].data.size(), image::kMaxIdatLength) << i;
        if (i + 2 < chunks.size()) {
            EXPECT_EQ(chunks[i].data.size(), image::kMaxIdatLength) << i;
        }
        stream.insert(stream.end(), chunks[i].data.begin(), chunks[i].data.end());
    }
    EXPECT_GT(stream.size(), 2 * image::kMaxIdatLength);
    // One zlib stream whose header says: deflate, 32K window, default level.
    ASSERT_GE(stream.size(), 2u);
    EXPECT_EQ(stream[0], 0x78);
    EXPECT_EQ(stream[1], 0x9c);
    EXPECT_EQ(decodeWithLibpng(file).rgba, c.pixels);
}

TEST(WritePng, TheDeflateStepCanBeReplacedAndSinkFailuresAreReported) {
    const Canvas c = previewLike(false);
    // zlib's stored blocks stand in for another compressor: the file differs but reads the same.
    const image::Deflate stored = [](std::span<const std::uint8_t> data, int)
        -> std::expected<std::vector<std::uint8_t>, std::string> {
        uLongf length = compressBound(static_cast<uLong>(data.size()));
        std::vector<std::uint8_t> out(length);
        if (compress2(out.data(), &length, data.data(), static_cast<uLong>(data.size()), 0) != Z_OK)
            return std::unexpected(std::string("zlib failed"));
        out.resize(length);
        return out;
    };
    const auto file = encode(c, stored);
    EXPECT_GT(file.size(), c.pixels.size() * 3 / 4);
    EXPECT_EQ(decodeWithLibpng(file).rgba, c.pixels);

    int calls = 0;
    auto written = image::writePng(c, [&](std::span<const std::uint8_t>) { return ++calls < 3; });
    EXPECT_FALSE(written.has_value());
    EXPECT_EQ(calls, 3);
}

TEST(ChooseFilter, SmallestSumOfSignedBytesWinsInTheOrderUpPaethNoneSubAverage) {
    struct Case {
        std::vector<std::uint8_t> row, previous;
        Filter want;
        const char* sums;  // Up, Paeth, None, Sub, Average
    };
    const std::vector<Case> cases = {
        {{10, 200, 200, 10}, {10, 200, 10, 0}, Filter::Up, "76 132 132 142 285"},
        {{200, 200, 10, 0}, {0, 10, 250, 10}, Filter::Paeth, "148 82 122 132 202"},
        {{50, 250, 10, 200}, {200, 0, 250, 100}, Filter::None, "228 194 122 188 208"},
        {{10, 50, 50, 200}, {200, 100, 200, 250}, Filter::Sub, "272 318 166 156 220"},
        {{0, 100, 100, 100}, {10, 200, 0, 50}, Filter::Average, "260 210 300 100 80"},
        // Ties keep the filter tried first.
        {{100, 200, 200, 10}, {0, 200, 200, 0}, Filter::Up, "110 110 222 266 240"},
        {{250, 50, 0, 10}, {250, 0, 250, 250}, Filter::Paeth, "72 66 66 122 421"},
        {{250, 250, 100, 50}, {50, 250, 250, 100}, Filter::None, "212 212 162 162 187"},
        {{200, 200, 100, 100}, {50, 200, 50, 200}, Filter::Sub, "256 256 312 156 156"},
        {{100, 250, 100, 200}, {200, 200, 100, 250}, Filter::Up, "200 256 262 412 200"},
        {{0, 0, 0, 0}, {0, 0, 0, 0}, Filter::Up, "0 0 0 0 0"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(image::chooseFilter(c.row, c.previous, 1), c.want) << c.sums;

    // With three bytes a pixel, Sub and Paeth look three bytes back: a row repeating one pixel
    // filters to zeros under Sub, far better than the others.
    const std::vector<std::uint8_t> repeated = {90, 20, 200, 90, 20, 200, 90, 20, 200};
    const std::vector<std::uint8_t> other = {0, 255, 0, 255, 0, 255, 0, 255, 0};
    EXPECT_EQ(image::chooseFilter(repeated, other, 3), Filter::Sub);   // 500 500 498 166 634
    EXPECT_EQ(image::chooseFilter(repeated, other, 1), Filter::None);  // 500 500 498 748 647
}

}  // namespace
