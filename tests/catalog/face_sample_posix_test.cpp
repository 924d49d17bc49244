// A face's specimen: drawn with the face itself, its name on the first line and a sample of its
// script on the second, black on white, as a grey PNG file.
#include "catalog/face_sample.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "image/png_read.h"
#include "platform/file.h"
#include "tests/support/run_program.h"

namespace {

const std::string kFonts = "/usr/share/fonts/truetype/";

std::vector<std::uint8_t> bytesOf(const std::string& path) {
    const std::string text = testsupport::readFile(path);
    return {text.begin(), text.end()};
}

const font::FaceFacts& face(const std::vector<font::FaceFacts>& faces, std::size_t index) {
    EXPECT_GT(faces.size(), index);
    return faces.at(index);
}

// The darkest grey in rows [top, bottom) of a decoded specimen.
std::uint16_t darkestIn(const image::Image& picture, int top, int bottom) {
    const auto begin = picture.samples.begin() + static_cast<std::ptrdiff_t>(top) * picture.width;
    const auto end = picture.samples.begin() + static_cast<std::ptrdiff_t>(bottom) * picture.width;
    return *std::min_element(begin, end);
}

TEST(FaceSample, TheTextFollowsTheScriptsTheFaceCanDraw) {
    struct Case {
        std::string font;
        std::size_t face;
        bool hanzi;
        std::string name, sample;
    };
    const Case cases[] = {
        {"dejavu/DejaVuSans.ttf", 0, false, "DejaVu Sans Book", "The quick brown fox 0123456789"},
        {"dejavu/DejaVuSerif-Bold.ttf", 0, false, "DejaVu Serif Bold", "The quick brown fox 0123456789"},
        {"wqy/wqy-zenhei.ttc", 1, true, "文泉驿等宽正黑", "天地玄黄，宇宙洪荒。永和九年 Aa"},
        {"lxgw-wenkai/LXGWWenKai-Regular.ttf", 0, true, "霞鹜文楷", "天地玄黄，宇宙洪荒。永和九年 Aa"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.font);
        auto faces = font::readFaceFacts(bytesOf(kFonts + c.font));
        ASSERT_TRUE(faces.has_value()) << faces.error();
        const catalog::SpecimenText text = catalog::specimenText(face(*faces, c.face), c.hanzi);
        EXPECT_EQ(text.name, c.name);
        EXPECT_EQ(text.sample, c.sample);
    }
}

TEST(FaceSample, DrawsBothLinesInInkOnWhiteAsAGreyPicture) {
    const auto bytes = bytesOf(kFonts + "wqy/wqy-zenhei.ttc");
    catalog::SpecimenDrawer drawer;
    // The second face of a collection, with its name and a sample each on a line of its own.
    auto png = drawer.draw(bytes, 1, {"文泉驿等宽正黑", "天地玄黄 Aa"});
    ASSERT_TRUE(png.has_value()) << png.error();
    auto picture = image::decodePng(*png);
    ASSERT_TRUE(picture.has_value()) << picture.error();
    ASSERT_EQ(picture->width, catalog::kSpecimenWidth);
    ASSERT_EQ(picture->height, catalog::kSpecimenHeight);
    EXPECT_EQ(picture->format, image::Format::Grey8);
    EXPECT_LT(darkestIn(*picture, 0, 60), 40);     // the name, in solid ink
    EXPECT_LT(darkestIn(*picture, 64, 128), 40);   // the sample
    EXPECT_EQ(darkestIn(*picture, 118, 128), 255);  // white below the sample's baseline area
    for (int y = 0; y < picture->height; ++y)       // and in the left margin
        for (int x = 0; x < 8; ++x)
            ASSERT_EQ(picture->samples[static_cast<std::size_t>(y * picture->width + x)], 255)
                << x << "," << y;

    // FreeType reading the file itself, only what it needs, draws the same picture.
    const std::string path = kFonts + "wqy/wqy-zenhei.ttc";
    auto file = platform::openForReading(path);
    ASSERT_TRUE(file.has_value());
    auto fromFile = drawer.draw(*file, bytes.size(), 1, {"文泉驿等宽正黑", "天地玄黄 Aa"});
    ASSERT_TRUE(fromFile.has_value()) << fromFile.error();
    EXPECT_TRUE(*fromFile == *png);

    // Characters the face does not map are left out: here all of them.
    auto blank = drawer.draw(bytesOf(kFonts + "dejavu/DejaVuSans.ttf"), 0, {"文泉驿", "天地"});
    ASSERT_TRUE(blank.has_value()) << blank.error();
    auto white = image::decodePng(*blank);
    ASSERT_TRUE(white.has_value()) << white.error();
    EXPECT_EQ(darkestIn(*white, 0, catalog::kSpecimenHeight), 255);
}

TEST(FaceSample, WhatFreeTypeCannotOpenIsAnError) {
    catalog::SpecimenDrawer drawer;
    const auto dejavu = bytesOf(kFonts + "dejavu/DejaVuSans.ttf");
    const std::vector<std::uint8_t> text{'n', 'o', 't', ' ', 'a', ' ', 'f', 'o', 'n', 't'};
    for (const auto& [bytes, faceIndex] :
         {std::pair{text, 0u}, std::pair{dejavu, 1u}}) {
        auto png = drawer.draw(bytes, faceIndex, {"DejaVu", "Aa"});
        ASSERT_FALSE(png.has_value());
        EXPECT_EQ(png.error(), "FreeType cannot open the face");
    }
}

}  // namespace
