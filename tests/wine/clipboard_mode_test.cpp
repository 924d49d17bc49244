// typorin.exe under Wine watching the clipboard. Wine shares the X11 CLIPBOARD selection with
// Windows programs: a text that xclip owns on a private X server is what the program's Win32
// clipboard reader gets through CF_UNICODETEXT.
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <set>
#include <string>
#include <thread>

#include "tests/support/run_program.h"
#include "tests/support/temp_dir.h"
#include "tests/support/transcript.h"
#include "tests/support/wine.h"
#include "tests/support/x_server.h"
#include "tests/wine/wine_fixture.h"

namespace {

using testsupport::ClipboardOwner;
using testsupport::onDriveZ;
using testsupport::RunningProgram;
using testsupport::TempDir;
using testsupport::XServer;

std::size_t count(const std::string& text, const std::string& piece) {
    std::size_t found = 0;
    for (std::size_t at = text.find(piece); at != std::string::npos;
         at = text.find(piece, at + piece.size()))
        ++found;
    return found;
}

// One X server for the suite, in a Wine prefix of the suite's own: Wine's clipboard bridge runs
// in the prefix's desktop process, which keeps the display it was started with for as long as
// the prefix's server lives.
class WineClipboard : public testing::Test {
  protected:
    static void SetUpTestSuite() {
        server = std::make_unique<XServer>();
        stopWineServer();  // one left from an earlier run would know another display
    }
    static void TearDownTestSuite() {
        stopWineServer();
        server.reset();
    }

    static std::string prefix() { return testsupport::wineFromEnvironment().prefix + "-x11"; }

    static void stopWineServer() {
        const char* home = std::getenv("HOME");
        testsupport::runProgram({"/usr/bin/wineserver", "-k"}, "",
                                {"WINEPREFIX=" + prefix(), "PATH=/usr/bin:/bin",
                                 std::string("HOME=") + (home != nullptr ? home : "/root")},
                                "/", 60);
    }

    static inline std::unique_ptr<XServer> server;
};

// The whole program in clipboard mode: nothing while the clipboard is empty, then a plain path
// and a Chinese path copied with xclip, each folder processed once.
TEST_F(WineClipboard, FoldersCopiedWithXclipAreRenamedAndPreviewed) {
    TempDir work;
    winetest::prepare(work);
    testsupport::makeDirectory(work / "fonts");
    testsupport::makeDirectory(work / "字体目录");
    testsupport::writeFile(
        work / "fonts/font01.ttf",
        testsupport::readFile("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf"));
    testsupport::writeFile(
        work / "字体目录/font02.ttf",
        testsupport::readFile("/usr/share/fonts/truetype/arphic-gbsn00lp/gbsn00lp.ttf"));
    const testsupport::Wine wine = testsupport::wineFromEnvironment();
    RunningProgram program(testsupport::wineCommand(wine, prefix()), "y\n",
                           winetest::environment(work, server->name()), work.path);

    const std::string startUp = testsupport::expectedStartUp("<time>", "");
    // Wine's first start in a fresh prefix sets the prefix up, which takes a while.
    ASSERT_TRUE(program.waitForOutput(
        [&](const std::string& out) { return winetest::maskTimeStamps(out) == startUp; }, 300))
        << program.out();
    // An empty clipboard is no text: no dot, nothing new.
    std::this_thread::sleep_for(std::chrono::seconds(3));
    EXPECT_EQ(winetest::maskTimeStamps(program.out()), startUp);

    const std::string plain = onDriveZ(work / "fonts");
    {
        ClipboardOwner owner(*server, plain);
        ASSERT_TRUE(program.waitForOutput(
            [](const std::string& out) { return count(out, "结束处理时间") == 1; }, 120))
            << program.out();
    }
    const std::string chinese = onDriveZ(work / "字体目录");
    {
        ClipboardOwner owner(*server, chinese);
        ASSERT_TRUE(program.waitForOutput(
            [](const std::string& out) { return count(out, "结束处理时间") == 2; }, 120))
            << program.out();
    }
    const testsupport::ProgramRun run = program.stop();

    EXPECT_EQ(count(run.out, "-->>剪切板得到新内容\n"), 2u) << run.out;
    EXPECT_NE(run.out.find("\n字体目录: " + plain + "\n"), std::string::npos) << run.out;
    EXPECT_NE(run.out.find("\n字体目录: " + chinese + "\n"), std::string::npos) << run.out;
    EXPECT_EQ(run.err, "");
    EXPECT_EQ(testsupport::namesIn(work / "fonts"),
              (std::set<std::string>{"DejaVu Sans.ttf", "DejaVu Sans.ttf.jpg"}));
    EXPECT_EQ(testsupport::namesIn(work / "字体目录"),
              (std::set<std::string>{"文鼎ＰＬ简报宋.ttf", "文鼎ＰＬ简报宋.ttf.jpg"}));
    EXPECT_TRUE(winetest::isDrawnPreview(work / "fonts/DejaVu Sans.ttf.jpg"));
    EXPECT_TRUE(winetest::isDrawnPreview(work / "字体目录/文鼎ＰＬ简报宋.ttf.jpg"));
}

// The text arrives whole and exactly: a Chinese text with a character beyond the BMP and a
// blank at its end, naming no folder, comes back in the program's answer. (A line break would
// come back as "\r\n": Wine's bridge turns X11 line ends into Windows ones.)
TEST_F(WineClipboard, ACopiedTextIsTakenWholeAndExactly) {
    TempDir work;
    winetest::prepare(work);
    const testsupport::Wine wine = testsupport::wineFromEnvironment();
    const std::string text = "Z:\\没有这个\\字体目录\xF0\x9F\x98\x80 ";
    ClipboardOwner owner(*server, text);
    RunningProgram program(testsupport::wineCommand(wine, prefix()), "y\n",
                           winetest::environment(work, server->name()), work.path);
    ASSERT_TRUE(program.waitForOutput(
        [](const std::string& out) { return out.find("..") != std::string::npos; }, 300))
        << program.out();
    const testsupport::ProgramRun run = program.stop();
    EXPECT_NE(
        run.out.find(".\n-->>剪切板得到新内容\n目录无效或者不存在，请重新输入: " + text + "\n.."),
        std::string::npos)
        << run.out;
}

// The answer comes from PowerShell ("-Encoding utf8" writes a byte-order mark first): it is
// still "y". The folder is copied with a blank at its end, as a path often is: the same batch
// as without it, its names reached as they are listed ("abc.").
TEST_F(WineClipboard, AnAnswerAfterAByteOrderMarkAndAFolderCopiedWithATrailingBlank) {
    TempDir work;
    winetest::prepare(work);
    testsupport::makeDirectory(work / "fonts");
    testsupport::makeDirectory(work / "fonts/abc.");
    testsupport::writeFile(
        work / "fonts/abc./font01.ttf",
        testsupport::readFile("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf"));
    const std::string copied = onDriveZ(work / "fonts") + " ";
    ClipboardOwner owner(*server, copied);
    const testsupport::Wine wine = testsupport::wineFromEnvironment();
    RunningProgram program(testsupport::wineCommand(wine, prefix()), "\xEF\xBB\xBFy\n",
                           winetest::environment(work, server->name()), work.path);
    ASSERT_TRUE(program.waitForOutput(
        [](const std::string& out) { return count(out, "结束处理时间") == 1; }, 300))
        << program.out();
    const testsupport::ProgramRun run = program.stop();

    EXPECT_NE(run.out.find("\n字体目录: " + copied + "\n"), std::string::npos) << run.out;
    EXPECT_NE(run.out.find(winetest::nameLine("", "DejaVu Sans")), std::string::npos) << run.out;
    EXPECT_EQ(run.err, "");
    EXPECT_EQ(testsupport::namesIn(work / "fonts/abc."),
              (std::set<std::string>{"DejaVu Sans.ttf", "DejaVu Sans.ttf.jpg"}));
}

}  // namespace
