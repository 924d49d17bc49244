// typorin.exe and typorin-undo.exe under Wine: the journal lands in the prefix's
// %LOCALAPPDATA%, and undo puts a tree of real fonts back name for name and byte for byte.
#include <gtest/gtest.h>

#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <map>
#include <set>
#include <sstream>
#include <string>

#include "journal/journal_format.h"
#include "tests/support/run_program.h"
#include "tests/support/temp_dir.h"
#include "tests/support/wine.h"
#include "tests/wine/wine_fixture.h"

namespace {

using testsupport::onDriveZ;
using testsupport::TempDir;

const std::string kDejaVu = "/usr/share/fonts/truetype/dejavu/";

testsupport::Wine wineWith(const std::string& exe) {
    testsupport::Wine wine = testsupport::wineFromEnvironment();
    wine.exe = exe;
    return wine;
}

testsupport::ProgramRun runUnderWine(const TempDir& work, const std::string& exe,
                                     const std::vector<std::string>& args,
                                     const std::string& input = "") {
    const testsupport::Wine wine = wineWith(exe);
    return testsupport::runProgram(testsupport::wineCommand(wine, wine.prefix, args), input,
                                   winetest::environment(work), work.path, 300);
}

std::string undoExe() {
    const char* exe = std::getenv("TYPORIN_UNDO_EXE");
    return exe != nullptr ? exe : "";
}

// The prefix's %LOCALAPPDATA% as a Linux path, as Windows programs there are told it.
std::string localAppData(const TempDir& work) {
    const auto run = runUnderWine(work, "cmd", {"/c", "echo %LOCALAPPDATA%"});
    std::string windows = run.out.substr(0, run.out.find_first_of("\r\n"));
    EXPECT_TRUE(windows.starts_with("C:\\")) << run.out;
    std::string linux = testsupport::wineFromEnvironment().prefix + "/drive_c/" + windows.substr(3);
    for (char& c : linux) {
        if (c == '\\') c = '/';
    }
    return linux;
}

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

TEST(WindowsUndo, TheUndoProgramNeedsNoDllThatTyporinDoesNotImport) {
    ASSERT_NE(undoExe(), "") << "TYPORIN_UNDO_EXE is not set";
    const auto typorin = testsupport::importedDlls(testsupport::wineFromEnvironment().exe);
    const auto undo = testsupport::importedDlls(undoExe());
    ASSERT_TRUE(undo.contains("KERNEL32.DLL")) << "no import table read";
    for (const auto& dll : undo)
        EXPECT_TRUE(typorin.contains(dll)) << dll << " is imported";
}

TEST(WindowsUndo, TheJournalIsInLocalAppDataAndUndoPutsTheTreeBack) {
    ASSERT_NE(undoExe(), "") << "TYPORIN_UNDO_EXE is not set";
    TempDir work;
    winetest::prepare(work);
    const std::string fonts = work / "fonts";
    const std::map<std::string, std::string> placed{
        {"latin/font01.ttf", kDejaVu + "DejaVuSans.ttf"},
        {"latin/font02.ttf", kDejaVu + "DejaVuSans-Bold.ttf"},           // the same family
        {"latin/DejaVu Sans Mono.ttf", kDejaVu + "DejaVuSansMono.ttf"},  // named well already
        {"中文/宋体 副本.TTF", "/usr/share/fonts/truetype/arphic-gbsn00lp/gbsn00lp.ttf"},
        {"broken.ttf", ""},
    };
    for (const auto& [as, source] : placed) {
        std::filesystem::create_directories(std::filesystem::path(fonts + "/" + as).parent_path());
        testsupport::writeFile(fonts + "/" + as,
                               source.empty() ? "no font at all" : testsupport::readFile(source));
    }
    const auto before = snapshot(fonts);
    const std::string typed = onDriveZ(fonts);

    const auto batch =
        runUnderWine(work, testsupport::wineFromEnvironment().exe, {}, "n\n" + typed + "\n");
    ASSERT_EQ(batch.exitStatus, 0) << batch.err;
    ASSERT_TRUE(testsupport::pathExists(fonts + "/中文/文鼎ＰＬ简报宋.ttf")) << batch.out;

    // The journal of this batch, in the prefix's %LOCALAPPDATA%\Typorin\journal.
    std::string needle = "\t";  // the folder as its start record holds it
    needle += journal::escapeField(typed);
    needle += '\t';
    const std::string journals = localAppData(work) + "/Typorin/journal";
    int ours = 0;
    for (const auto& entry : std::filesystem::directory_iterator(journals)) {
        if (testsupport::readFile(testsupport::utf8Of(entry.path())).find(needle) !=
            std::string::npos)
            ++ours;
    }
    EXPECT_EQ(ours, 1) << journals;

    // Other suites' batches share the prefix: find this one's number in the list.
    const auto list = runUnderWine(work, undoExe(), {});
    ASSERT_EQ(list.exitStatus, 0) << list.err;
    const std::string number = winetest::batchNumberIn(list.out, typed);
    ASSERT_NE(number, "") << list.out;

    const auto undone = runUnderWine(work, undoExe(), {number});
    EXPECT_EQ(undone.exitStatus, 0) << undone.out << undone.err;
    EXPECT_EQ(undone.err, "");
    EXPECT_NE(undone.out.find("完成：恢复 2 个字体的原名，删除 3 个预览图，0 项保持原样。"),
              std::string::npos)
        << undone.out;
    EXPECT_EQ(snapshot(fonts), before) << undone.out;

    const auto again = runUnderWine(work, undoExe(), {number});
    EXPECT_EQ(again.exitStatus, 0);
    EXPECT_NE(again.out.find("撤销过，这次不做任何改动。"), std::string::npos) << again.out;
}

// The number of the batch over `typed` in the list (other suites' batches share the prefix).
std::string batchNumberOf(const TempDir& work, const std::string& typed) {
    const auto list = runUnderWine(work, undoExe(), {});
    EXPECT_EQ(list.exitStatus, 0) << list.err;
    const std::string number = winetest::batchNumberIn(list.out, typed);
    EXPECT_NE(number, "") << list.out;
    return number.empty() ? "0" : number;
}

// A stick that was M: comes back as N:. Without the folder named, undo finds no M: and changes
// nothing; with N:\fonts named, it puts the tree back.
TEST(WindowsUndo, ADriveLetterThatChangedIsRefusedUntilTheFolderIsNamed) {
    ASSERT_NE(undoExe(), "") << "TYPORIN_UNDO_EXE is not set";
    TempDir work;
    winetest::prepare(work);
    const std::string stick = work / "stick", fonts = stick + "/fonts";
    std::filesystem::create_directories(fonts);
    testsupport::writeFile(fonts + "/SANS.TTF", testsupport::readFile(kDejaVu + "DejaVuSans.ttf"));
    testsupport::writeFile(fonts + "/MONO.TTF",
                           testsupport::readFile(kDejaVu + "DejaVuSansMono.ttf"));
    const auto before = snapshot(fonts);
    const std::string devices = testsupport::wineFromEnvironment().prefix + "/dosdevices/";
    std::filesystem::remove(devices + "m:");
    std::filesystem::remove(devices + "n:");
    std::filesystem::create_directory_symlink(stick, devices + "m:");
    struct Unmap {
        std::string devices;
        ~Unmap() {
            std::filesystem::remove(devices + "m:");
            std::filesystem::remove(devices + "n:");
        }
    } unmap{devices};

    const auto batch =
        runUnderWine(work, testsupport::wineFromEnvironment().exe, {}, "n\nM:\\fonts\n");
    ASSERT_EQ(batch.exitStatus, 0) << batch.err;
    ASSERT_TRUE(testsupport::pathExists(fonts + "/DejaVu Sans.ttf")) << batch.out;
    const std::string number = batchNumberOf(work, "M:\\fonts");

    std::filesystem::remove(devices + "m:");
    std::filesystem::create_directory_symlink(stick, devices + "n:");
    const auto refused = runUnderWine(work, undoExe(), {number});
    EXPECT_EQ(refused.exitStatus, 2) << refused.out << refused.err;
    EXPECT_NE(refused.err.find("批次的目录 M:\\fonts 不存在，U 盘或网络驱动器是否已连接？"),
              std::string::npos)
        << refused.err;
    EXPECT_NE(runUnderWine(work, undoExe(), {}).out.find("  M:\\fonts  改名 2 个字体，预览图 2 个，未撤销"),
              std::string::npos);

    const auto undone = runUnderWine(work, undoExe(), {number, "N:\\fonts"});
    EXPECT_EQ(undone.exitStatus, 0) << undone.out << undone.err;
    EXPECT_NE(undone.out.find("已恢复原名 N:\\fonts\\DejaVu Sans.ttf → N:\\fonts\\SANS.TTF"),
              std::string::npos)
        << undone.out;
    EXPECT_EQ(snapshot(fonts), before) << undone.out;
}

// Started by another program (here from Linux, its streams piped: it shares no console window
// of its own), the program lists and ends as it always did, whatever is typed. (Wine here opens a
// console of its own for "start" without a window or terminal to show it, so the asking path is
// driven through its seam by the Linux tests.)
TEST(WindowsUndo, ListsAndEndsWhenItHasNoConsoleOfItsOwn) {
    ASSERT_NE(undoExe(), "") << "TYPORIN_UNDO_EXE is not set";
    TempDir work;
    winetest::prepare(work);
    const auto piped = runUnderWine(work, undoExe(), {}, "1\n\n");
    EXPECT_EQ(piped.exitStatus, 0) << piped.err;
    EXPECT_EQ(piped.out.find("请输入"), std::string::npos) << piped.out;
    EXPECT_EQ(piped.out.find("按回车键关闭窗口"), std::string::npos) << piped.out;
    EXPECT_EQ(piped.out.find("批次 1："), std::string::npos) << "nothing was undone: " << piped.out;
}

}  // namespace
