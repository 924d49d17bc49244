/*
 * Encodes small PNG files in memory, decodes them with image::decodePng and compares size, format
 * and samples with values worked out by hand. Samples are held as 16-bit numbers whatever the
 * format, and colour is expected multiplied by alpha. The other tests hold an interlaced picture
 * against its plain twin, then hand over damaged, cut or oversized files, which must come back as
 * an error and not as a partly filled picture.
 */
#include "image/png_read.h"

#include <gtest/gtest.h>
#include <png.h>

#include <cstdint>
#include <vector>

#include "tests/support/png_files.h"

namespace {

using image::Format;
using testsupport::PngFixture;
using Samples = std::vector<std::uint16_t>;

// 16-bit samples as PNG stores them: big-endian.
std::vector<std::uint8_t> wide(std::initializer_list<int> values) {
    // 0x1234 becomes the bytes 0x12 and 0x34: the shift gives the high byte, and the cast in the
    // second push drops all but the low one.
    std::vector<std::uint8_t> out;
    for (int v : values) {
        out.push_back(static_cast<std::uint8_t>(v >> 8));
        out.push_back(static_cast<std::uint8_t>(v));
    }
    return out;
}

TEST(DecodePng, EveryKindOfPngBecomesItsFormat) {
    struct Case {
        const char* what;
        // Rows hold the bytes as the file packs them, before any decoding: three 1-bit pixels fill
        // the top three bits of one byte, and 4-bit pixels go two to a byte, the first in the high
        // half.
        PngFixture fixture;
        Format format;
        // One entry per channel, pixel after pixel and row after row, with alpha already
        // multiplied in.
        Samples samples;
    };
    // Premultiplied values are rounded down: under alpha 51, a fifth of 255, the colour 255, 100,
    // 3 becomes 51, 20 and 0, the last from 0.6. Widening 8 bits to 16 multiplies by 257, so
    // palette alpha 128 becomes 32896 and the colour 10, 20, 30 becomes 2570, 5140, 7710. The
    // palette row 0x01, 0x20 holds the indices 0, 1, 2 and half a byte of padding.
    const std::vector<Case> cases = {
        {"1-bit grey: 0 and 1 become 0 and 255",
         {.width = 3,
          .height = 1,
          .colourType = PNG_COLOR_TYPE_GRAY,
          .bitDepth = 1,
          .rows = {{0b10100000}}},
         Format::Grey8,
         {255, 0, 255}},
        {"4-bit grey is scaled, 0x5 to 0x55",
         {.width = 2,
          .height = 1,
          .colourType = PNG_COLOR_TYPE_GRAY,
          .bitDepth = 4,
          .rows = {{0x5f}}},
         Format::Grey8,
         {0x55, 0xff}},
        {"8-bit grey stays",
         {.width = 2, .height = 2, .colourType = PNG_COLOR_TYPE_GRAY, .rows = {{0, 7}, {128, 255}}},
         Format::Grey8,
         {0, 7, 128, 255}},
        {"16-bit grey stays 16-bit",
         {.width = 2,
          .height = 1,
          .colourType = PNG_COLOR_TYPE_GRAY,
          .bitDepth = 16,
          .rows = {wide({0x1234, 0xfedc})}},
         Format::Grey16,
         {0x1234, 0xfedc}},
        {"grey with a transparent value becomes RGBA",
         {.width = 2,
          .height = 1,
          .colourType = PNG_COLOR_TYPE_GRAY,
          .transparentGrey = 7,
          .rows = {{7, 9}}},
         Format::Rgba8,
         {0, 0, 0, 0, 9, 9, 9, 255}},
        {"16-bit grey with a transparent value",
         {.width = 2,
          .height = 1,
          .colourType = PNG_COLOR_TYPE_GRAY,
          .bitDepth = 16,
          .transparentGrey = 0x0102,
          .rows = {wide({0x0102, 0x0103})}},
         Format::Rgba16,
         {0, 0, 0, 0, 0x0103, 0x0103, 0x0103, 0xffff}},
        {"grey with alpha is premultiplied",
         {.width = 2,
          .height = 1,
          .colourType = PNG_COLOR_TYPE_GRAY_ALPHA,
          .rows = {{200, 128, 200, 0}}},
         Format::Rgba8,
         {100, 100, 100, 128, 0, 0, 0, 0}},  // 200·128/255 = 100
        {"RGB gets an opaque alpha",
         {.width = 1, .height = 1, .colourType = PNG_COLOR_TYPE_RGB, .rows = {{1, 2, 3}}},
         Format::Rgba8,
         {1, 2, 3, 255}},
        {"RGBA is premultiplied",
         {.width = 1, .height = 1, .colourType = PNG_COLOR_TYPE_RGBA, .rows = {{255, 100, 3, 51}}},
         Format::Rgba8,
         {51, 20, 0, 51}},
        {"16-bit RGBA is premultiplied at 16 bits",
         {.width = 1,
          .height = 1,
          .colourType = PNG_COLOR_TYPE_RGBA,
          .bitDepth = 16,
          .rows = {wide({0xffff, 0x8000, 0x0001, 0x8000})}},
         Format::Rgba16,
         {0x8000, 0x4000, 0, 0x8000}},
        {"a palette with tRNS becomes 16-bit premultiplied RGBA",
         {.width = 3,
          .height = 1,
          .colourType = PNG_COLOR_TYPE_PALETTE,
          .bitDepth = 4,
          .palette = {{255, 0, 0}, {0, 255, 0}, {10, 20, 30}},
          .paletteAlpha = {0, 128},
          .rows = {{0x01, 0x20}}},
         Format::Rgba16,
         // Entry 1: 65535·32896/65535; entry 2 has no tRNS value and is opaque.
         {0, 0, 0, 0, 0, 32896, 0, 32896, 2570, 5140, 7710, 65535}},
    };
    for (const Case& c : cases) {
        auto decoded = image::decodePng(testsupport::encodePng(c.fixture));
        // The message after << is evaluated only when the assertion fails, so error() is not
        // called on a result that holds a picture.
        ASSERT_TRUE(decoded.has_value()) << c.what << ": " << decoded.error();
        EXPECT_EQ(decoded->width, c.fixture.width) << c.what;
        EXPECT_EQ(decoded->height, c.fixture.height) << c.what;
        EXPECT_EQ(decoded->format, c.format) << c.what;
        EXPECT_EQ(decoded->samples, c.samples) << c.what;
    }
}

PngFixture rgbPicture(int width, int height, bool interlaced) {
    PngFixture fixture{.width = width,
                       .height = height,
                       .colourType = PNG_COLOR_TYPE_RGB,
                       .interlaced = interlaced};
    for (int y = 0; y < height; ++y) {
        // Three bytes a pixel: red follows the column, green the row and blue both, so pixels put
        // in the wrong place by interlacing change the samples. At 37 × 23 nothing wraps, since 36
        // · 7 is 252.
        std::vector<std::uint8_t> row;
        for (int x = 0; x < width; ++x)
            row.insert(row.end(),
                       {static_cast<std::uint8_t>(x * 7), static_cast<std::uint8_t>(y * 5),
                        static_cast<std::uint8_t>(x ^ y)});
        fixture.rows.push_back(row);
    }
    return fixture;
}

TEST(DecodePng, InterlacedGivesTheSamePicture) {
    auto plain = image::decodePng(testsupport::encodePng(rgbPicture(37, 23, false)));
    auto interlaced = image::decodePng(testsupport::encodePng(rgbPicture(37, 23, true)));
    ASSERT_TRUE(plain && interlaced);
    EXPECT_EQ(interlaced->samples, plain->samples);
    // Row 5, column 11, third channel. The factor is 4 and not 3 because RGB is decoded with an
    // alpha added; the blue there is 5 ^ 11 = 14.
    EXPECT_EQ(plain->samples[(5 * 37 + 11) * 4 + 2], 5 ^ 11);
}

TEST(DecodePng, RefusesWhatIsNoValidPng) {
    PngFixture withText = rgbPicture(8, 8, false);
    withText.text = "made for a test";
    const std::vector<std::uint8_t> good = testsupport::encodePng(withText);
    // The undamaged file must decode first, or the refusals below would say nothing about the
    // damage.
    ASSERT_TRUE(image::decodePng(good).has_value());

    // Flips one byte inside the first chunk of `type`, leaving its checksum as it was.
    const auto corrupt = [&](const std::string& type) {
        std::vector<std::uint8_t> bad = good;
        // The walk starts after the 8-byte signature. A chunk is 4 bytes of length, 4 of type, its
        // data and 4 of checksum, hence the step of 12 + length and the test that 12 bytes remain
        // before they are read.
        for (std::size_t at = 8; at + 12 <= bad.size();) {
            const std::size_t length = std::size_t{bad[at]} << 24 | std::size_t{bad[at + 1]} << 16 |
                                       std::size_t{bad[at + 2]} << 8 | bad[at + 3];
            if (std::string(bad.begin() + static_cast<long>(at) + 4,
                            bad.begin() + static_cast<long>(at) + 8) == type) {
                // The data begins 8 bytes into the chunk, so this hits its middle byte and leaves
                // length and type alone. The walk to later chunks still works, and the stored
                // checksum no longer fits.
                bad[at + 8 + length / 2] ^= 0x01;
                return bad;
            }
            at += 12 + length;
        }
        ADD_FAILURE() << "no " << type;
        return bad;
    };
    // An IHDR claiming 20000 × 20000 pixels, with correct checksums and a token of data.
    std::vector<std::uint8_t> huge = testsupport::kPngSignature;
    // 0x4e20 is 20000, for width and height alike. The size in the header must be enough for the
    // refusal, as the IDAT holds next to nothing.
    for (auto part :
         {testsupport::makeChunk("IHDR", {0, 0, 0x4e, 0x20, 0, 0, 0x4e, 0x20, 8, 2, 0, 0, 0}),
          testsupport::makeChunk("IDAT", {0x78, 0x9c, 0x03, 0, 0, 0, 0, 1}),
          testsupport::makeChunk("IEND", {})})
        huge.insert(huge.end(), part.begin(), part.end());

    struct Case {
        const char* what;
        std::vector<std::uint8_t> bytes;
    };
    // An empty chunk such as IEND takes 12 bytes, so leaving out the last 12 removes exactly that
    // chunk and keeps the rest of the file whole.
    const std::vector<Case> cases = {
        {"empty", {}},
        {"not a PNG", {'G', 'I', 'F', '8', '9', 'a', 0, 0, 0, 0, 0, 0}},
        {"signature only", testsupport::kPngSignature},
        {"cut in the middle", std::vector<std::uint8_t>(good.begin(), good.begin() + 60)},
        {"without IEND", std::vector<std::uint8_t>(good.begin(), good.end() - 12)},
        {"a bad IDAT checksum", corrupt("IDAT")},
        {"a bad IHDR checksum", corrupt("IHDR")},
        {"a bad checksum on an ancillary chunk", corrupt("tEXt")},
    };
    for (const Case& c : cases)
        EXPECT_FALSE(image::decodePng(c.bytes).has_value()) << c.what;

    // 20000 · 20000 is 400,000,000 pixels, against a limit of 16777216, which is 4096 · 4096. The
    // exact text shows that the size was the reason, not the scanty data.
    auto refused = image::decodePng(huge);
    ASSERT_FALSE(refused.has_value());
    EXPECT_EQ(refused.error(),
              "png: 20000 x 20000 pixels is more than the 16777216 pixels this program decodes");
}

// Found by the overlay fuzz target: 49 bytes whose second chunk, a tEXt, claims 2,046 MB.
// libpng zero-filled a buffer of that length before reading: 2 GB and most of a minute.
const std::vector<std::uint8_t> kTextClaimingTwoGigabytes = {
    0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a, 0x00, 0x00, 0x00, 0x0d, 0x49,
    0x48, 0x44, 0x52, 0x00, 0x00, 0x00, 0x08, 0x00, 0x00, 0x00, 0x06, 0x08, 0x06,
    0x00, 0x00, 0x00, 0xfe, 0x05, 0xdf, 0xfb, 0x7a, 0x00, 0x00, 0x00, 0x74, 0x45,
    0x58, 0x74, 0x49, 0x45, 0x4e, 0x44, 0xae, 0x42, 0x60, 0x82};

TEST(DecodePng, AChunkLongerThanTheFileIsRefusedBeforeAnythingIsTakenForIt) {
    auto refused = image::decodePng(kTextClaimingTwoGigabytes);
    ASSERT_FALSE(refused.has_value());
    // The text tells this refusal from one about a checksum or a size: the claimed length is held
    // against the bytes there are.
    EXPECT_EQ(refused.error(), "png: unexpected end of file");

    // A long text chunk that the file does hold is passed over.
    PngFixture withText = rgbPicture(8, 8, false);
    // 100,000 bytes of text are far more than the 8 × 8 picture itself, so a plain cap on chunk
    // length below that would show up here.
    withText.text = std::string(100'000, 'x');
    EXPECT_TRUE(image::decodePng(testsupport::encodePng(withText)).has_value());
}

}  // namespace
