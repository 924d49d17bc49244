#include "app/dialogue.h"

#include <gtest/gtest.h>

#include <deque>
#include <set>
#include <string>
#include <vector>

#include "tests/support/transcript.h"

namespace {

using testsupport::expectedStartUp;
using testsupport::kPrompt;

constexpr const char* kStamp = "2021-12-21 09:05:03";

// A console, clipboard and file system in memory. Every effect lands in one transcript so
// that the order of lines, batches and pauses can be checked at once.
struct FakeWorld {
    std::string transcript;
    std::string stdinBytes;
    std::size_t stdinPosition = 0;
    std::optional<std::string> stdinFailure;
    std::deque<clipboard::Result> clipboardTexts;
    std::set<std::string> directories;
    std::set<std::string> installedFonts;

    app::ConsoleInput console{[this]() -> std::expected<std::optional<std::uint8_t>, std::string> {
                                  if (stdinPosition == stdinBytes.size()) {
                                      if (stdinFailure) return std::unexpected(*stdinFailure);
                                      return std::nullopt;
                                  }
                                  return static_cast<std::uint8_t>(stdinBytes[stdinPosition++]);
                              },
                              {}};

    app::DialogueIo io{
        .write = [this](std::string_view text) { transcript += text; },
        .input = &console,
        .readClipboard =
            [this] {
                if (clipboardTexts.empty()) return clipboard::Result{"", platform::Error{}};
                clipboard::Result next = clipboardTexts.front();
                clipboardTexts.pop_front();
                return next;
            },
        .timeStamp = [] { return std::string(kStamp); },
        .pause = [this] { transcript += "[pause]"; },
        .isDir = [this](const std::string& path) { return directories.contains(path); },
        .processDirectory =
            [this](const std::string& path) { transcript += "[batch " + path + "]\n"; },
        .openWebPage = [this] { transcript += "[web page]\n"; },
        .isInstalledFontsFolder =
            [this](const std::string& path) { return installedFonts.contains(path); },
        .droppedFolders = {},
    };

    explicit FakeWorld(std::string input) : stdinBytes(std::move(input)) {
        app::OLDClipboardText.clear();
    }
    FakeWorld(const FakeWorld&) = delete;
};

std::string batchLines(const std::string& dir) {
    return "\n字体目录: " + dir + "\n开始处理时间 " + kStamp + "\n[batch " + dir +
           "]\n结束处理时间 " + kStamp + "\n\n";
}

std::string invalidLine(const std::string& path) {
    return "目录无效或者不存在，请重新输入: " + path + "\n";
}

TEST(StartUp, PrintsBannerOpensPageBetweenLines7And8AndAsks) {
    FakeWorld world("n\n");
    app::startUp(world.io);
    EXPECT_EQ(world.transcript, expectedStartUp(kStamp, "[web page]\n"));
}

TEST(StartUp, OnlyExactAnswersSelectClipboardMode) {
    struct Answer {
        std::string input;
        app::InputMode mode;
    };
    using enum app::InputMode;
    for (const Answer& a : std::initializer_list<Answer>{{"yes\n", Clipboard},
                                                         {"  yes \t\n", Clipboard},
                                                         {"y\n", Clipboard},
                                                         {"Y\n", Clipboard},
                                                         {"YES\n", Clipboard},
                                                         {"yes please\n", Clipboard},
                                                         {"Yes\n", Typed},
                                                         {"yES\n", Typed},
                                                         {"ok\n", Typed},
                                                         {"\n", Typed},
                                                         {"", Typed},
                                                         {"n\n", Typed}}) {
        FakeWorld world(a.input);
        EXPECT_EQ(app::startUp(world.io), a.mode) << a.input;
        // Whatever went wrong with the answer, nothing is said about it.
        EXPECT_EQ(world.transcript, expectedStartUp(kStamp, "[web page]\n")) << a.input;
    }
}

TEST(TypedMode, WholeSessionUntilInputEnds) {
    FakeWorld world(
        "no thanks\n"    // typed mode; "hanks" is left for the first prompt
        "  /fonts \t\n"  // blanks around a directory
        "/missing\n"     // no directory
        "\n"             // empty line
        "/fonts more\n"  // two words: the first is still processed
        " \n");          // a line of blanks, then the end of the input
    world.directories = {"/fonts"};
    int status = app::runDialogue(world.io);

    EXPECT_EQ(status, 0);
    EXPECT_EQ(world.transcript,
              expectedStartUp(kStamp, "[web page]\n") + kPrompt + invalidLine("hanks") + kPrompt +
                  batchLines("/fonts") + kPrompt + invalidLine("/missing") + kPrompt +
                  "错误: unexpected newline\n" + kPrompt + "错误: expected newline\n" +
                  batchLines("/fonts") + kPrompt +
                  invalidLine("ore") +  // the rest of the line, less the lost "m"
                  kPrompt + "错误: unexpected newline\n" + kPrompt + "错误: EOF\n");
}

TEST(TypedMode, BrokenInputEndsWithFailureStatusAfterTheTurn) {
    FakeWorld world("n\n/fonts");  // the input breaks right after this word
    world.directories = {"/fonts"};
    world.stdinFailure = "read standard input: input/output error";
    int status = app::runDialogue(world.io);

    EXPECT_EQ(status, 1);
    EXPECT_EQ(world.transcript, expectedStartUp(kStamp, "[web page]\n") + kPrompt +
                                    "错误: read standard input: input/output error\n" +
                                    batchLines("/fonts"));
}

TEST(ClipboardMode, NewTextsArePathsOncePerPollWithPauseAfterTheRead) {
    FakeWorld world("yes\n");
    world.directories = {"/fonts"};
    ASSERT_EQ(app::startUp(world.io), app::InputMode::Clipboard);
    world.transcript.clear();
    const std::size_t stdinUsed = world.stdinPosition;

    world.clipboardTexts = {
        {"/fonts", {}},                          // new: processed after the pause
        {"/fonts", {}},                          // same text: a dot only
        {"", platform::Error{"no text", 1168}},  // a picture: nothing at all
        {"/fonts", {}},                          // still not new
        {" ", {}},                               // new, but one blank is skipped
        {"/fonts\n", {}},                        // new, and no directory
        {"/fonts\n", {}},                        // reported once only
        {"/fonts", {}},                          // new again after other texts
    };
    for (int turn = 0; turn < 8; ++turn) {
        EXPECT_EQ(app::mainLoopTurn(app::InputMode::Clipboard, world.io), std::nullopt);
    }

    const std::string newText = ".\n-->>剪切板得到新内容\n";
    EXPECT_EQ(world.transcript, newText + "[pause]" + batchLines("/fonts") + ".[pause]" +
                                    "[pause]" + ".[pause]" + newText + "[pause]" + newText +
                                    "[pause]" + invalidLine("/fonts\n") + ".[pause]" + newText +
                                    "[pause]" + batchLines("/fonts"));
    EXPECT_EQ(app::OLDClipboardText, "/fonts");
    EXPECT_EQ(world.stdinPosition, stdinUsed);  // standard input is never read again
}

// Folders dropped on the program: each processed at start as if typed, between the web page and
// the mode question; the dialogue then goes on as ever.
TEST(DroppedFolders, AreProcessedInOrderBeforeTheModeQuestion) {
    FakeWorld world("n\n/fonts\n");
    world.directories = {"/fonts", "D:\\My Fonts\\中文 字体", "/b"};
    world.io.droppedFolders = {"D:\\My Fonts\\中文 字体", "/b"};
    EXPECT_EQ(app::runDialogue(world.io), 0);
    EXPECT_EQ(world.transcript,
              expectedStartUp(kStamp, "[web page]\n" + batchLines("D:\\My Fonts\\中文 字体") +
                                          batchLines("/b")) +
                  kPrompt + batchLines("/fonts") + kPrompt + "错误: EOF\n");
}

TEST(DroppedFolders, AreTheArgumentsOnlyWhenEachIsAFolder) {
    const std::set<std::string> folders = {"D:\\x", "D:\\My Fonts\\中文 字体", "-size", "30"};
    const auto isDir = [&](const std::string& path) { return folders.contains(path); };
    struct Case {
        std::vector<std::string> arguments;
        std::vector<std::string> dropped;
    };
    const std::vector<Case> cases = {
        {{"D:\\x", "D:\\My Fonts\\中文 字体"}, {"D:\\x", "D:\\My Fonts\\中文 字体"}},
        {{"D:\\x"}, {"D:\\x"}},
        {{}, {}},
        // Options keep their meaning, even where a folder has an option's name.
        {{"-size", "30", "D:\\x"}, {}},
        {{"x", "-size", "30"}, {}},
        {{"D:\\x", "nowhere"}, {}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(app::droppedFolders(c.arguments, isDir), c.dropped) << c.arguments.size();
}

// The folders Windows loads installed fonts from: refused with one line, then the prompt; a
// folder beside them is processed.
TEST(InstalledFontsFolders, AreRefusedWithOneLine) {
    FakeWorld world("n\nC:\\Windows\\Fonts\nC:\\Windows\\Fonts2\n");
    world.directories = {"C:\\Windows\\Fonts", "C:\\Windows\\Fonts2"};
    world.installedFonts = {"C:\\Windows\\Fonts"};
    EXPECT_EQ(app::runDialogue(world.io), 0);
    EXPECT_EQ(world.transcript,
              expectedStartUp(kStamp, "[web page]\n") + kPrompt +
                  "这是 Windows 存放已安装字体的目录，改名会使这些字体无法使用，请重新输入: "
                  "C:\\Windows\\Fonts\n" +
                  kPrompt + batchLines("C:\\Windows\\Fonts2") + kPrompt + "错误: EOF\n");
}

}  // namespace
