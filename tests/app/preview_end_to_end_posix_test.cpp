// The built program over folders of real fonts, Latin and CJK: every font renamed, every
// preview a picture drawn with it.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "image/png_read.h"
#include "tests/support/run_program.h"
#include "tests/support/temp_dir.h"

namespace {

using testsupport::TempDir;

std::vector<std::string> environment(const TempDir& work) {
    return testsupport::programEnvironment(work / "bin");
}

// Call it once per folder and before the program starts: copy_file throws when badge.png is
// already there, and the bin folder must exist before the script is written into it. The script
// exits with 0 and does nothing else.
void prepare(const TempDir& work) {
    std::filesystem::create_directories(work / "bin");
    testsupport::writeFile(work / "bin/xdg-open", "#!/bin/sh\nexit 0\n");
    // Replaces the file's whole mode with 0700, since a script without the execute bit cannot be
    // started by name.
    std::filesystem::permissions(work / "bin/xdg-open", std::filesystem::perms::owner_all);
    std::filesystem::copy_file(std::string(TYPORIN_SOURCE_DIR) + "/badge.png", work / "badge.png");
}

// Dark pixels in rows y0..y1 of a decoded preview.
int inkIn(const image::Image& picture, int y0, int y1) {
    int dark = 0;
    // Row y1 itself is not counted. Rows are taken as 900 pixels of 4 samples each, so pixel 10 of
    // row 60 starts at (60 * 900 + 10) * 4 = 216040. Only that first sample is compared, and
    // values 0 to 99 count as dark.
    for (int y = y0; y < y1; ++y)
        for (int x = 0; x < picture.width; ++x)
            if (picture.samples[(static_cast<std::size_t>(y) * 900 + static_cast<std::size_t>(x)) *
                                4] < 100)
                ++dark;
    return dark;
}

struct RealFont {
    std::string source;
    std::string placedAs;  // below the folder given to the program
    // Also below the given folder, and in the same subfolder as placedAs: a rename changes the
    // file's name, never its folder. The extension is expected in lower case even where it was
    // placed as .TTF.
    std::string namedAs;
};

TEST(RealFonts, EachFontIsRenamedAndGetsAPreviewDrawnWithIt) {
    const std::vector<RealFont> fonts = {
        {"/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf", "latin/font01.ttf",
         "latin/DejaVu Sans.ttf"},
        {"/usr/share/fonts/truetype/arphic-gbsn00lp/gbsn00lp.ttf", "cjk/a/font02.TTF",
         "cjk/a/文鼎ＰＬ简报宋.ttf"},
        {"/usr/share/fonts/truetype/lxgw-wenkai/LXGWWenKai-Regular.ttf", "cjk/b/font03.ttf",
         "cjk/b/霞鹜文楷.ttf"},
    };
    TempDir work;
    prepare(work);
    for (const auto& f : fonts) {
        // Each copy goes to its own nested folder, so the run must descend to find it; copy_file
        // does not create missing parents.
        std::filesystem::create_directories(
            std::filesystem::path(work / ("fonts/" + f.placedAs)).parent_path());
        std::filesystem::copy_file(f.source, work / ("fonts/" + f.placedAs));
    }
    // Two lines answer the program's prompts: "n", then the folder. The working folder is the one
    // prepare() put badge.png in.
    auto run = testsupport::runProgram({TYPORIN_BINARY}, "n\n" + (work / "fonts") + "\n",
                                       environment(work), work.path, 300);
    EXPECT_EQ(run.err, "");
    for (const auto& f : fonts) {
        const std::string font = work / ("fonts/" + f.namedAs);
        ASSERT_TRUE(std::filesystem::exists(font)) << f.namedAs << "\n" << run.out;
        EXPECT_FALSE(std::filesystem::exists(work / ("fonts/" + f.placedAs)));
        // The preview's name is the font's full new name plus .jpg, yet its content is decoded as
        // PNG.
        const std::string file = testsupport::readFile(font + ".jpg");
        auto picture = image::decodePng(std::vector<std::uint8_t>(file.begin(), file.end()));
        ASSERT_TRUE(picture.has_value()) << f.namedAs << ": " << picture.error();
        EXPECT_EQ(picture->width, 900);
        EXPECT_EQ(picture->height, 900);
        // Ink on the name's line, on the poem's lines and on the credit line; none below.
        EXPECT_GT(inkIn(*picture, 60, 200), 2000) << f.namedAs;
        // The bounds are far below or at what text leaves, not exact counts, so small changes in
        // drawing pass while a missing line fails. Only the last 60 rows are held to exactly zero.
        EXPECT_GT(inkIn(*picture, 400, 740), 5000) << f.namedAs;
        EXPECT_GT(inkIn(*picture, 760, 830), 1000) << f.namedAs;
        EXPECT_EQ(inkIn(*picture, 840, 900), 0) << f.namedAs;
    }
}

// The option is reported late: both input lines are read and the font is renamed before the run
// ends with status 2.
TEST(RealFonts, AnUndefinedOptionEndsTheProgramAtTheFirstPreview) {
    TempDir work;
    prepare(work);
    std::filesystem::create_directories(work / "fonts");
    std::filesystem::copy_file("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf",
                               work / "fonts/font01.ttf");
    auto run = testsupport::runProgram({TYPORIN_BINARY, "-bogus"}, "n\n" + (work / "fonts") + "\n",
                                       environment(work), work.path);
    EXPECT_EQ(run.exitStatus, 2);
    // rfind with position 0 can only match at the very start, so this is a prefix test; the list
    // of options may follow.
    EXPECT_EQ(run.err.rfind("flag provided but not defined: -bogus\nUsage of " +
                                std::string(TYPORIN_BINARY) + ":\n",
                            0),
              0u)
        << run.err;
    // The font had already been moved; its preview file exists and stays empty.
    EXPECT_TRUE(std::filesystem::exists(work / "fonts/DejaVu Sans.ttf"));
    EXPECT_EQ(testsupport::readFile(work / "fonts/DejaVu Sans.ttf.jpg"), "");
    // The line giving the end time is missing because the run broke off before reaching it.
    EXPECT_EQ(run.out.find("结束处理时间"), std::string::npos);
}

}  // namespace
