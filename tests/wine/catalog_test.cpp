// typorin-catalog.exe under Wine over a small tree of real fonts writes the same fonts.csv as the
// Linux program, the paths' separators apart.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "tests/support/run_program.h"
#include "tests/support/temp_dir.h"
#include "tests/support/wine.h"
#include "tests/wine/wine_fixture.h"

namespace {

namespace fs = std::filesystem;
using testsupport::TempDir;

const std::string kFonts = "/usr/share/fonts/truetype/";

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
    EXPECT_NE(windows.out.find("完成：共 5 个字体，来自 3 个字体文件。"), std::string::npos)
        << windows.out;
    EXPECT_NE(windows.out.find("目录网页：Z:"), std::string::npos) << windows.out;

    std::string table = testsupport::readFile(root + "/字体目录/fonts.csv");
    std::replace(table.begin(), table.end(), '\\', '/');
    const std::string expected = testsupport::readFile(linuxOut + "/fonts.csv");
    EXPECT_EQ(table, expected);
    EXPECT_NE(expected.find("黑体/子目录/副本.TTF,0,TTF"), std::string::npos) << expected;
}

}  // namespace
