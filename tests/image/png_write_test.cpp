/*
 * Writes canvases and grey pictures through image::writePng and image::writeGreyPng, gathers the
 * bytes in a sink and takes them apart again with libpng, zlib and a chunk parser, so that the
 * writer is not its own judge. Canvas pixels are premultiplied while libpng returns straight
 * colour, so the tests multiply by alpha again before comparing. The filter tests hold the row
 * filters against the same rule written out byte by byte. Random input comes from generators with
 * fixed seeds, so a failure repeats on the next run.
 */
#include "image/png_write.h"

#include <gtest/gtest.h>
#include <png.h>
#include <zlib.h>

#include <algorithm>
#include <array>
#include <climits>
#include <cstdlib>
#include <cstdint>
#include <random>
#include <vector>

#include "image/image.h"
#include "tests/support/png_files.h"

namespace {

using image::Canvas;
using image::Filter;

// With the null default the writer uses its own compression. A failed write is recorded as a test
// failure but does not stop the caller, who gets the bytes gathered up to then.
std::vector<std::uint8_t> encode(const Canvas& canvas, image::Deflate deflate = nullptr) {
    std::vector<std::uint8_t> file;
    auto written = image::writePng(
        canvas,
        [&](std::span<const std::uint8_t> bytes) {
            // The bytes are copied at once, so nothing here depends on how long the writer keeps
            // its buffer. Returning true asks for more.
            file.insert(file.end(), bytes.begin(), bytes.end());
            return true;
        },
        deflate);
    EXPECT_TRUE(written.has_value()) << (written ? "" : written.error());
    return file;
}

// Decoded by libpng as straight (not premultiplied) 8-bit RGBA.
struct Decoded {
    // Both stay 0 and the pixels empty when libpng refuses the file, so the size checks in the
    // tests stop before any pixel is indexed.
    int width = 0, height = 0;
    std::vector<std::uint8_t> rgba;
};

// Uses libpng's simplified interface, whose order is fixed: set the version, begin the read to get
// the header, choose a format, then finish into a buffer of the size that follows from both.
Decoded decodeWithLibpng(const std::vector<std::uint8_t>& file) {
    png_image img{};
    img.version = PNG_IMAGE_VERSION;
    Decoded out;
    if (!png_image_begin_read_from_memory(&img, file.data(), file.size())) {
        ADD_FAILURE() << img.message;
        return out;
    }
    // Must come after the header is read and before PNG_IMAGE_SIZE, which reckons with this
    // format: four bytes a pixel here, even for a file without alpha, which then gets 255.
    img.format = PNG_FORMAT_RGBA;
    out.width = static_cast<int>(img.width);
    out.height = static_cast<int>(img.height);
    out.rgba.resize(PNG_IMAGE_SIZE(img));
    // The 0 for the row stride means rows packed without gaps, the same layout as the canvas, so
    // the two byte arrays can be compared directly.
    if (!png_image_finish_read(&img, nullptr, out.rgba.data(), 0, nullptr)) {
        ADD_FAILURE() << img.message;
    }
    return out;
}

// A white preview-like canvas with grey strokes of every shade and an overlay, which
// `withTransparency` fades from transparent at its top-left corner to opaque.
Canvas previewLike(bool withTransparency) {
    // White, strokes and overlay are laid down in this order, each over what is there. Alpha below
    // 255 can only come from the overlay.
    Canvas c = image::makeCanvas(900, 900);
    image::fillSource(c, {0, 0, 900, 900}, {255, 255, 255, 255});
    std::mt19937 random(3);
    std::vector<std::uint8_t> coverage(300 * 60);
    for (auto& k : coverage)
        k = static_cast<std::uint8_t>(random() % 3 == 0 ? random() : 0);
    // Eight bands of 60 rows start 90 rows apart, from row 120 to row 810, which leaves 30 rows
    // without strokes between neighbours. The rectangle is 300 wide and 60 high, the size of the
    // coverage mask.
    for (int line = 0; line < 8; ++line)
        image::maskOver(c, {20, 120 + line * 90, 320, 180 + line * 90}, {0, 0, 0, 255},
                        {300, 60, coverage}, {0, 0});
    image::Image overlay{150, 150, image::Format::Rgba8, {}};
    for (int y = 0; y < 150; ++y) {
        for (int x = 0; x < 150; ++x) {
            // Alpha grows with x + y, from 0 to 298 · 255 / 298 = 255 at the far corner. Integer
            // division gives 0 for the sums 0 and 1 and 1 for the sum 2. The colours are scaled by
            // the same alpha, so no channel exceeds it.
            const int a = withTransparency ? (x + y) * 255 / 298 : 255;
            overlay.samples.insert(
                overlay.samples.end(),
                {static_cast<std::uint16_t>(x * a / 255), static_cast<std::uint16_t>(y * a / 255),
                 static_cast<std::uint16_t>(a / 2), static_cast<std::uint16_t>(a)});
        }
    }
    // The overlay's pixels replace the white below them, alpha included; blended over it they
    // would leave the canvas opaque and the transparency tests without a subject.
    image::pasteSource(c, {700, 280, 850, 430}, overlay, {0, 0});
    return c;
}

TEST(WritePng, AnOpaqueCanvasIsWrittenAsRgbAndReadsBackExactly) {
    const Canvas c = previewLike(false);
    const auto file = encode(c);
    const auto chunks = testsupport::pngChunks(file);
    ASSERT_FALSE(chunks.empty());
    ASSERT_EQ(chunks[0].type, "IHDR");
    // 0x0384 is 3 · 256 + 132 = 900, for width and height. Then come 8 bits a sample and colour
    // type 2, RGB without alpha.
    EXPECT_EQ(chunks[0].data,
              (std::vector<std::uint8_t>{0, 0, 3, 0x84, 0, 0, 3, 0x84, 8, 2, 0, 0, 0}));

    const Decoded d = decodeWithLibpng(file);
    ASSERT_EQ(d.width, 900);
    ASSERT_EQ(d.height, 900);
    // At alpha 255 straight and premultiplied colour are the same number, so the arrays can be
    // compared without converting.
    EXPECT_EQ(d.rgba, c.pixels);
}

TEST(WritePng, TransparencyGivesRgbaWithColourDividedBackByAlpha) {
    const Canvas c = previewLike(true);
    const auto file = encode(c);
    const auto chunks = testsupport::pngChunks(file);
    ASSERT_FALSE(chunks.empty());
    // In the IHDR data the two 4-byte sizes fill bytes 0 to 7, the bit depth is byte 8 and the
    // colour type byte 9.
    EXPECT_EQ(chunks[0].data[9], 6);  // colour type RGBA

    const Decoded d = decodeWithLibpng(file);
    ASSERT_EQ(d.rgba.size(), c.pixels.size());
    int transparent = 0;
    for (std::size_t i = 0; i < c.pixels.size(); i += 4) {
        const unsigned a = d.rgba[i + 3];
        ASSERT_EQ(a, c.pixels[i + 3]) << i;
        transparent += a == 0;
        // Adding 127 before dividing by 255 rounds to the nearest whole number. Under alpha 0 the
        // result is 0 whatever colour the file holds, which is what the canvas has there.
        for (std::size_t k = 0; k < 3; ++k) {
            // Multiplying the stored colour by alpha again gives the canvas's value back.
            const unsigned premultiplied = (d.rgba[i + k] * a + 127) / 255;
            ASSERT_EQ(premultiplied, c.pixels[i + k]) << i + k;
        }
    }
    EXPECT_EQ(transparent, 3);  // the overlay's corner pixels with x + y < 2
    // The overlay starts at column 700 and row 280, so its pixel (75, 75) lies at column 775 and
    // row 355. Its alpha is 150 · 255 / 298, cut to 128.
    const std::size_t mid = (static_cast<std::size_t>(355) * 900 + 775) * 4;  // overlay (75, 75)
    EXPECT_EQ(d.rgba[mid + 3], 128);
    // Dividing back cannot restore what premultiplying cut off: 75 · 128 / 255 is stored as 37,
    // and 37 · 255 / 128 is 73.7, so about 74 comes back. Hence the tolerance of 1.
    EXPECT_NEAR(d.rgba[mid], 75, 1);  // straight colour again: about the overlay's x
}

TEST(WritePng, NarrowPicturesOfAnyWidthReadBackExactly) {
    // Widths around the writer's groups of pixels, opaque and with one translucent pixel.
    std::mt19937 random(23);
    for (int width : {1, 2, 3, 4, 5, 6, 7, 8, 9, 63, 64, 65, 67}) {
        for (bool translucent : {false, true}) {
            Canvas c = image::makeCanvas(width, 3);
            // Every fourth byte is alpha and stays 255; the other three are noise.
            for (std::size_t i = 0; i < c.pixels.size(); ++i)
                c.pixels[i] = i % 4 == 3 ? 255 : static_cast<std::uint8_t>(random());
            if (translucent) {
                // Premultiplied: no channel above alpha.
                const std::size_t last = c.pixels.size() - 4;
                // The translucent pixel is the very last one, so a search for alpha that leaves
                // out the tail of an odd width would write RGB and fail the colour type check.
                c.pixels[last] = 10, c.pixels[last + 1] = 0, c.pixels[last + 2] = 99;
                c.pixels[last + 3] = 100;
            }
            const auto file = encode(c);
            const auto chunks = testsupport::pngChunks(file);
            ASSERT_FALSE(chunks.empty());
            EXPECT_EQ(chunks[0].data[9], translucent ? 6 : 2) << width;
            const Decoded d = decodeWithLibpng(file);
            ASSERT_EQ(d.width, width);
            ASSERT_EQ(d.rgba.size(), c.pixels.size());
            for (std::size_t i = 0; i < c.pixels.size(); ++i) {
                // Pixels start at multiples of four, so setting the two low bits of an index gives
                // the alpha of its pixel: bytes 4 to 7 all lead to 7.
                const unsigned a = d.rgba[i | 3];
                // Alpha itself is compared as it is; only colour bytes are multiplied back.
                const unsigned back = i % 4 == 3 ? a : (d.rgba[i] * a + 127) / 255;
                ASSERT_EQ(back, c.pixels[i]) << "width " << width << ", byte " << i;
            }
        }
    }
}

// Grey pictures as a specimen is: white, ink of every shade in some rows, then blank rows
// long enough to be written apart, at each compression level; and a size that does not match.
TEST(WritePng, GreyPicturesAreColourTypeZeroAndReadBackExactly) {
    std::mt19937 random(31);
    for (int width : {1, 7, 480}) {
        // The argument is the length of a row as it is compressed, one byte a pixel and the filter
        // byte in front. With 30 rows of ink and one marked row at the end, the 40 extra rows
        // leave 9 more white rows than the minimum.
        const std::size_t rows = image::minBlankRun(static_cast<std::size_t>(width) + 1) + 40;
        const int height = static_cast<int>(rows);
        std::vector<std::uint8_t> grey(static_cast<std::size_t>(width) * rows, 255);
        // About a third of the bytes in the first 30 rows get a random shade; the rest stay white.
        for (std::size_t i = 0; i < static_cast<std::size_t>(width) * 30; ++i)
            if (random() % 3 == 0) grey[i] = static_cast<std::uint8_t>(random());
        // One black pixel makes the last row differ from the white ones above it, so the blank run
        // ends before the picture does and a row follows it.
        grey.back() = 0;
        for (int level : {1, 6}) {
            SCOPED_TRACE("width " + std::to_string(width) + ", level " + std::to_string(level));
            // A new workspace for each level, so neither write can lean on what the other left
            // behind.
            image::PngWorkspace workspace;
            std::vector<std::uint8_t> file;
            auto written = image::writeGreyPng(
                {width, height, grey},
                [&](std::span<const std::uint8_t> bytes) {
                    file.insert(file.end(), bytes.begin(), bytes.end());
                    return true;
                },
                workspace, level);
            ASSERT_TRUE(written.has_value()) << written.error();
            const auto chunks = testsupport::pngChunks(file);
            ASSERT_FALSE(chunks.empty());
            EXPECT_EQ(chunks[0].data[8], 8);
            EXPECT_EQ(chunks[0].data[9], 0);

            png_image img{};
            img.version = PNG_IMAGE_VERSION;
            // The format is left as libpng finds it, unlike in decodeWithLibpng, so the buffer
            // gets one byte a pixel and compares directly with the input.
            ASSERT_TRUE(png_image_begin_read_from_memory(&img, file.data(), file.size())) << img.message;
            EXPECT_EQ(img.format, static_cast<png_uint_32>(PNG_FORMAT_GRAY));
            std::vector<std::uint8_t> back(PNG_IMAGE_SIZE(img));
            ASSERT_TRUE(png_image_finish_read(&img, nullptr, back.data(), 0, nullptr)) << img.message;
            EXPECT_EQ(back, grey);
        }
    }
    image::PngWorkspace workspace;
    // A 2 × 2 picture needs four bytes and gets three. The sink accepts everything, so the failure
    // can only come from the writer.
    const std::vector<std::uint8_t> three(3, 0);
    auto mismatched = image::writeGreyPng(
        {2, 2, three}, [](std::span<const std::uint8_t>) { return true; }, workspace, 6);
    ASSERT_FALSE(mismatched.has_value());
    EXPECT_EQ(mismatched.error(), "png: the grey picture's size does not match its pixels");
}

TEST(WritePng, ChunkLayoutIsIhdrIdatsIend) {
    // Noise compresses badly, so the data needs several IDAT chunks.
    Canvas c = image::makeCanvas(900, 900);
    // Random colour in 900 · 900 pixels is 2,430,000 bytes that hardly shrink. Alpha stays 255, so
    // the file is RGB.
    std::mt19937 random(11);
    for (std::size_t i = 0; i < c.pixels.size(); ++i)
        c.pixels[i] = i % 4 == 3 ? 255 : static_cast<std::uint8_t>(random());
    const auto file = encode(c);
    ASSERT_TRUE(std::equal(testsupport::kPngSignature.begin(), testsupport::kPngSignature.end(),
                           file.begin()));
    const auto chunks = testsupport::pngChunks(file);
    // The loop and the calls to front() and back() rely on there being chunks; four means at least
    // two IDAT chunks between IHDR and IEND.
    ASSERT_GE(chunks.size(), 4u);
    EXPECT_EQ(chunks.front().type, "IHDR");
    EXPECT_EQ(chunks.back().type, "IEND");
    EXPECT_TRUE(chunks.back().data.empty());
    std::vector<std::uint8_t> stream;
    for (std::size_t i = 0; i < chunks.size(); ++i) {
        EXPECT_TRUE(chunks[i].crcValid) << i;
        // The first and the last chunk take part in the checksum test but are not image data, so
        // they stay out of the joined stream.
        if (i == 0 || i + 1 == chunks.size()) continue;
        EXPECT_EQ(chunks[i].type, "IDAT") << i;
        EXPECT_LE(chunks[i].data.size(), image::kMaxIdatLength) << i;
        // With IEND last, i + 2 < size leaves out the final IDAT, which holds the remainder and
        // may be short. The ones before it must be filled to the limit.
        if (i + 2 < chunks.size()) {
            EXPECT_EQ(chunks[i].data.size(), image::kMaxIdatLength) << i;
        }
        stream.insert(stream.end(), chunks[i].data.begin(), chunks[i].data.end());
    }
    // More than two full chunks proves that the full-length check above was applied at least
    // twice.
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
        // compressBound() gives a length that is enough for any outcome. `length` goes into
        // compress2() as the room there is and comes out as the bytes used, so the buffer is cut
        // down to it afterwards.
        uLongf length = compressBound(static_cast<uLong>(data.size()));
        std::vector<std::uint8_t> out(length);
        if (compress2(out.data(), &length, data.data(), static_cast<uLong>(data.size()), 0) != Z_OK)
            return std::unexpected(std::string("zlib failed"));
        out.resize(length);
        return out;
    };
    const auto file = encode(c, stored);
    // The file keeps three of the four bytes of each pixel. Stored uncompressed, these alone make
    // up 3/4 of the canvas, and the filter bytes and headers come on top. A smaller file would
    // mean that the replacement was not used.
    EXPECT_GT(file.size(), c.pixels.size() * 3 / 4);
    EXPECT_EQ(decodeWithLibpng(file).rgba, c.pixels);

    int calls = 0;
    // The sink accepts two calls and refuses the third. A count of exactly 3 shows that the writer
    // stopped there and did not offer the rest.
    auto written = image::writePng(c, [&](std::span<const std::uint8_t>) { return ++calls < 3; });
    EXPECT_FALSE(written.has_value());
    EXPECT_EQ(calls, 3);
}

// The zlib stream of a PNG file's IDAT chunks, inflated; empty when zlib refuses it.
std::vector<std::uint8_t> inflatedImageData(const std::vector<std::uint8_t>& file,
                                            std::size_t expectedLength) {
    std::vector<std::uint8_t> stream;
    for (const auto& chunk : testsupport::pngChunks(file))
        if (chunk.type == "IDAT") stream.insert(stream.end(), chunk.data.begin(), chunk.data.end());
    // One byte more than expected: a stream that is a byte too long then shows in the length, and
    // a longer one makes uncompress() fail for lack of room, so neither passes for a match.
    std::vector<std::uint8_t> out(expectedLength + 1);
    uLongf length = static_cast<uLongf>(out.size());
    // The header is compared by hand because zlib would accept others too, while this writer must
    // produce exactly these two bytes even when it puts the stream together from parts.
    if (stream.size() < 2 || stream[0] != 0x78 || stream[1] != 0x9c ||
        uncompress(out.data(), &length, stream.data(), static_cast<uLong>(stream.size())) != Z_OK)
        return {};
    out.resize(length);
    return out;
}

TEST(WritePng, RunsOfBlankRowsOfEveryLayoutAndWidthInflateToTheFilteredRows) {
    // Rows given as runs: 'b' repeats the row above (black, or transparent for a translucent
    // picture, on the first row), 'c' is noise. Runs of blank rows shorter than minBlankRun()
    // stay with the rows around them.
    struct Layout {
        const char* name;
        // Kind and number of rows for each run, from the top down; the numbers add up to the
        // height.
        std::vector<std::pair<char, std::size_t>> runs;
        // How many runs must be written apart, as workspace.blankRunsWritten() reports after the
        // write.
        std::size_t blockRuns;
    };
    // `m` is minBlankRun() for the row length in hand, so the layouts stay at the threshold for
    // every width: a run of m rows counts, one of m − 1 does not.
    const auto layouts = [](std::size_t m) {
        return std::vector<Layout>{
            {"all blank", {{'b', m + 5}}, 1},
            {"no blank", {{'c', 10}}, 0},
            {"blank at the start", {{'b', m + 2}, {'c', 4}}, 1},
            {"blank at the end", {{'c', 3}, {'b', m + 3}}, 1},
            {"alternating single rows",
             {{'c', 1}, {'b', 1}, {'c', 1}, {'b', 1}, {'c', 1}, {'b', 1}},
             0},
            {"one short of a run, then a run",
             {{'c', 1}, {'b', m - 1}, {'c', 1}, {'b', m}, {'c', 1}},
             1},
            {"long and short runs",
             {{'c', 2}, {'b', 4 * m}, {'c', 2}, {'b', m}, {'c', 1}, {'b', m + 1}},
             3},
        };
    };
    // Widths whose rows leave after their filter byte and first zero 2 or 1 zeros (too few to
    // copy), 3, 8, 257, 339, 259 (258 and one more zero), 260 (258 and two), 3599 (RGBA).
    std::mt19937 random(29);
    // One workspace serves all the pictures, large and small, RGB and RGBA. Anything left over
    // from the picture before would spoil the bytes or the count of the next.
    image::PngWorkspace workspace;
    for (int width : {1, 2, 3, 65, 85, 86, 87, 900}) {
        for (bool translucent : {false, true}) {
            // The length of a row as compressed: the colour bytes and one filter byte. Width 86
            // gives 259 as RGB and 345 as RGBA, so the threshold is worked out anew for each kind.
            const std::size_t stride = static_cast<std::size_t>(width) * (translucent ? 4 : 3) + 1;
            for (const Layout& layout : layouts(image::minBlankRun(stride))) {
                std::size_t height = 0;
                for (const auto& run : layout.runs)
                    height += run.second;
                Canvas c = image::makeCanvas(width, static_cast<int>(height));
                const std::size_t rowBytes = static_cast<std::size_t>(width) * 4;
                // Counts rows across all runs, not within one, so that a blank run copies from the
                // last row of the run before it.
                std::size_t y = 0;
                for (const auto& [kind, rows] : layout.runs) {
                    for (std::size_t k = 0; k < rows; ++k, ++y) {
                        std::uint8_t* row = c.pixels.data() + y * rowBytes;
                        // The first row has none above it. A blank run there goes on to the loop
                        // below, which writes zeros, since the row above the first counts as zeros
                        // in PNG filtering.
                        if (kind == 'b' && y > 0) {
                            std::copy_n(row - rowBytes, rowBytes, row);
                            continue;
                        }
                        for (std::size_t x = 0; x < rowBytes; x += 4) {
                            // Premultiplied: no channel above alpha.
                            const std::uint8_t a =
                                translucent ? static_cast<std::uint8_t>(random()) : 255;
                            // The remainder by a + 1 keeps each channel between 0 and alpha. The
                            // 1u makes the sum an unsigned int, so alpha 255 gives 256 and not 0.
                            for (std::size_t ch = 0; ch < 3; ++ch)
                                row[x + ch] = kind == 'b' ? 0 : static_cast<std::uint8_t>(random() % (a + 1u));
                            // A blank first row is fully transparent in a translucent picture, but
                            // keeps alpha 255 in an opaque one, which would otherwise be written
                            // as RGBA.
                            row[x + 3] = kind == 'b' && translucent ? 0 : a;
                        }
                    }
                }
                const std::string what = std::string(layout.name) + ", width " +
                                         std::to_string(width) +
                                         (translucent ? ", RGBA" : ", RGB");

                std::vector<std::uint8_t> file;
                auto written = image::writePng(
                    c,
                    [&](std::span<const std::uint8_t> bytes) {
                        file.insert(file.end(), bytes.begin(), bytes.end());
                        return true;
                    },
                    workspace);
                ASSERT_TRUE(written.has_value()) << what << ": " << written.error();
                EXPECT_EQ(workspace.blankRunsWritten(), layout.blockRuns) << what;
                // The reference is the filtered data of the whole picture in one piece. The parts
                // compressed separately must inflate to the same bytes, filter bytes included, so
                // splitting may change the compression but not the content.
                const auto filtered = image::filteredImageData(c);
                ASSERT_EQ(inflatedImageData(file, filtered.size()), filtered) << what;
                // libpng reads the same file independently, which also covers the case of a wrong
                // reference.
                const Decoded d = decodeWithLibpng(file);
                ASSERT_EQ(d.rgba.size(), c.pixels.size()) << what;
                for (std::size_t i = 0; i < c.pixels.size(); ++i) {
                    const unsigned a = d.rgba[i | 3];
                    const unsigned back = i % 4 == 3 ? a : (d.rgba[i] * a + 127) / 255;
                    ASSERT_EQ(back, c.pixels[i]) << what << ", byte " << i;
                }
            }
        }
    }
}

// Rows compressed apart lose the matches across the blank rows between them, which cost less
// than libdeflate makes of them: the file stays within 1 % of libdeflate's on the whole picture.
TEST(WritePng, BlankRowsWrittenApartKeepTheFileWithinAPercentOfLibdeflatesOnTheWholePicture) {
    for (bool translucent : {false, true}) {
        const Canvas c = previewLike(translucent);
        image::PngWorkspace workspace;
        // The sinks only add up lengths; the comma expression then yields true, so the write goes
        // on.
        std::size_t split = 0, whole = 0;
        auto written = image::writePng(
            c, [&](std::span<const std::uint8_t> bytes) { return split += bytes.size(), true; },
            workspace);
        ASSERT_TRUE(written.has_value());
        // Without enough blank runs both files would be made in much the same way and the
        // comparison would mean little.
        EXPECT_GT(workspace.blankRunsWritten(), 5u);
        // Handing over the compressor explicitly has the picture compressed as a whole, which
        // gives the size to measure against.
        written = image::writePng(
            c, [&](std::span<const std::uint8_t> bytes) { return whole += bytes.size(), true; },
            workspace, image::libdeflateDeflate);
        ASSERT_TRUE(written.has_value());
        // One percent in whole numbers: a file of 50,000 bytes allows 50,500 for the one with its
        // blank rows apart.
        EXPECT_LE(split * 100, whole * 101) << split << " against " << whole;
    }
}

TEST(ChooseFilter, SmallestSumOfSignedBytesWinsInTheOrderUpPaethNoneSubAverage) {
    struct Case {
        // Both rows have the same length, and with one byte a pixel the left neighbour is simply
        // the byte before.
        std::vector<std::uint8_t> row, previous;
        Filter want;
        // Not compared with anything; printed when the case fails, to show how close the filters
        // were.
        const char* sums;  // Up, Paeth, None, Sub, Average
    };
    // A filtered byte counts by its distance from 0 as a signed number, so 200 counts 56. In the
    // first case Up leaves 0, 0, 190 and 10, which count 0 + 0 + 66 + 10 = 76, while the bare row
    // counts 10 + 56 + 56 + 10 = 132.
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
    // Sub leaves only the first pixel, 90, 20 and 200, which counts 90 + 20 + 56 = 166.
    EXPECT_EQ(image::chooseFilter(repeated, other, 3), Filter::Sub);   // 500 500 498 166 634
    // The same rows taken as one byte a pixel: Sub now subtracts a different channel and rises to
    // 748, so the bare row wins with 3 · 166 = 498.
    EXPECT_EQ(image::chooseFilter(repeated, other, 1), Filter::None);  // 500 500 498 748 647
}

// The filter rule written out byte by byte, as the PNG format defines the filters, to hold the
// writer's faster choice against.
int predicted(Filter filter, int left, int up, int upLeft) {
    // The neighbours come in as int, so left + up can pass 255 without wrapping, as Average needs:
    // 250 and 252 give 251.
    switch (filter) {
        case Filter::None:
            return 0;
        case Filter::Sub:
            return left;
        case Filter::Up:
            return up;
        case Filter::Average:
            return (left + up) / 2;
        case Filter::Paeth: {
            // Picks the neighbour nearest to left + up − upLeft. With 10, 20 and 12 that is 18, at
            // distances 8, 2 and 6, so up wins. The order of the tests settles ties: left first,
            // then up, then upLeft.
            const int p = left + up - upLeft;
            const int pa = std::abs(p - left), pb = std::abs(p - up), pc = std::abs(p - upLeft);
            if (pa <= pb && pa <= pc) return left;
            if (pb <= pc) return up;
            return upLeft;
        }
    }
    return 0;
}

std::vector<std::uint8_t> filteredByRule(Filter filter, const std::vector<std::uint8_t>& row,
                                         const std::vector<std::uint8_t>& previous,
                                         std::size_t bpp) {
    std::vector<std::uint8_t> out(row.size());
    for (std::size_t i = 0; i < row.size(); ++i) {
        // Bytes of the first pixel have nothing to their left, so both left neighbours count as 0.
        // `previous` must be as long as `row`, since it is read at the same index.
        const int left = i >= bpp ? row[i - bpp] : 0;
        const int upLeft = i >= bpp ? previous[i - bpp] : 0;
        // The cast wraps the difference modulo 256, as the filter requires: 5 − 10 is stored as
        // 251.
        out[i] = static_cast<std::uint8_t>(row[i] - predicted(filter, left, previous[i], upLeft));
    }
    return out;
}

TEST(ChooseFilter, AgreesWithTheRuleOnRowsOfEveryLengthAndKindTiesIncluded) {
    // The order matters beyond the loop: the sums are gathered in it, and the earliest of equal
    // sums must win.
    constexpr Filter kOrder[] = {Filter::Up, Filter::Paeth, Filter::None, Filter::Sub,
                                 Filter::Average};
    std::mt19937 random(17);
    const auto below = [&](unsigned n) { return static_cast<int>(random() % n); };
    // Kinds of row pairs: noise; near-flat rows, where sums often tie; equal rows, where Up
    // sums to 0; white with dark runs, like text; and a ramp that Sub and Average follow.
    const auto makeRows = [&](int kind, std::size_t length) {
        std::vector<std::uint8_t> row(length), previous(length);
        for (std::size_t i = 0; i < length; ++i) {
            // The ramp rises by 3 a byte and wraps when cast. For the other kinds this is 255, or
            // 0 about once in eight.
            const int base = kind == 4 ? static_cast<int>(i * 3) : 255 * (below(8) != 0);
            // All five pairs are worked out for every byte and `kind` selects one, so each kind
            // draws the same amount from the generator.
            const int values[][2] = {{below(256), below(256)},
                                     {below(3), below(3)},
                                     {base, base},
                                     {below(5) == 0 ? below(256) : 255, below(5) == 0 ? 0 : 255},
                                     {base + below(3), base - 3 + below(2)}};
            row[i] = static_cast<std::uint8_t>(values[kind][0]);
            previous[i] = static_cast<std::uint8_t>(values[kind][1]);
        }
        return std::pair(row, previous);
    };
    int ties = 0, closeCalls = 0, checked = 0;
    // Pixel sizes and counts together give rows of 1 to 7200 bytes, among them lengths next to 16
    // and 64. At three bytes a pixel, 21 and 22 pixels are 63 and 66 bytes.
    for (std::size_t bpp : {1u, 2u, 3u, 4u, 6u, 8u}) {
        for (std::size_t pixels : {1u, 2u, 15u, 16u, 17u, 21u, 22u, 64u, 65u, 200u, 900u}) {
            for (int kind = 0; kind < 5; ++kind) {
                for (int repeat = 0; repeat < 4; ++repeat) {
                    const auto [row, previous] = makeRows(kind, pixels * bpp);
                    std::vector<long> sums;
                    for (Filter f : kOrder) {
                        const auto filtered = filteredByRule(f, row, previous, bpp);
                        std::vector<std::uint8_t> applied(row.size());
                        // applyFilter() is checked for all five filters here, not just for the one
                        // that wins in the end.
                        image::applyFilter(f, row, previous, static_cast<int>(bpp), applied);
                        ASSERT_EQ(applied, filtered) << static_cast<int>(f) << " " << bpp;
                        // Bytes are read as signed before summing, so 251 adds 5 and 128 adds 128.
                        long sum = 0;
                        for (std::uint8_t b : filtered)
                            sum += std::abs(static_cast<std::int8_t>(b));
                        sums.push_back(sum);
                    }
                    // min_element() returns the first of equal minima, which together with kOrder
                    // is the tie rule itself.
                    const auto least = std::min_element(sums.begin(), sums.end());
                    const Filter want = kOrder[least - sums.begin()];
                    ASSERT_EQ(image::chooseFilter(row, previous, static_cast<int>(bpp)), want)
                        << "bpp " << bpp << ", " << pixels << " pixels, kind " << kind;
                    // Choosing and filtering in one pass gives the same filter and its bytes,
                    // whichever of the two rows the winner was written to, in every version
                    // this processor runs and in the one picked.
                    std::vector<std::uint8_t> out(row.size()), spare(row.size());
                    // `out` must end up with the winner's bytes; `spare` is a second row to work
                    // in, and its content afterwards is not checked.
                    ASSERT_EQ(image::filterRow(row, previous, static_cast<int>(bpp), out, spare),
                              want);
                    ASSERT_EQ(out, filteredByRule(want, row, previous, bpp));
                    for (const image::FilterRowVersion& version : image::filterRowVersions()) {
                        // Overwrites the right answer left by the call before, so a version that
                        // forgets to write `out` cannot pass on old bytes.
                        std::fill(out.begin(), out.end(), 0x5a);
                        ASSERT_EQ(version.run(row, previous, static_cast<int>(bpp), out, spare),
                                  want)
                            << version.name;
                        ASSERT_EQ(out, filteredByRule(want, row, previous, bpp)) << version.name;
                    }
                    ++checked;
                    // The smallest sum apart from the winner's. The winner is left out by position
                    // and not by value, so in a tie the runner-up equals it.
                    const long runnerUp = [&] {
                        long next = LONG_MAX;
                        for (std::size_t i = 0; i < sums.size(); ++i)
                            if (sums.begin() + static_cast<long>(i) != least)
                                next = std::min(next, sums[i]);
                        return next;
                    }();
                    // The comparisons add 1 or 0: ties first, then wins by exactly one unit.
                    ties += runnerUp == *least;
                    closeCalls += runnerUp == *least + 1;
                }
            }
        }
    }
    // The rows must have tried the tie rule and winners by a single unit, not just clear wins.
    EXPECT_EQ(checked, 6 * 11 * 5 * 4);
    // 1320 pairs of rows have been checked by now; over 100 of them must have been ties, where the
    // order alone decides.
    EXPECT_GT(ties, 100);
    EXPECT_GT(closeCalls, 10);
}

TEST(ChooseFilter, TheAvx2VersionRunsWhereverTheProcessorHasIt) {
    const auto versions = image::filterRowVersions();
    // front() and back() below need at least one entry.
    ASSERT_FALSE(versions.empty());
    EXPECT_STREQ(versions.front().name, "baseline");
#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
    // The compiler's own reading of the processor, against ours.
    __builtin_cpu_init();
    // Must follow __builtin_cpu_init(), which fills in what this call reads.
    const bool avx2 = __builtin_cpu_supports("avx2");
    // The list holds the baseline first and the AVX2 version after it, the latter only where the
    // processor can run it, since the test above runs every version listed.
    EXPECT_EQ(versions.size(), avx2 ? 2u : 1u);
    EXPECT_STREQ(versions.back().name, avx2 ? "avx2" : "baseline");
#endif
}

TEST(IsOpaque, OneTranslucentPixelAnywhereMakesTheCanvasTranslucent) {
    struct Case {
        int width, height;
    };
    // Row lengths just below, at and above 64 pixels, a single pixel, and a full preview.
    for (const Case c : {Case{1, 1}, Case{63, 1}, Case{64, 1}, Case{65, 3}, Case{900, 900}}) {
        Canvas canvas = image::makeCanvas(c.width, c.height);
        // The fill sets alpha 255 everywhere, which the first check confirms before any pixel is
        // changed.
        image::fillSource(canvas, {0, 0, c.width, c.height}, {9, 9, 9, 255});
        EXPECT_TRUE(image::isOpaque(canvas)) << c.width << "x" << c.height;
        const std::size_t count = canvas.pixels.size() / 4;
        // The first and last pixel, the middle one and those around the 64th. Small canvases skip
        // the positions they do not have.
        for (std::size_t pixel : {std::size_t{0}, std::size_t{62}, std::size_t{63},
                                  std::size_t{64}, count / 2, count - 1}) {
            if (pixel >= count) continue;
            // 254 is the closest a pixel can come to opaque, so a test for mostly opaque, or for
            // alpha 0 alone, would miss it.
            canvas.pixels[pixel * 4 + 3] = 254;
            EXPECT_FALSE(image::isOpaque(canvas)) << c.width << "x" << c.height << " " << pixel;
            // Put back, so that the next position is again the only translucent pixel.
            canvas.pixels[pixel * 4 + 3] = 255;
        }
    }
}

}  // namespace
