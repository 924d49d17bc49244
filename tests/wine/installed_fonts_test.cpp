// typorin.exe under Wine over folders that hold installed fonts: the folders Windows loads them
// from are left out wherever the walk meets them, and a font the registry names by its path
// keeps its name; everything else is processed as ever.
#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "tests/support/run_program.h"
#include "tests/support/temp_dir.h"
#include "tests/support/wine.h"
#include "tests/wine/wine_fixture.h"

namespace {

using testsupport::onDriveZ;
using testsupport::TempDir;
using winetest::nameLine;

const std::string kDejaVu = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
const std::string kGbsn = "/usr/share/fonts/truetype/arphic-gbsn00lp/gbsn00lp.ttf";
const std::string kLeftOut = "跳过系统存放已安装字体的目录：";
const std::string kKept = "这是已安装的字体，改名会使它无法使用，保留原名：";

void copyFont(const std::string& from, const std::string& to) {
    std::filesystem::create_directories(std::filesystem::path(to).parent_path());
    testsupport::writeFile(to, testsupport::readFile(from));
}

testsupport::ProgramRun runUnderWine(const TempDir& work, const std::string& exe,
                                     const std::vector<std::string>& args,
                                     const std::string& input = "") {
    testsupport::Wine wine = testsupport::wineFromEnvironment();
    wine.exe = exe;
    return testsupport::runProgram(testsupport::wineCommand(wine, wine.prefix, args), input,
                                   winetest::environment(work), work.path, 300);
}

testsupport::ProgramRun typorin(const TempDir& work, const std::string& folder) {
    return runUnderWine(work, testsupport::wineFromEnvironment().exe, {}, "n\n" + folder + "\n");
}

// A Windows path on drive C: of the prefix as a Linux path.
std::string onLinux(const std::string& windows) {
    std::string linux = testsupport::wineFromEnvironment().prefix + "/drive_c/" + windows.substr(3);
    for (char& c : linux) {
        if (c == '\\') c = '/';
    }
    return linux;
}

// The prefix's %LOCALAPPDATA% as Windows programs there are told it: "C:\users\<me>\...".
std::string localAppData(const TempDir& work) {
    const auto run = runUnderWine(work, "cmd", {"/c", "echo %LOCALAPPDATA%"});
    const std::string windows = run.out.substr(0, run.out.find_first_of("\r\n"));
    EXPECT_TRUE(windows.starts_with("C:\\")) << run.out;
    return windows;
}

// Removes what a test put into the prefix, also when it fails.
struct Removed {
    std::vector<std::string> paths;
    ~Removed() {
        std::error_code ignored;
        for (const std::string& path : paths)
            std::filesystem::remove_all(path, ignored);
    }
};

// The per-user Fonts folder below the folder given: left out with one line, its font neither
// renamed nor previewed; a font in another folder beside it is processed.
TEST(WindowsProgram, ThePerUserFontsFolderIsLeftOutBelowTheFolderGiven) {
    TempDir work;
    winetest::prepare(work);
    const std::string microsoft = localAppData(work) + "\\Microsoft";
    ASSERT_TRUE(microsoft.starts_with("C:\\")) << microsoft;
    const std::string userFonts = onLinux(microsoft) + "/Windows/Fonts";
    const std::string other = onLinux(microsoft) + "/Typorin test";
    Removed removed{{userFonts + "/dvs.ttf", userFonts + "/dvs.ttf.jpg", other}};
    copyFont(kDejaVu, userFonts + "/dvs.ttf");
    copyFont(kDejaVu, other + "/font01.ttf");

    const auto run = typorin(work, microsoft);

    EXPECT_NE(run.out.find("\n开始处理时间 "), std::string::npos) << run.out;
    EXPECT_NE(run.out.find(kLeftOut + microsoft + "\\Windows\\Fonts\n" +
                           nameLine("", "DejaVu Sans")),
              std::string::npos)
        << run.out;
    EXPECT_EQ(run.err, "");
    EXPECT_TRUE(testsupport::isRegularFile(userFonts + "/dvs.ttf"));
    EXPECT_FALSE(testsupport::pathExists(userFonts + "/DejaVu Sans.ttf"));
    EXPECT_FALSE(testsupport::pathExists(userFonts + "/DejaVu Sans.ttf.jpg"));
    EXPECT_EQ(testsupport::namesIn(other),
              (std::set<std::string>{"DejaVu Sans.ttf", "DejaVu Sans.ttf.jpg"}));
    EXPECT_TRUE(winetest::isDrawnPreview(other + "/DejaVu Sans.ttf.jpg"));
}

// C:\windows given: its Fonts folder is left out, a font in another of its folders processed.
TEST(WindowsProgram, TheSystemFontsFolderIsLeftOutBelowTheWindowsFolder) {
    TempDir work;
    winetest::prepare(work);
    const std::string fonts = onLinux("C:\\windows\\Fonts");
    const std::string other = onLinux("C:\\windows\\typorin-test");
    ASSERT_TRUE(std::filesystem::is_directory(fonts)) << fonts;
    Removed removed{{fonts + "/zzsys.ttf", fonts + "/DejaVu Sans.ttf.jpg", other}};
    copyFont(kDejaVu, fonts + "/zzsys.ttf");
    copyFont(kGbsn, other + "/font02.ttf");

    const auto run = typorin(work, "C:\\windows");

    EXPECT_NE(run.out.find(kLeftOut + "C:\\windows\\Fonts\n"), std::string::npos) << run.out;
    EXPECT_NE(run.out.find(nameLine("文鼎ＰＬ简报宋", "AR PL SungtiL GB")), std::string::npos)
        << run.out;
    EXPECT_EQ(run.out.find(nameLine("", "DejaVu Sans")), std::string::npos) << run.out;
    EXPECT_TRUE(testsupport::isRegularFile(fonts + "/zzsys.ttf"));
    EXPECT_FALSE(testsupport::pathExists(fonts + "/zzsys.ttf.jpg"));
    EXPECT_EQ(testsupport::namesIn(other),
              (std::set<std::string>{"文鼎ＰＬ简报宋.ttf", "文鼎ＰＬ简报宋.ttf.jpg"}));
}

// A font installed "as a shortcut": the user's registry names it where it lies, in the folder
// given. It keeps its name, with one line; the unregistered font beside it is renamed.
TEST(WindowsProgram, AFontTheRegistryNamesByItsPathKeepsItsName) {
    TempDir work;
    winetest::prepare(work);
    copyFont(kDejaVu, work / "fonts/installed.ttf");
    copyFont(kGbsn, work / "fonts/font02.ttf");
    const std::string key = "HKCU\\Software\\Microsoft\\Windows NT\\CurrentVersion\\Fonts";
    const std::string value = "Typorin Wine Test (TrueType)";
    const std::string installed = onDriveZ(work / "fonts/installed.ttf");
    const auto added = runUnderWine(
        work, "reg", {"add", key, "/v", value, "/t", "REG_SZ", "/d", installed, "/f"});
    ASSERT_EQ(added.exitStatus, 0) << added.out << added.err;
    struct Deleted {
        const TempDir& work;
        std::vector<std::string> args;
        ~Deleted() { runUnderWine(work, "reg", args); }
    } deleted{work, {"delete", key, "/v", value, "/f"}};

    const auto run = typorin(work, onDriveZ(work / "fonts"));

    EXPECT_NE(winetest::maskTimeStamps(run.out).find("\n开始处理时间 <time>\n" + kKept + onDriveZ(work / "fonts") +
                           "\\installed.ttf\n" + nameLine("文鼎ＰＬ简报宋", "AR PL SungtiL GB") +
                           "结束处理时间 "),
              std::string::npos)
        << run.out;
    EXPECT_EQ(run.err, "");
    EXPECT_EQ(testsupport::namesIn(work / "fonts"),
              (std::set<std::string>{"installed.ttf", "文鼎ＰＬ简报宋.ttf", "文鼎ＰＬ简报宋.ttf.jpg"}));
    EXPECT_EQ(testsupport::readFile(work / "fonts/installed.ttf"), testsupport::readFile(kDejaVu));
}

}  // namespace
