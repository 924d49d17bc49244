// typorin.exe and typorin-undo.exe under Wine over start folders in the forms Windows users
// meet: a bare drive letter (a USB stick, a subst drive) typed from another working folder, the
// "\\?\" form, and folders dropped on the program.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <map>
#include <set>
#include <string>

#include "journal/journal_format.h"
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
    std::filesystem::create_directories(std::filesystem::path(to).parent_path());
    testsupport::writeFile(to, testsupport::readFile(from));
}

testsupport::ProgramRun runIn(const std::string& folder, const TempDir& work,
                              const std::string& exe, const std::vector<std::string>& args,
                              const std::string& input) {
    testsupport::Wine wine = testsupport::wineFromEnvironment();
    wine.exe = exe;
    return testsupport::runProgram(testsupport::wineCommand(wine, wine.prefix, args), input,
                                   winetest::environment(work), folder, 300);
}

std::string typorinExe() {
    return testsupport::wineFromEnvironment().exe;
}

std::string undoExe() {
    const char* exe = std::getenv("TYPORIN_UNDO_EXE");
    return exe != nullptr ? exe : "";
}

// A drive letter of the Wine prefix given to a Linux folder while the object lives, as a USB
// stick or "subst" gives one.
class MappedDrive {
  public:
    MappedDrive(char letter, const std::string& folder)
        : link_(testsupport::wineFromEnvironment().prefix + "/dosdevices/" + letter + ":") {
        std::filesystem::remove(link_);
        std::filesystem::create_directory_symlink(folder, link_);
    }
    ~MappedDrive() {
        std::error_code ignored;
        std::filesystem::remove(link_, ignored);
    }
    MappedDrive(const MappedDrive&) = delete;
    MappedDrive& operator=(const MappedDrive&) = delete;

  private:
    std::string link_;
};

// Every entry below `folder`: files with their size and a hash of their bytes, folders as "/".
std::map<std::string, std::string> snapshot(const std::string& folder) {
    std::map<std::string, std::string> entries;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(folder)) {
        const std::string bytes =
            entry.is_directory() ? "" : testsupport::readFile(testsupport::utf8Of(entry.path()));
        entries[testsupport::utf8Of(std::filesystem::relative(entry.path(), folder))] =
            entry.is_directory() ? "/"
                                 : std::to_string(bytes.size()) + " bytes, hash " +
                                       std::to_string(std::hash<std::string>{}(bytes));
    }
    return entries;
}

// The number that typorin-undo lists the batch over `folder` under; other suites' batches share
// the prefix.
std::string batchNumber(const TempDir& work, const std::string& folder) {
    const auto list = runIn(work.path, work, undoExe(), {}, "");
    EXPECT_EQ(list.exitStatus, 0) << list.err;
    const std::string number = winetest::batchNumberIn(list.out, folder);
    if (number.empty()) ADD_FAILURE() << "no batch over " << folder << " in\n" << list.out;
    return number;
}

// A USB stick at M:, the program started in a folder of another drive that holds a file named
// like a preview of the stick's font: everything happens on the stick, in the font's own
// folder, and undo, started from yet another folder, puts the stick back.
TEST(WindowsUndo, ABareDriveKeepsFontsAndPreviewsOnThatDriveAndIsUndoneFromElsewhere) {
    ASSERT_NE(undoExe(), "") << "TYPORIN_UNDO_EXE is not set";
    TempDir work;
    winetest::prepare(work);
    const std::string stick = work / "stick";
    copyFont(kDejaVu, stick + "/font01.ttf");
    copyFont(kGbsn, stick + "/sub/font02.TTF");
    testsupport::writeFile(work / "DejaVu Sans.ttf.jpg", "someone's own picture");
    const auto before = snapshot(stick);
    const auto workBefore = snapshot(work.path);
    const MappedDrive drive('m', stick);

    const auto run = runIn(work.path, work, typorinExe(), {}, "n\nM:\n");

    EXPECT_EQ(run.exitStatus, 0);
    EXPECT_NE(run.out.find("\n字体目录: M:\n开始处理时间 "), std::string::npos) << run.out;
    EXPECT_NE(run.out.find(nameLine("", "DejaVu Sans") +
                           nameLine("文鼎ＰＬ简报宋", "AR PL SungtiL GB")),
              std::string::npos)
        << run.out;
    EXPECT_EQ(run.err, "");
    EXPECT_EQ(testsupport::namesIn(stick),
              (std::set<std::string>{"DejaVu Sans.ttf", "DejaVu Sans.ttf.jpg", "sub"}));
    EXPECT_EQ(testsupport::namesIn(stick + "/sub"),
              (std::set<std::string>{"文鼎ＰＬ简报宋.ttf", "文鼎ＰＬ简报宋.ttf.jpg"}));
    EXPECT_TRUE(winetest::isDrawnPreview(stick + "/DejaVu Sans.ttf.jpg"));
    EXPECT_TRUE(winetest::isDrawnPreview(stick + "/sub/文鼎ＰＬ简报宋.ttf.jpg"));
    // Nothing in the working folder: no font moved there, the picture there untouched.
    auto workAfter = snapshot(work.path);
    std::erase_if(workAfter, [](const auto& entry) {
        return entry.first.starts_with("stick") || entry.first == "opened";
    });
    auto workExpected = workBefore;
    std::erase_if(workExpected, [](const auto& entry) { return entry.first.starts_with("stick"); });
    EXPECT_EQ(workAfter, workExpected);

    // The journal names the stick's folder as a full path; undo runs in another folder.
    const std::string number = batchNumber(work, "M:\\");
    ASSERT_NE(number, "");
    testsupport::makeDirectory(work / "elsewhere");
    const auto undone = runIn(work / "elsewhere", work, undoExe(), {number}, "");
    EXPECT_EQ(undone.exitStatus, 0) << undone.out << undone.err;
    EXPECT_EQ(undone.err, "");
    EXPECT_EQ(snapshot(stick), before) << undone.out;
}

// The program on a stick at M:\tools, started there: "M:" typed is the stick's root, not the
// program's folder, which the system keeps current on M:. The fonts in the root and below it
// are processed, nothing lands in the program's folder, and the journal names "M:\".
TEST(WindowsUndo, ABareDriveIsItsRootAlsoWhenTheProgramRunsFromThatDrive) {
    ASSERT_NE(undoExe(), "") << "TYPORIN_UNDO_EXE is not set";
    TempDir work;
    winetest::prepare(work);
    const std::string stick = work / "stick";
    testsupport::makeDirectory(stick);
    testsupport::makeDirectory(stick + "/tools");
    std::filesystem::copy_file(typorinExe(), stick + "/tools/typorin.exe");
    std::filesystem::copy_file(work / "badge.png", stick + "/tools/badge.png");
    copyFont(kDejaVu, stick + "/font01.ttf");
    copyFont(kGbsn, stick + "/fonts/font02.ttf");
    const auto tools = snapshot(stick + "/tools");
    const MappedDrive drive('m', stick);

    const auto run = runIn(stick + "/tools", work, stick + "/tools/typorin.exe", {}, "n\nM:\n");

    EXPECT_EQ(run.exitStatus, 0);
    EXPECT_NE(run.out.find("\n字体目录: M:\n开始处理时间 "), std::string::npos) << run.out;
    EXPECT_NE(run.out.find(nameLine("", "DejaVu Sans") +
                           nameLine("文鼎ＰＬ简报宋", "AR PL SungtiL GB")),
              std::string::npos)
        << run.out;
    EXPECT_EQ(run.err, "");
    EXPECT_EQ(testsupport::namesIn(stick),
              (std::set<std::string>{"DejaVu Sans.ttf", "DejaVu Sans.ttf.jpg", "fonts", "tools"}));
    EXPECT_EQ(testsupport::namesIn(stick + "/fonts"),
              (std::set<std::string>{"文鼎ＰＬ简报宋.ttf", "文鼎ＰＬ简报宋.ttf.jpg"}));
    EXPECT_EQ(snapshot(stick + "/tools"), tools);
    EXPECT_NE(batchNumber(work, "M:\\"), "");
}

// "\\?\Z:\...\fonts." is the folder named "fonts." beside "fonts": the batch works there, the
// journal holds that very folder, and undo from another working folder puts it back without
// touching "fonts".
TEST(WindowsUndo, ALongFormStartWithATrailingDotIsJournaledExactlyAndUndone) {
    ASSERT_NE(undoExe(), "") << "TYPORIN_UNDO_EXE is not set";
    TempDir work;
    winetest::prepare(work);
    copyFont(kDejaVu, work / "fonts./font01.ttf");
    copyFont(kDejaVu, work / "fonts/font01.ttf");
    const auto dotted = snapshot(work / "fonts.");
    const auto plain = snapshot(work / "fonts");
    const std::string typed = "\\\\?\\" + onDriveZ(work / "fonts.");

    const auto run = runIn(work.path, work, typorinExe(), {}, "n\n" + typed + "\n");

    EXPECT_NE(run.out.find("\n字体目录: " + typed + "\n"), std::string::npos) << run.out;
    EXPECT_EQ(run.err, "");
    EXPECT_EQ(testsupport::namesIn(work / "fonts."),
              (std::set<std::string>{"DejaVu Sans.ttf", "DejaVu Sans.ttf.jpg"}));
    EXPECT_EQ(snapshot(work / "fonts"), plain);

    const std::string number = batchNumber(work, typed);
    ASSERT_NE(number, "");
    testsupport::makeDirectory(work / "elsewhere");
    const auto undone = runIn(work / "elsewhere", work, undoExe(), {number}, "");
    EXPECT_EQ(undone.exitStatus, 0) << undone.out << undone.err;
    EXPECT_EQ(snapshot(work / "fonts."), dotted) << undone.out;
    EXPECT_EQ(snapshot(work / "fonts"), plain) << undone.out;
}

// Two folders dropped on the program, one named with blanks and Chinese: each processed in
// order after the web page, as if typed, then the dialogue as ever. Options and words that are
// no folders change nothing at start.
TEST(WindowsProgram, FoldersDroppedOnTheProgramAreProcessedFirst) {
    TempDir work;
    winetest::prepare(work);
    copyFont(kDejaVu, work / "first/font01.ttf");
    copyFont(kGbsn, work / "我的 字体/font02.ttf");
    const std::string first = onDriveZ(work / "first");
    const std::string second = onDriveZ(work / "我的 字体");

    const auto run = runIn(work.path, work, typorinExe(), {first, second}, "n\n");

    EXPECT_EQ(run.exitStatus, 0);
    EXPECT_EQ(winetest::maskTimeStamps(run.out),
              testsupport::expectedStartUp(
                  "<time>", "\n字体目录: " + first + "\n开始处理时间 <time>\n" +
                                nameLine("", "DejaVu Sans") + "结束处理时间 <time>\n\n" +
                                "\n字体目录: " + second + "\n开始处理时间 <time>\n" +
                                nameLine("文鼎ＰＬ简报宋", "AR PL SungtiL GB") +
                                "结束处理时间 <time>\n\n") +
                  kPrompt + "错误: EOF\n");
    EXPECT_EQ(run.err, "");
    EXPECT_TRUE(winetest::isDrawnPreview(work / "first/DejaVu Sans.ttf.jpg"));
    EXPECT_TRUE(winetest::isDrawnPreview(work / "我的 字体/文鼎ＰＬ简报宋.ttf.jpg"));

    // With an option among them, the folder is left alone, as before.
    copyFont(kDejaVu, work / "third/font01.ttf");
    const auto optioned =
        runIn(work.path, work, typorinExe(), {"-size", "30", onDriveZ(work / "third")}, "n\n");
    const auto bare = runIn(work.path, work, typorinExe(), {}, "n\n");
    EXPECT_EQ(winetest::maskTimeStamps(optioned.out), winetest::maskTimeStamps(bare.out));
    EXPECT_EQ(winetest::maskTimeStamps(optioned.out),
              testsupport::expectedStartUp("<time>", "") + kPrompt + "错误: EOF\n");
    EXPECT_EQ(testsupport::namesIn(work / "third"), std::set<std::string>{"font01.ttf"});
}

// The folder Windows loads installed fonts from, however it is spelt, is refused with one line;
// the prompt returns.
TEST(WindowsProgram, TheInstalledFontsFolderIsRefused) {
    TempDir work;
    winetest::prepare(work);
    const auto run = runIn(work.path, work, typorinExe(), {},
                           "n\nC:\\windows\\Fonts\nc:/WINDOWS/fonts/.\n");
    const std::string refused = "这是 Windows 存放已安装字体的目录，改名会使这些字体无法使用，请重新输入: ";
    EXPECT_EQ(winetest::maskTimeStamps(run.out),
              testsupport::expectedStartUp("<time>", "") + kPrompt + refused +
                  "C:\\windows\\Fonts\n" + kPrompt + refused + "c:/WINDOWS/fonts/.\n" + kPrompt +
                  "错误: EOF\n");
}

// A program started from a shortcut or by a drop works in another folder: the badge beside the
// program is taken, and the previews equal those made with it in the working folder.
TEST(WindowsProgram, TheBadgeBesideTheProgramIsTakenWhereTheWorkingFolderHasNone) {
    TempDir work;
    winetest::prepare(work);
    testsupport::makeDirectory(work / "program");
    std::filesystem::copy_file(typorinExe(), work / "program/typorin.exe");
    std::filesystem::rename(work / "badge.png", work / "program/badge.png");
    copyFont(kDejaVu, work / "beside/font01.ttf");
    copyFont(kDejaVu, work / "here/font01.ttf");
    testsupport::makeDirectory(work / "run");

    const auto beside = runIn(work / "run", work, work / "program/typorin.exe", {},
                              "n\n" + onDriveZ(work / "beside") + "\n");
    EXPECT_EQ(beside.out.find("badge.png"), std::string::npos) << beside.out;
    EXPECT_EQ(testsupport::namesIn(work / "run"), std::set<std::string>{});

    std::filesystem::copy_file(work / "program/badge.png", work / "run/badge.png");
    const auto here = runIn(work / "run", work, typorinExe(), {},
                            "n\n" + onDriveZ(work / "here") + "\n");
    ASSERT_TRUE(winetest::isDrawnPreview(work / "here/DejaVu Sans.ttf.jpg"));
    EXPECT_EQ(testsupport::readFile(work / "beside/DejaVu Sans.ttf.jpg"),
              testsupport::readFile(work / "here/DejaVu Sans.ttf.jpg"));
}

}  // namespace
