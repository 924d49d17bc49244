#include "batch/installed_fonts.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "batch/scan.h"
#include "platform/path.h"
#include "platform/registered_fonts.h"
#include "tests/batch/scan_fixture.h"
#include "tests/support/temp_dir.h"

namespace {

using namespace scantest;
using testsupport::TempDir;

// Folders of installed fonts at several depths below the start, given in other spellings than
// the walk forms: each is left out with all it holds, once, and the walk goes on past it.
TEST(WalkFonts, LeavesOutTheFoldersOfInstalledFontsWhereverItMeetsThem) {
    TempDir tmp;
    makeTree(tmp.path, {"a.ttf", "sys/", "sys/Fonts/", "sys/Fonts/x.ttf", "sys/Fonts/in/",
                        "sys/Fonts/in/y.ttf", "sys/other/", "sys/other/z.ttf", "deep/",
                        "deep/user/", "deep/user/Fonts/", "deep/user/Fonts/u.ttf", "zz.ttf"});
    const std::string sep(1, platform::kSeparator);
    const std::vector<std::string> installed = {
        tmp.path + sep + "sys" + sep + "." + sep + "Fonts" + sep,
        tmp / "deep/user/../user/Fonts",
        tmp / "missing",
    };

    const batch::Walk walk = batch::walkFonts(tmp.path, installed);

    EXPECT_EQ(walk.fonts, below(tmp.path, {"a.ttf", "sys/other/z.ttf", "zz.ttf"}));
    EXPECT_EQ(walk.leftOut, below(tmp.path, {"deep/user/Fonts", "sys/Fonts"}));
    // Without them the walk takes every font.
    EXPECT_EQ(batch::walkFonts(tmp.path, {}).fonts,
              below(tmp.path, {"a.ttf", "deep/user/Fonts/u.ttf", "sys/Fonts/in/y.ttf",
                               "sys/Fonts/x.ttf", "sys/other/z.ttf", "zz.ttf"}));
    EXPECT_EQ(batch::walkFonts(tmp.path, {}).leftOut, Paths{});

    // Given as the start folder, in its own spelling, the folder is left out whole.
    const batch::Walk start = batch::walkFonts(tmp / "sys/Fonts/", installed);
    EXPECT_EQ(start.fonts, Paths{});
    EXPECT_EQ(start.leftOut, Paths{tmp / "sys/Fonts/"});
}

// Fonts installed by their paths keep them: left out of the batch with one line each, in walk
// order, however the installed path is spelt; a path of nothing there protects nothing.
TEST(WithoutInstalledFiles, LeavesOutInstalledFontsWithOneLineEach) {
    TempDir tmp;
    makeTree(tmp.path, {"a.ttf", "b.ttf", "c.ttf", "d/", "d/e.ttf"});
    const std::vector<std::string> fonts = below(tmp.path, {"a.ttf", "b.ttf", "c.ttf", "d/e.ttf"});
    const std::vector<std::string> installed = {tmp / "d/../d/./e.ttf", tmp / "b.ttf",
                                                tmp / "gone.ttf"};
    std::string lines;

    const std::vector<std::string> kept = batch::withoutInstalledFiles(
        fonts, installed, [&lines](std::string_view line) { lines += line; });

    EXPECT_EQ(kept, below(tmp.path, {"a.ttf", "c.ttf"}));
    EXPECT_EQ(lines, "这是已安装的字体，改名会使它无法使用，保留原名：" + (tmp / "b.ttf") +
                         "\n这是已安装的字体，改名会使它无法使用，保留原名：" +
                         (tmp / "d/e.ttf") + "\n");
    lines.clear();
    EXPECT_EQ(batch::withoutInstalledFiles(fonts, {}, [&lines](std::string_view line) {
                  lines += line;
              }),
              fonts);
    EXPECT_EQ(lines, "");
}

// The registry's font values: a full path names that file, anything else a file in the Fonts
// folder, as the system loads "arial.ttf".
TEST(FontFilesOfValues, FullPathsAsTheyAreOthersInTheFontsFolder) {
    const std::vector<std::string> values = {
        "arial.ttf",
        "D:\\字体库\\晨光.ttf",
        "d:/fonts/a.ttf",
        "\\\\?\\D:\\fonts\\b.ttf",
        "\\\\host\\share\\c.ttf",
        "",
        "sub\\d.ttf",
        "E:e.ttf",
    };
    EXPECT_EQ(platform::fontFilesOfValues(values, "C:\\Windows\\Fonts"),
              (std::vector<std::string>{
                  "C:\\Windows\\Fonts\\arial.ttf",
                  "D:\\字体库\\晨光.ttf",
                  "d:/fonts/a.ttf",
                  "\\\\?\\D:\\fonts\\b.ttf",
                  "\\\\host\\share\\c.ttf",
                  "C:\\Windows\\Fonts\\sub\\d.ttf",
                  "C:\\Windows\\Fonts\\E:e.ttf",
              }));
    EXPECT_EQ(platform::fontFilesOfValues(std::vector<std::string>{"arial.ttf"}, "C:\\Fonts\\"),
              std::vector<std::string>{"C:\\Fonts\\arial.ttf"});
}

}  // namespace
