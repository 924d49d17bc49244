// Fonts that change after the walk found them and before their turn came: gone, cut short,
// unreadable, or in a folder that became read-only. Each is reported with the system's reason,
// the batch goes on, and no font is lost or changed.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "batch/naming.h"
#include "batch/options.h"
#include "batch/preview.h"
#include "batch/scan.h"
#include "tests/support/as_nobody.h"
#include "tests/support/font_builder.h"
#include "tests/support/temp_dir.h"

namespace {

namespace fs = std::filesystem;
using testsupport::Bytes;
using testsupport::TempDir;

Bytes fontNamed(const std::string& name) {
    testsupport::FontRecipe recipe;
    recipe.glyphs = {Bytes{}, testsupport::simpleGlyph({testsupport::box(50, 0, 450, 700)})};
    recipe.characters = {{U'x', 1}};
    recipe.extraTables = {
        {"name", testsupport::nameTable({{3, 1, 1033, 1, testsupport::utf16be(name)}})}};
    return testsupport::trueTypeFont(recipe);
}

// Runs the batch over `paths` the way main221 does after its walk, with every output kept:
// standard output, standard error and the preview's log, in the order written.
std::string processAll(const std::vector<std::string>& paths) {
    std::string transcript;
    const batch::PreviewIo previewIo{
        [&](std::string_view s) { transcript += "out: " + std::string(s); },
        [&](std::string_view s) { transcript += "log: " + std::string(s) + "\n"; },
    };
    const batch::NamingIo namingIo{
        [&](std::string_view s) { transcript += "out: " + std::string(s); },
        [&](std::string_view s) { transcript += "err: " + std::string(s); },
        [&](const std::string& path, const auto&) { batch::SetFontJpg(path, previewIo); },
    };
    for (const std::string& path : paths) batch::ttfRename(path, namingIo);
    return transcript;
}

TEST(ChangedBetweenWalkAndTurn, EachChangeIsReportedAndTheBatchGoesOn) {
    TempDir tmp;
    const std::string f = tmp / "fonts";
    fs::create_directories(f + "/ro");
    const Bytes fine = fontNamed("Fine");
    const Bytes locked = fontNamed("Locked");
    const Bytes shut = fontNamed("Shut");
    testsupport::writeFile(f + "/a-gone.ttf", testsupport::textOf(fontNamed("Gone")));
    testsupport::writeFile(f + "/b-cut.ttf", testsupport::textOf(fontNamed("Cut")));
    testsupport::writeFile(f + "/c-shut.ttf", testsupport::textOf(shut));
    testsupport::writeFile(f + "/ro/d.ttf", testsupport::textOf(locked));
    testsupport::writeFile(f + "/z-fine.ttf", testsupport::textOf(fine));
    // badge.png is read from the working directory; a picture without it is still made.
    const std::vector<std::string> paths = batch::collectFontPaths(f);
    ASSERT_EQ(paths.size(), 5u);

    fs::remove(f + "/a-gone.ttf");
    fs::resize_file(f + "/b-cut.ttf", 30);
    fs::permissions(f + "/c-shut.ttf", fs::perms::none);
    fs::permissions(f, fs::perms::all);
    fs::permissions(f + "/ro", fs::perms::owner_all | fs::perms::group_read |
                                   fs::perms::group_exec | fs::perms::others_read |
                                   fs::perms::others_exec);

    batch::registerOptions();
    const char* argv[] = {"typorin"};
    batch::keepCommandLine(1, argv);
    // File modes bind only an unprivileged user, so the batch runs as "nobody".
    auto [transcript, fault] = testsupport::runAsNobody([&] {
        if (chdir(tmp.path.c_str()) != 0) return std::string("chdir failed");
        return processAll(paths);
    });
    ASSERT_EQ(fault, "");
    const std::string ro = f + "/ro/";
    EXPECT_EQ(transcript,
              "err: Failed to open font: open " + f + "/a-gone.ttf: no such file or directory\n"
              "err: Failed to parse font: unexpected EOF\n"
              "err: Failed to open font: open " + f + "/c-shut.ttf: permission denied\n"
              "out: 中文名称:  英文名称： Locked\n"
              "err: Failed to rename font: rename " + ro + "d.ttf " + ro + "Locked.ttf: permission denied\n"
              "out: open " + ro + "Locked.ttf.jpg: permission denied\n"
              "out: open badge.png: no such file or directory\n"
              "log: open " + ro + "Locked.ttf: no such file or directory\n"
              "out: 中文名称:  英文名称： Fine\n"
              "out: open badge.png: no such file or directory\n");

    // Nothing lost: the fonts that could not be handled keep their names and bytes.
    fs::permissions(f + "/c-shut.ttf", fs::perms::owner_read);
    EXPECT_EQ(testsupport::readFile(f + "/c-shut.ttf"), testsupport::textOf(shut));
    EXPECT_EQ(testsupport::readFile(ro + "d.ttf"), testsupport::textOf(locked));
    EXPECT_EQ(fs::file_size(f + "/b-cut.ttf"), 30u);
    EXPECT_FALSE(fs::exists(ro + "Locked.ttf.jpg"));
    EXPECT_EQ(testsupport::readFile(f + "/Fine.ttf"), testsupport::textOf(fine));
    EXPECT_EQ(testsupport::readFile(f + "/Fine.ttf.jpg").substr(0, 4), "\x89PNG");
}

}  // namespace
