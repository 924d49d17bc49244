// typorin-catalog.exe under Wine over a small tree of real fonts writes the same fonts.csv and
// the same specimens as the Linux program, the paths' separators apart.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>

#include "tests/support/run_program.h"
#include "tests/support/temp_dir.h"
#include "tests/support/wine.h"
#include "tests/wine/wine_fixture.h"

namespace {

namespace fs = std::filesystem;
using testsupport::TempDir;

const std::string kFonts = "/usr/share/fonts/truetype/";

// The specimens a run drew, by file name.
std::map<std::string, std::string> specimensIn(const std::string& folder) {
    std::map<std::string, std::string> pictures;
    for (const auto& entry : fs::directory_iterator(folder))
        pictures[entry.path().filename().string()] = testsupport::readFile(entry.path());
    return pictures;
}

TEST(WindowsCatalog, SameTableAsTheLinuxProgram) {
    TempDir work;
    winetest::prepare(work);
    const std::string root = work / "藏品";
    fs::create_directories(root + "/黑体/子目录");
    fs::copy_file(kFonts + "dejavu/DejaVuSans.ttf", root + "/DejaVuSans.ttf");
    fs::copy_file(kFonts + "dejavu/DejaVuSans.ttf", root + "/黑体/子目录/副本.TTF");
    fs::copy_file(kFonts + "wqy/wqy-zenhei.ttc", root + "/黑体/wqy-zenhei.ttc");
    testsupport::writeFile(root + "/cut.ttf",
                           testsupport::readFile(kFonts + "dejavu/DejaVuSerif.ttf").substr(0, 3000));
    // A web font, whose tables FreeType takes out of Brotli to draw its specimen.
    const auto woff2 = testsupport::runProgram(
        {"/usr/bin/python3", "-c",
         "import sys\nfrom fontTools.ttLib import TTFont\n"
         "font = TTFont(sys.argv[1]); font.flavor = 'woff2'; font.save(sys.argv[2])",
         kFonts + "dejavu/DejaVuSansMono.ttf", root + "/黑体/DejaVuSansMono.woff2"},
        "", winetest::environment(work), work.path, 120);
    ASSERT_EQ(woff2.exitStatus, 0) << woff2.err;

    const std::string linuxOut = work / "linux";
    const auto linux = testsupport::runProgram({TYPORIN_CATALOG_BINARY, root, "--out", linuxOut}, "",
                                               winetest::environment(work), work.path, 120);
    ASSERT_EQ(linux.exitStatus, 0) << linux.err;

    const char* exe = std::getenv("TYPORIN_CATALOG_EXE");
    ASSERT_NE(exe, nullptr) << "TYPORIN_CATALOG_EXE names typorin-catalog.exe";
    testsupport::Wine wine = testsupport::wineFromEnvironment();
    wine.exe = exe;
    const auto windows = testsupport::runProgram(
        testsupport::wineCommand(wine, wine.prefix, {testsupport::onDriveZ(root)}), "",
        winetest::environment(work), work.path, 300);
    ASSERT_EQ(windows.exitStatus, 0) << windows.out << windows.err;
    EXPECT_NE(windows.out.find("完成：共 6 个字体，来自 4 个字体文件。"), std::string::npos)
        << windows.out;
    EXPECT_NE(windows.out.find("目录网页：Z:"), std::string::npos) << windows.out;

    std::string table = testsupport::readFile(root + "/字体目录/fonts.csv");
    std::replace(table.begin(), table.end(), '\\', '/');
    const std::string expected = testsupport::readFile(linuxOut + "/fonts.csv");
    EXPECT_EQ(table, expected);
    EXPECT_NE(expected.find("黑体/子目录/副本.TTF,0,TTF"), std::string::npos) << expected;
    EXPECT_NE(expected.find("黑体/DejaVuSansMono.woff2,0,WOFF2"), std::string::npos) << expected;

    // One specimen a face (the copy shares its original's), the web font's among them, drawn
    // to the same bytes on both systems.
    const auto drawn = specimensIn(root + "/字体目录/样张");
    EXPECT_EQ(drawn.size(), 5u);
    EXPECT_TRUE(drawn == specimensIn(linuxOut + "/样张"));
}

}  // namespace
