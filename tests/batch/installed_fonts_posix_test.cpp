#include "batch/installed_fonts.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "batch/scan.h"
#include "platform/installed_fonts.h"
#include "tests/batch/batch_run_fixture.h"
#include "tests/support/font_builder.h"
#include "tests/support/temp_dir.h"

namespace {

using testsupport::TempDir;

std::string fontNamed(const std::string& english) {
    testsupport::FontRecipe recipe;
    recipe.glyphs = {testsupport::simpleGlyph({testsupport::box(0, 0, 400, 400)})};
    recipe.extraTables = {
        {"name", testsupport::nameTable({{3, 1, 1033, 1, testsupport::utf16be(english)}})}};
    return testsupport::textOf(testsupport::trueTypeFont(recipe));
}

// The package-managed folders are the ones given to the walk; where the system has one, it is
// left out as the start folder however it is spelt, and nothing in it is collected.
TEST(WalkFonts, LeavesOutThePackageManagedFontFolders) {
    const std::vector<std::string> folders = platform::installedFontFolders();
    EXPECT_EQ(folders, (std::vector<std::string>{"/usr/share/fonts", "/usr/local/share/fonts"}));
    if (!std::filesystem::is_directory("/usr/share/fonts")) return;  // nothing to leave out here
    for (const std::string start : {"/usr/share/fonts", "/usr/share/fonts/", "/usr//share/./fonts"}) {
        const batch::Walk walk = batch::walkFonts(start, folders);
        EXPECT_EQ(walk.fonts, std::vector<std::string>{}) << start;
        EXPECT_EQ(walk.leftOut, std::vector<std::string>{start});
        EXPECT_EQ(batch::collectFontPaths(start), std::vector<std::string>{}) << start;
    }
}

// Told by identity: a folder given through a link is the folder the link leads to, which the
// walk meets by its own name (the link itself is never walked into).
TEST(WalkFonts, TellsAFolderOfInstalledFontsByIdentityThroughALink) {
    TempDir tmp;
    testsupport::makeDirectory(tmp / "tree");
    testsupport::makeDirectory(tmp / "tree/share");
    testsupport::makeDirectory(tmp / "tree/share/fonts");
    testsupport::writeFile(tmp / "tree/share/fonts/a.ttf", "");
    testsupport::writeFile(tmp / "tree/b.ttf", "");
    std::filesystem::create_directory_symlink(tmp / "tree/share/fonts", tmp / "installed");

    const batch::Walk walk = batch::walkFonts(tmp / "tree", std::vector{tmp / "installed"});

    EXPECT_EQ(walk.fonts, std::vector<std::string>{tmp / "tree/b.ttf"});
    EXPECT_EQ(walk.leftOut, std::vector<std::string>{tmp / "tree/share/fonts"});
}

// The whole batch: the line for the folder left out, the line for the font installed by its
// path, then the other fonts as ever; the installed ones untouched, without previews.
TEST(RunBatch, LeavesInstalledFontsAsTheyAreWithOneLineEach) {
    TempDir work;
    const std::string root = work / "fonts";
    std::filesystem::copy_file(std::string(TYPORIN_SOURCE_DIR) + "/badge.png", work / "badge.png");
    testsupport::makeDirectory(root);
    testsupport::makeDirectory(root + "/share");
    testsupport::makeDirectory(root + "/share/fonts");
    testsupport::writeFile(root + "/share/fonts/pkg.ttf", fontNamed("Packaged"));
    testsupport::writeFile(root + "/installed.ttf", fontNamed("Installed"));
    testsupport::writeFile(root + "/mine.ttf", fontNamed("Mine"));
    // The installed font named through a link outside the tree.
    std::filesystem::create_symlink(root + "/installed.ttf", work / "registered.ttf");

    const batch::InstalledFonts installed{{root + "/share/fonts"}, {work / "registered.ttf"}};
    const batchrun::BatchRun run = batchrun::runInChild(
        work, [&](const std::string& dir) { batch::runBatch(dir, 0, {}, installed); });

    EXPECT_EQ(run.fault, "");
    EXPECT_EQ(run.out,
              "跳过系统存放已安装字体的目录：WORK/fonts/share/fonts\n"
              "这是已安装的字体，改名会使它无法使用，保留原名：WORK/fonts/installed.ttf\n"
              "中文名称:  英文名称： Mine\n");
    EXPECT_EQ(run.err, "");
    std::vector<std::string> names;
    for (const auto& [name, content] : run.files)
        names.push_back(name);
    EXPECT_EQ(names, (std::vector<std::string>{"Mine.ttf", "Mine.ttf.jpg", "installed.ttf",
                                               "share", "share/fonts", "share/fonts/pkg.ttf"}));
    EXPECT_EQ(run.files.at("installed.ttf"), fontNamed("Installed"));
    EXPECT_EQ(run.files.at("share/fonts/pkg.ttf"), fontNamed("Packaged"));
}

}  // namespace
