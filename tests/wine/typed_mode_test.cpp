// typorin.exe under Wine, typed mode, over trees of real fonts reached through drive Z:.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <set>
#include <string>

#include "tests/support/font_builder.h"
#include "tests/support/run_program.h"
#include "tests/support/temp_dir.h"
#include "tests/support/transcript.h"
#include "tests/support/wine.h"
#include "tests/wine/wine_fixture.h"

namespace {

using testsupport::kPrompt;
using testsupport::onDriveZ;
using testsupport::TempDir;
using winetest::nameLine;

const std::string kDejaVu = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
const std::string kGbsn = "/usr/share/fonts/truetype/arphic-gbsn00lp/gbsn00lp.ttf";

void copyFont(const std::string& from, const std::string& to) {
    testsupport::writeFile(to, testsupport::readFile(from));
}

testsupport::ProgramRun runTyped(const TempDir& work, const std::string& input) {
    const testsupport::Wine wine = testsupport::wineFromEnvironment();
    return testsupport::runProgram(testsupport::wineCommand(wine, wine.prefix), input,
                                   winetest::environment(work), work.path, 300);
}

// DejaVu Sans, the gbsn00lp font with its Chinese name, a WOFF 2.0 file named .ttf and a file
// that is no font, below `fonts`.
void makeFontTree(const std::string& fonts) {
    testsupport::makeDirectory(fonts);
    testsupport::makeDirectory(fonts + "/cjk");
    testsupport::makeDirectory(fonts + "/latin");
    testsupport::writeFile(fonts + "/broken.ttf", "this is no font");
    copyFont(kGbsn, fonts + "/cjk/font02.TTF");
    copyFont(kDejaVu, fonts + "/latin/font01.ttf");
    testsupport::writeFile(
        fonts + "/web.ttf",
        testsupport::textOf(testsupport::woff2(testsupport::familyNameTables("晨光", "Dawn"))));
}

TEST(WindowsProgram, TypedModeRenamesAndPreviewsATreeOfRealFonts) {
    TempDir work;
    winetest::prepare(work);
    makeFontTree(work / "fonts");
    const std::string typed = onDriveZ(work / "fonts");

    const auto run = runTyped(work, "n\n" + typed + "\n");

    EXPECT_EQ(run.exitStatus, 0);
    EXPECT_EQ(winetest::maskTimeStamps(run.out),
              testsupport::expectedStartUp("<time>", "") + kPrompt + "\n字体目录: " + typed +
                  "\n开始处理时间 <time>\n" + nameLine("文鼎ＰＬ简报宋", "AR PL SungtiL GB") +
                  nameLine("", "DejaVu Sans") + nameLine("晨光", "Dawn") +
                  "结束处理时间 <time>\n\n" + kPrompt + "错误: EOF\n");
    // The broken file is reported; the WOFF 2.0 file is renamed but cannot be drawn.
    EXPECT_TRUE(run.err.starts_with("Failed to parse font: unsupported font format\n")) << run.err;
    EXPECT_NE(run.err.find(" truetype: "), std::string::npos) << run.err;

    EXPECT_EQ(testsupport::namesIn(work / "fonts"),
              (std::set<std::string>{"broken.ttf", "cjk", "latin", "晨光.ttf", "晨光.ttf.jpg"}));
    EXPECT_EQ(testsupport::namesIn(work / "fonts/cjk"),
              (std::set<std::string>{"文鼎ＰＬ简报宋.ttf", "文鼎ＰＬ简报宋.ttf.jpg"}));
    EXPECT_EQ(testsupport::namesIn(work / "fonts/latin"),
              (std::set<std::string>{"DejaVu Sans.ttf", "DejaVu Sans.ttf.jpg"}));
    EXPECT_TRUE(winetest::isDrawnPreview(work / "fonts/cjk/文鼎ＰＬ简报宋.ttf.jpg"));
    EXPECT_TRUE(winetest::isDrawnPreview(work / "fonts/latin/DejaVu Sans.ttf.jpg"));
    EXPECT_EQ(testsupport::readFile(work / "fonts/晨光.ttf.jpg"), "");
    EXPECT_EQ(testsupport::readFile(work / "fonts/cjk/文鼎ＰＬ简报宋.ttf"),
              testsupport::readFile(kGbsn));

    EXPECT_EQ(winetest::openedAddress(work), std::string(TYPORIN_AUTHOR_URL) + "\n");
}

// Paths below the start folder use "\" only, also when "/" was typed; they show in the
// message about a preview file that cannot be made (here a folder stands in its place). A FIFO
// named like a font does not stall the batch.
TEST(WindowsProgram, SlashesTypedGiveBackslashPathsBelowTheStart) {
    TempDir work;
    winetest::prepare(work);
    testsupport::makeDirectory(work / "fonts");
    testsupport::makeDirectory(work / "fonts/sub");
    copyFont(kDejaVu, work / "fonts/sub/font01.ttf");
    testsupport::makeDirectory(work / "fonts/sub/DejaVu Sans.ttf.jpg");
    ASSERT_EQ(mkfifo((work / "fonts/sub/pipe.ttf").c_str(), 0644), 0);
    const std::string typed = "Z:" + (work / "fonts");  // Z:/tmp/.../fonts

    const auto run = runTyped(work, "n\n" + typed + "\n");

    EXPECT_NE(run.out.find("\n字体目录: " + typed + "\n"), std::string::npos) << run.out;
    EXPECT_NE(run.out.find(nameLine("", "DejaVu Sans") + "open " + onDriveZ(work / "fonts") +
                           "\\sub\\DejaVu Sans.ttf.jpg: Access denied.\n"),
              std::string::npos)
        << run.out;
    EXPECT_EQ(run.err, "Failed to parse font: EOF\n");
    EXPECT_EQ(testsupport::namesIn(work / "fonts/sub"),
              (std::set<std::string>{"DejaVu Sans.ttf", "DejaVu Sans.ttf.jpg", "pipe.ttf"}));
}

// Nothing is ever replaced, and a name that Windows takes for a device gets neither a rename
// nor a preview: CON.ttf.jpg would be the console, NUL.ttf.jpg nowhere.
TEST(WindowsProgram, AnExistingTargetAndADeviceNameAreRefused) {
    TempDir work;
    winetest::prepare(work);
    testsupport::makeDirectory(work / "fonts");
    testsupport::writeFile(work / "fonts/DejaVu Sans.ttf", "someone else's file");
    copyFont(kDejaVu, work / "fonts/font01.ttf");
    for (const std::string device : {"CON", "nul"}) {
        testsupport::writeFile(
            work / ("fonts/" + device + "-font.ttf"),
            testsupport::textOf(testsupport::sfnt(
                {{"head", testsupport::minimalHead()},
                 {"name",
                  testsupport::nameTable({{3, 1, 1033, 1, testsupport::utf16be(device)}})}})));
    }

    const auto run = runTyped(work, "n\n" + onDriveZ(work / "fonts") + "\n");

    EXPECT_NE(run.out.find(nameLine("", "CON") + nameLine("", "DejaVu Sans") + nameLine("", "nul")),
              std::string::npos)
        << run.out;
    EXPECT_EQ(run.out.find("PNG"), std::string::npos);  // no picture on the console
    EXPECT_EQ(run.err.find("Failed to rename"), std::string::npos) << run.err;
    EXPECT_EQ(testsupport::namesIn(work / "fonts"),
              (std::set<std::string>{"CON-font.ttf", "DejaVu Sans.ttf", "DejaVu Sans.ttf.jpg",
                                     "font01.ttf", "nul-font.ttf"}));
    EXPECT_EQ(testsupport::readFile(work / "fonts/font01.ttf"), testsupport::readFile(kDejaVu));
    EXPECT_EQ(testsupport::readFile(work / "fonts/DejaVu Sans.ttf"), "someone else's file");
}

// Font folders nest deeply: a font more than 260 characters below the drive is renamed and
// previewed.
TEST(WindowsProgram, AFontBeyondTheClassicPathLimitIsRenamedAndPreviewed) {
    TempDir work;
    winetest::prepare(work);
    std::string dir = work / "fonts";
    testsupport::makeDirectory(dir);
    while (onDriveZ(dir).size() < 300) {
        dir += "/a-rather-deeply-nested-font-folder";
        testsupport::makeDirectory(dir);
    }
    copyFont(kGbsn, dir + "/font01.ttf");
    ASSERT_GT(onDriveZ(dir + "/文鼎ＰＬ简报宋.ttf.jpg").size(), 300u);

    const auto run = runTyped(work, "n\n" + onDriveZ(work / "fonts") + "\n");

    EXPECT_NE(run.out.find(nameLine("文鼎ＰＬ简报宋", "AR PL SungtiL GB")), std::string::npos)
        << run.out;
    EXPECT_EQ(run.err, "");
    EXPECT_EQ(testsupport::namesIn(dir),
              (std::set<std::string>{"文鼎ＰＬ简报宋.ttf", "文鼎ＰＬ简报宋.ttf.jpg"}));
    EXPECT_TRUE(winetest::isDrawnPreview(dir + "/文鼎ＰＬ简报宋.ttf.jpg"));
}

}  // namespace
