#include "image/resample.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <vector>

namespace {

using image::Format;
using image::Image;

std::uint16_t sample(const Image& img, int x, int y, int c = 0) {
    const auto n = static_cast<std::size_t>(image::channels(img.format));
    return img.samples[(static_cast<std::size_t>(y) * static_cast<std::size_t>(img.width) +
                        static_cast<std::size_t>(x)) *
                           n +
                       static_cast<std::size_t>(c)];
}

// A `width` × 150 grey picture, black but for one column of `value`.
Image column(Format format, int width, int x, std::uint16_t value) {
    Image img{width, 150, format,
              std::vector<std::uint16_t>(static_cast<std::size_t>(width) * 150, 0)};
    for (int y = 0; y < 150; ++y)
        img.samples[static_cast<std::size_t>(y * width + x)] = value;
    return img;
}

TEST(Lanczos3, KernelValues) {
    EXPECT_DOUBLE_EQ(image::lanczos3(0), 1);
    EXPECT_DOUBLE_EQ(image::lanczos3(1e-6), 1);  // sinc is 1 this close to 0
    EXPECT_NEAR(image::lanczos3(0.25), 0.890067, 1e-6);
    EXPECT_NEAR(image::lanczos3(-1.25), -0.132872, 1e-6);
    EXPECT_NEAR(image::lanczos3(1), 0, 1e-15);
    EXPECT_EQ(image::lanczos3(3), 0);
    EXPECT_EQ(image::lanczos3(-3.5), 0);
}

TEST(Resample, APictureOfTheTargetSizeIsUsedUnchanged) {
    Image img{150, 150, Format::Rgba16, std::vector<std::uint16_t>(150 * 150 * 4)};
    std::mt19937 random(7);
    for (auto& s : img.samples)
        s = static_cast<std::uint16_t>(random());
    const Image out = image::resampleLanczos3(img, 150, 150);
    EXPECT_EQ(out.samples, img.samples);
    EXPECT_EQ(out.format, Format::Rgba16);
}

// Halving 300 columns: factor 2, 12 taps, the kernel stretched by 1/2. Output column j centres
// on 2j + 0.5 with its first tap at 2j − 5; the taps sit at ±0.25, ±0.75, … ±2.75 and weigh
// 227, 69, −34, −17, 7, 1 (×256) or 58331, 17707, −8707, −4442, 1967, 482 (×65536), summing
// to 506 and 130676. The rows keep their 150 samples, which leaves them unchanged.
TEST(Resample, HalvingOneBrightColumnFollowsTheWeights) {
    struct Case {
        Format format;
        std::uint16_t value;
        std::vector<int> want;  // output columns 46 to 53
    };
    const std::vector<Case> cases = {
        // 255·1/506 = 0, 255·69/506 = 34, 255·227/506 = 114, negative weights clamp to 0.
        {Format::Grey8, 255, {0, 0, 0, 34, 114, 0, 3, 0}},
        {Format::Grey16, 65535, {0, 241, 0, 8880, 29253, 0, 986, 0}},
    };
    for (const Case& c : cases) {
        const Image out = image::resampleLanczos3(column(c.format, 300, 100, c.value), 150, 150);
        ASSERT_EQ(out.width, 150);
        ASSERT_EQ(out.height, 150);
        EXPECT_EQ(out.format, c.format);
        for (int y : {0, 77, 149}) {
            std::vector<int> got;
            for (int x = 46; x <= 53; ++x)
                got.push_back(sample(out, x, y));
            EXPECT_EQ(got, c.want) << y;
        }
        EXPECT_EQ(sample(out, 10, 10), 0);
    }
}

TEST(Resample, ResultsAreLimitedToTheChannelRange) {
    // A dark column in white: the negative weight −34 lifts its neighbour to
    // 255·(506 + 34)/506 = 272, which is limited to 255; the centre gives 255·(506 − 227)/506.
    Image img = column(Format::Grey8, 300, 100, 0);
    for (std::size_t i = 0; i < img.samples.size(); ++i)
        if (i % 300 != 100) img.samples[i] = 255;
    const Image out = image::resampleLanczos3(img, 150, 150);
    EXPECT_EQ(sample(out, 50, 5), 140);
    EXPECT_EQ(sample(out, 51, 5), 255);
    EXPECT_EQ(sample(out, 49, 5), 220);  // 255·(506 − 69)/506
}

TEST(Resample, EdgesAreClampedAndFlatPicturesStayFlat) {
    // One pixel stretched to 150 × 150: every tap reads it, whatever its index.
    const Image one{1, 1, Format::Rgba8, {10, 20, 30, 40}};
    const Image big = image::resampleLanczos3(one, 150, 150);
    ASSERT_EQ(big.samples.size(), 150u * 150 * 4);
    for (std::size_t i = 0; i < big.samples.size(); i += 4) {
        ASSERT_EQ(big.samples[i], 10);
        ASSERT_EQ(big.samples[i + 3], 40);
    }
    // Normalised weights keep any flat picture flat, shrinking or growing.
    for (auto [w, h] :
         {std::pair{1000, 37}, std::pair{149, 151}, std::pair{2, 600}, std::pair{20000, 1}}) {
        Image flat{w, h, Format::Grey16,
                   std::vector<std::uint16_t>(static_cast<std::size_t>(w * h), 40000)};
        const Image out = image::resampleLanczos3(flat, 150, 150);
        EXPECT_EQ(out.samples, std::vector<std::uint16_t>(150 * 150, 40000)) << w << "x" << h;
    }
}

TEST(Resample, ANonSquarePictureIsStretchedToTheSquare) {
    // 300 × 75, opaque: left half red, right half blue, the top rows white. Each axis gets its
    // own factor, so the halves meet in the middle column and the white band fills the top
    // third of the square as it did in the source.
    Image img{300, 75, Format::Rgba8, {}};
    for (int y = 0; y < 75; ++y) {
        for (int x = 0; x < 300; ++x) {
            if (y < 25)
                img.samples.insert(img.samples.end(), {255, 255, 255, 255});
            else if (x < 150)
                img.samples.insert(img.samples.end(), {255, 0, 0, 255});
            else
                img.samples.insert(img.samples.end(), {0, 0, 255, 255});
        }
    }
    const Image out = image::resampleLanczos3(img, 150, 150);
    ASSERT_EQ(out.width, 150);
    ASSERT_EQ(out.height, 150);
    for (int y : {0, 20, 44}) {
        EXPECT_EQ(sample(out, 3, y, 1), 255) << y;  // white
        EXPECT_EQ(sample(out, 140, y, 1), 255) << y;
    }
    for (int y : {56, 100, 149}) {
        for (int x : {0, 70}) {
            EXPECT_EQ(sample(out, x, y, 0), 255) << x << "," << y;  // red
            EXPECT_EQ(sample(out, x, y, 2), 0) << x << "," << y;
        }
        for (int x : {80, 149}) {
            EXPECT_EQ(sample(out, x, y, 0), 0) << x << "," << y;  // blue
            EXPECT_EQ(sample(out, x, y, 2), 255) << x << "," << y;
        }
        EXPECT_EQ(sample(out, 10, y, 3), 255);
    }
    // The edge between the bands lies at row 50, between the colours at column 75.
    EXPECT_GT(sample(out, 40, 48, 1), 200);
    EXPECT_LT(sample(out, 40, 52, 1), 60);
    EXPECT_GT(sample(out, 73, 120, 0), 200);
    EXPECT_LT(sample(out, 77, 120, 0), 60);
}

}  // namespace

namespace {

// Enlarging 3 columns to 150: s = 0.02, 6 taps, centre u = 0.02 (j + 0.5) − 0.5. For j = 0,
// u = −0.49 and the first tap is trunc(u) − 2 = −2 (floor would give −3); taps left of the
// picture repeat its first sample (mirroring would not). Worked by hand from the formula.
TEST(Resample, EnlargingTruncatesTheCentreAndClampsTheEdges) {
    Image img{3, 150, Format::Grey8, {}};
    for (int y = 0; y < 150; ++y)
        img.samples.insert(img.samples.end(), {60, 200, 90});
    const Image out = image::resampleLanczos3(img, 150, 150);
    const std::vector<std::pair<int, int>> want = {{0, 40},   {1, 40},   {2, 40},
                                                   {74, 199}, {148, 74}, {149, 74}};
    for (const auto& [x, value] : want) {
        EXPECT_EQ(sample(out, x, 0), value) << "column " << x;
        EXPECT_EQ(sample(out, x, 149), value) << "column " << x;
    }
}

}  // namespace
