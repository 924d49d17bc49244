/*
 * Draws previews of small built fonts whose glyphs are plain boxes, so the expected pixels follow
 * from arithmetic and no stored picture is needed. Apart from the rename test and the failure
 * table, a font goes through the fixture's preview() and the returned file bytes are decoded and
 * sampled at chosen pixels. Those bytes are checked by PNG colour types although the preview's
 * name ends in ".jpg". The tests share the fixture's directory, where the overlay badge.png lies,
 * and the global tables batch::text and batch::textsize, which say what each line shows and how
 * large.
 */
#include "batch/preview.h"

#include <gtest/gtest.h>
#include <png.h>

#include <filesystem>
#include <string>
#include <vector>

#include "batch/naming.h"
#include "batch/options.h"
#include "batch/preview_text.h"
#include "image/png_read.h"
#include "tests/batch/preview_fixture.h"
#include "tests/support/font_builder.h"
#include "tests/support/png_files.h"
#include "tests/support/system_rules.h"
#include "tests/support/temp_dir.h"

namespace {

using testsupport::box;
using testsupport::Bytes;
using testsupport::FontRecipe;
using testsupport::simpleGlyph;
using testsupport::TempDir;
using namespace previewtest;

struct LayoutCase {
    const char* name;
    std::vector<std::string> args;
    // A point is 1/72 inch, so "-dpi 144" gives 144 / 72 = 2.
    double pixelsPerPoint;
    std::vector<int> baselines;  // of lines 0 to 7
};

TEST_F(Preview, LinesSitOnTheirBaselinesFromTheLeftMargin) {
    const std::vector<LayoutCase> cases = {
        {"defaults", {}, 1, {180, 270, 360, 450, 540, 630, 720, 810}},
        {"size 30", {"-size", "30"}, 1, {105, 150, 195, 240, 285, 330, 375, 420}},
        {"dpi 144", {"-dpi", "144"}, 2, {330, 510, 690, 870, 1050, 1230, 1410, 1590}},
        {"spacing 1", {"-spacing=1"}, 1, {150, 210, 270, 330, 390, 450, 510, 570}},
    };
    for (const auto& c : cases) {
        const PreviewRun run = preview(testsupport::trueTypeFont(squares()), c.args);
        // The message is evaluated only when the assertion fails, so at(0) is not reached with an
        // empty log.
        ASSERT_TRUE(run.logged.empty()) << c.name << ": " << run.logged.at(0);
        const Picture picture = decode(run.file);
        ASSERT_EQ(picture.image.width, kSide);
        ASSERT_EQ(picture.image.height, kSide);
        // The squares of each line, seen down the column just right of the margin.
        std::vector<bool> expected(kSide, false);
        for (std::size_t s = 0; s < 8; ++s) {
            if (batch::text[s].empty()) continue;
            // The glyph is a square half an em high standing on the baseline. Text of 60 points at
            // 72 dpi gives side 30: with its baseline at 450, rows 420 to 449 are dark and row 450
            // is white again.
            const int side = static_cast<int>(batch::textsize[s] * c.pixelsPerPoint / 2);
            // Rows are clipped to the picture, because large settings can put a baseline, or part
            // of a square, beyond its edge.
            for (int y = c.baselines[s] - side; y < c.baselines[s]; ++y)
                if (y >= 0 && y < kSide) expected[static_cast<std::size_t>(y)] = true;
        }
        for (int y = 0; y < kSide; ++y) {
            EXPECT_EQ(picture.dark(20, y), expected[static_cast<std::size_t>(y)])
                << c.name << ", row " << y;
            // Column 19 must stay white in every row, which pins the margin to exactly 20 pixels.
            EXPECT_FALSE(picture.dark(19, y)) << c.name << ", row " << y;
        }
    }
}

// Eight squares of 120 pixels starting at column 20 would end at column 979, so the row has to be
// cut where the picture stops.
TEST_F(Preview, ANameOfEightEmWideCharactersIsCutAtTheRightEdge) {
    FontRecipe recipe;
    // Glyph 0 is left empty and every character maps to glyph 1. Box and advance are both 1000
    // units, one em, so neighbouring squares touch and the row has no white gaps.
    recipe.glyphs = {Bytes{}, simpleGlyph({box(0, 0, 1000, 1000)})};
    recipe.advances = {1000, 1000};
    for (char32_t c : std::u32string(U"一二三四五六七八"))
        recipe.characters.emplace_back(c, 1);
    batch::text[0] = "一二三四五六七八";  // 24 bytes: 120 points
    const PreviewRun run = preview(testsupport::trueTypeFont(recipe));
    ASSERT_TRUE(run.logged.empty());
    const Picture picture = decode(run.file);
    for (int x = 20; x < kSide; ++x)
        ASSERT_TRUE(picture.dark(x, 179)) << x;
    // Nothing wraps around to the next rows or the left edge.
    for (int x = 0; x < 20; ++x)
        EXPECT_FALSE(picture.dark(x, 179)) << x;
    // The box stands on baseline 180 and is 120 rows high: rows 60 to 179 are dark, rows 59 and
    // 180 are not.
    EXPECT_FALSE(picture.dark(100, 180));
    EXPECT_TRUE(picture.dark(100, 60));
    EXPECT_FALSE(picture.dark(100, 59));
}

// Goes through ttfRename instead of writing batch::text[0] directly, so that the name comes from
// the font itself, as in a real run.
TEST_F(Preview, TheNameIsDrawnAt120PointsUpTo24BytesAndAt60Beyond) {
    struct NameCase {
        std::string name;
        int top;  // the first row of the em-tall squares on line 0, whose baseline is 180
    };
    const std::vector<NameCase> cases = {
        {"一二三四五六七八", 60},    // 24 bytes: 120 points
        {"一二三四五六七八A", 120},  // 25 bytes: 60 points
    };
    for (const auto& c : cases) {
        FontRecipe recipe;
        recipe.glyphs = {Bytes{}, simpleGlyph({box(0, 0, 1000, 1000)})};
        for (char32_t ch : std::u32string(U"一二三四五六七八A"))
            recipe.characters.emplace_back(ch, 1);
        // The limit counts UTF-8 bytes, not the UTF-16 bytes stored in the font: eight Chinese
        // characters take 16 bytes here but 8 × 3 = 24 as UTF-8, and the added "A" makes 25.
        recipe.extraTables = {
            {"name", testsupport::nameTable({{.platformId = 3,
                                              .encodingId = 1,
                                              .languageId = 2052,
                                              .nameId = 1,
                                              .string = testsupport::utf16be(c.name)}})}};
        TempDir fresh;
        testsupport::writeFile(fresh / "font.ttf",
                               testsupport::textOf(testsupport::trueTypeFont(recipe)));
        PreviewRun run;
        batch::registerOptions();
        const char* argv[] = {"typorin"};
        // Only the program name is passed, so the preview runs without any option given.
        batch::keepCommandLine(1, argv);
        {
            InDirectory here(dir.path);
            const batch::PreviewIo previewIo{
                [&](std::string_view line) { run.out.emplace_back(line); },
                [&](std::string_view text) { run.logged.emplace_back(text); }};
            batch::ttfRename(fresh / "font.ttf",
                             batch::NamingIo{[](std::string_view) {}, [](std::string_view) {},
                                             [&](const std::string& path, const auto&) {
                                                 // The preview is made from the path that the rename
                                                 // step hands over, and it is read back below as the
                                                 // new font name plus ".jpg".
                                                 batch::SetFontJpg(path, previewIo);
                                             }});
        }
        ASSERT_TRUE(run.logged.empty()) << c.name;
        const Picture picture = decode(testsupport::readFile(fresh / (c.name + ".ttf.jpg")));
        // Column 20 lies in the first square, so the first dark row gives the text size: 180 - 120
        // = 60, or 180 - 60 = 120.
        EXPECT_FALSE(picture.dark(20, c.top - 1)) << c.name;
        EXPECT_TRUE(picture.dark(20, c.top)) << c.name;
        EXPECT_TRUE(picture.dark(20, 179)) << c.name;
        EXPECT_FALSE(picture.dark(20, 180)) << c.name;
    }
}

TEST_F(Preview, OptionsThatDoNotShapeThePictureChangeNothing) {
    FontRecipe recipe = squares();
    recipe.advances = {1010};  // 60.6 pixels at 60 points: hinting rounds the pen
    const Bytes font = testsupport::trueTypeFont(recipe);
    const std::string plain = preview(font).file;
    ASSERT_FALSE(plain.empty());
    // Whole files are compared, so this also requires that the same picture is encoded to the same
    // bytes each time.
    EXPECT_EQ(preview(font, {"-fontfile", "other.ttf", "-whiteonblack"}).file, plain);
    EXPECT_EQ(preview(font, {"-hinting", "Full"}).file, plain);
    EXPECT_EQ(preview(font, {"-hinting", "none"}).file, plain);
    // Only the exact lower-case "full" turns hinting on. The difference depends on the fractional
    // advance: the pen moves 61 pixels instead of 60.6, whereas a whole-pixel advance would leave
    // nothing to round.
    EXPECT_NE(preview(font, {"-hinting", "full"}).file, plain);
    // Made again, the preview replaces the old file.
    EXPECT_EQ(preview(font).file, plain);
}

// Opaque but for the first two pixels of the top row.
testsupport::PngFixture rgbaBadge(int side, std::uint8_t firstAlpha, std::uint8_t secondAlpha) {
    testsupport::PngFixture badge{
        .width = side, .height = side, .colourType = PNG_COLOR_TYPE_RGB_ALPHA};
    for (int y = 0; y < side; ++y) {
        std::vector<std::uint8_t> row;
        for (int x = 0; x < side; ++x) {
            const std::uint8_t alpha = (y == 0 && x == 0)   ? firstAlpha
                                       : (y == 0 && x == 1) ? secondAlpha
                                                            : 255;
            // Red runs from 200 to 249 and repeats every 50 columns. It never reaches 255, so a
            // badge pixel can be told from the white paper by red alone.
            const std::uint8_t r = static_cast<std::uint8_t>(200 + (x % 50));
            row.insert(row.end(), {r, static_cast<std::uint8_t>(y % 256), 40, alpha});
        }
        badge.rows.push_back(row);
    }
    return badge;
}

// Badge pixels replace what lies below them instead of being blended with it; blending over opaque
// paper would leave alpha 255 everywhere. The file has an alpha channel only when some pixel is
// not opaque.
TEST_F(Preview, TheOverlayIsPastedOverTheTextAlphaIncluded) {
    const Bytes font = testsupport::trueTypeFont(squares());
    {
        writeBadge(rgbaBadge(150, 0, 128));
        const PreviewRun run = preview(font);
        EXPECT_TRUE(run.out.empty());
        const Picture p = decode(run.file);
        EXPECT_EQ(p.colourType, PNG_COLOR_TYPE_RGB_ALPHA);
        EXPECT_EQ(p.pixel(700, 280)[3], 0) << "transparent in the file, not white";
        EXPECT_EQ(p.pixel(701, 280)[3], 128);
        // 150 × 150 is pasted pixel for pixel, from (700, 280) to (849, 429).
        for (auto [x, y] : {std::pair{0, 5}, {149, 149}, {37, 90}}) {
            const std::uint16_t* px = p.pixel(700 + x, 280 + y);
            EXPECT_EQ(px[0], 200 + x % 50);
            EXPECT_EQ(px[1], y);
            EXPECT_EQ(px[2], 40);
            EXPECT_EQ(px[3], 255);
        }
        EXPECT_EQ(p.pixel(850, 300)[0], 255);
        EXPECT_EQ(p.pixel(700, 430)[0], 255);
    }
    {
        writeBadge(rgbaBadge(150, 255, 255));
        const Picture p = decode(preview(font).file);
        EXPECT_EQ(p.colourType, PNG_COLOR_TYPE_RGB);
        EXPECT_EQ(p.pixel(700, 280)[3], 255);
        EXPECT_EQ(p.pixel(705, 290)[0], 205);
    }
    {
        // A bigger badge is scaled to 150 × 150 whatever its shape.
        writeBadge(rgbaBadge(300, 255, 255));
        const Picture p = decode(preview(font).file);
        // Scaling may mix neighbouring pixels, so the last badge pixel is only required not to be
        // white; the pixels just right of it and below it must be paper.
        EXPECT_NE(p.pixel(849, 429)[0], 255);
        EXPECT_EQ(p.pixel(850, 429)[0], 255);
        EXPECT_EQ(p.pixel(849, 430)[0], 255);
    }
}

// One way for a preview to go wrong. `out` holds the lines printed for the user, with their line
// ends, and `logged` the error texts without them. When `pictureMade` is false, a preview file
// that exists must be empty.
struct FailureCase {
    const char* name;
    std::function<std::string(const TempDir&)> setUp;  // gives the font path
    std::vector<std::string> out;
    std::vector<std::string> logged;  // "PATH" stands for the font path
    bool pictureMade;
};

std::string writeFont(const TempDir& dir, const Bytes& bytes) {
    testsupport::writeFile(dir / "font.ttf", testsupport::textOf(bytes));
    return dir / "font.ttf";
}

TEST_F(Preview, FailuresAreReportedAndLeaveAnEmptyPreview) {
    auto badKernCoverage = [] {
        FontRecipe recipe = squares();
        recipe.kerning = {{0, 0, -10}};
        auto tables = testsupport::trueTypeTables(recipe);
        for (auto& t : tables)
            if (t.tag == "kern") t.bytes[9] = 0x02;  // coverage 0x0002
        return testsupport::sfnt(tables);
    };
    const std::vector<FailureCase> cases = {
        {"no font at the path",
         [](const TempDir& d) { return d / "gone.ttf"; },
         {},
         {"open PATH: " + testsupport::kNoSuchFile},
         false},
        {"CFF outlines",
         [](const TempDir& d) {
             // The tables are still the TrueType ones; only the version tag differs, so the font
             // is turned down for the tag alone.
             return writeFont(
                 d, testsupport::sfnt(testsupport::trueTypeTables(squares()), 0x4F54544F));
         },
         {},
         {"truetype: invalid TrueType format: bad TTF version"},
         false},
        {"kerning of another kind",
         [&](const TempDir& d) { return writeFont(d, badKernCoverage()); },
         {},
         {"truetype: unsupported TrueType feature: kern coverage: 0x0002"},
         false},
        {"a glyph that cannot be drawn",
         [](const TempDir& d) {
             FontRecipe recipe = squares();
             // The contour count is a signed 16-bit number, and 0xFFFD is -3. A count of -1 would
             // mark a composite glyph instead.
             recipe.glyphs = {Bytes{0xFF, 0xFD, 0, 0, 0, 0, 0, 9, 0, 9}};
             return writeFont(d, testsupport::trueTypeFont(recipe));
         },
         {},
         {"truetype: unsupported TrueType feature: negative number of contours"},
         false},
        {"the preview file cannot be made",
         [](const TempDir& d) {
             // A directory already holding the preview's name makes opening that file for writing
             // fail.
             std::filesystem::create_directory(d / "font.ttf.jpg");
             return writeFont(d, testsupport::trueTypeFont(squares()));
         },
         {"open PATH.jpg: " + testsupport::kDirectoryNotWritten + "\n"},
         {},
         false},
        {"no overlay",
         [](const TempDir& d) {
             std::filesystem::remove(d / "badge.png");
             return writeFont(d, testsupport::trueTypeFont(squares()));
         },
         {"open badge.png: " + testsupport::kNoSuchFile + "\n"},
         {},
         true},
        {"an overlay that is no PNG",
         [](const TempDir& d) {
             // Unlike a missing overlay, one that cannot be decoded is passed over without any
             // message, and the text is still drawn.
             testsupport::writeFile(d / "badge.png", "GIF89a");
             return writeFont(d, testsupport::trueTypeFont(squares()));
         },
         {},
         {},
         true},
    };
    for (const auto& c : cases) {
        TempDir fresh;
        // The fixture's helpers work in dir, so each case lends it a new directory and takes it
        // back at the end. The loop uses EXPECT only: an ASSERT would return before the paths are
        // swapped back.
        std::swap(dir.path, fresh.path);
        writeBadge(rgbaBadge(150, 255, 255));
        // Runs after the good badge is written, because two cases remove or overwrite it.
        const std::string path = c.setUp(dir);
        const PreviewRun run = previewOf(path);
        auto withPath = [&](std::vector<std::string> lines) {
            // Replaces the first "PATH" of each line, 4 characters, in a copy, so the table keeps
            // its placeholders.
            for (auto& line : lines)
                if (auto at = line.find("PATH"); at != std::string::npos) line.replace(at, 4, path);
            return lines;
        };
        EXPECT_EQ(run.out, withPath(c.out)) << c.name;
        EXPECT_EQ(run.logged, withPath(c.logged)) << c.name;
        if (c.pictureMade) {
            const Picture p = decode(run.file);
            EXPECT_EQ(p.colourType, PNG_COLOR_TYPE_RGB) << c.name;
            EXPECT_TRUE(p.dark(20, 179)) << c.name;
            // With the badge drawn, red would be 200 + 5 = 205 here.
            EXPECT_EQ(p.pixel(705, 290)[0], 255) << c.name << ": no overlay drawn";
        } else if (std::filesystem::is_regular_file(path + ".jpg")) {
            EXPECT_EQ(run.file, "") << c.name;
        }
        // The name is a C string, so it is converted to compare text, not pointers. In every other
        // case a regular file must exist, even when the font itself is missing.
        if (std::string(c.name) != "the preview file cannot be made") {
            EXPECT_TRUE(std::filesystem::is_regular_file(path + ".jpg")) << c.name;
        }
        std::swap(dir.path, fresh.path);
    }
}

}  // namespace
