#include <gtest/gtest.h>

#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>

#include <span>
#include <string>
#include <vector>

#include "platform/process.h"
#include "platform/windows/cmd_line.h"

namespace {

platform::ProcessResult run(const std::string& program, std::vector<std::string> args = {}) {
    return platform::runCollectingOutput(program, args);
}

TEST(RunCollectingOutput, CollectsStandardOutputOnly) {
    auto result = run("cmd", {"/c", "echo out& echo err 1>&2& echo done"});
    EXPECT_FALSE(result.failure) << result.failure->text;
    EXPECT_EQ(result.output, "out\r\ndone\r\n");  // standard error is the null device
}

TEST(RunCollectingOutput, ANonZeroStatusIsOneLineOfText) {
    auto result = run("cmd", {"/c", "exit 3"});
    ASSERT_TRUE(result.failure);
    EXPECT_EQ(result.failure->text, "exit status 3");
    EXPECT_EQ(result.failure->code, 3);
}

TEST(RunCollectingOutput, AProgramNotOnThePathCannotStart) {
    auto result = run("typorin-no-such-program");
    ASSERT_TRUE(result.failure);
    EXPECT_EQ(result.failure->text,
              "exec: \"typorin-no-such-program\": executable file not found in %PATH%");
    EXPECT_EQ(result.output, "");
}

// cmd by its full path in the system folder, never a cmd.exe from the working folder or PATH;
// no AutoRun command first (/d), no delayed expansion of "!" (/v:off); an empty title first,
// since "start" takes its first quoted argument for the window's title.
TEST(OpenUrlCommand, RunsTheSystemFoldersCmdWithoutAutoRunOrDelayedExpansion) {
    const std::vector<std::string> command =
        platform::cmdStartCommand("C:\\Windows\\system32", "https://example.org/a?b=c!d!");
    EXPECT_EQ(command, (std::vector<std::string>{"C:\\Windows\\system32\\cmd.exe", "/d", "/v:off",
                                                 "/c", "start", "\"\"",
                                                 "\"https://example.org/a?b=c!d!\""}));
    EXPECT_EQ(platform::processCommandLine(command.front(),
                                           std::span<const std::string>(command).subspan(1)),
              "C:\\Windows\\system32\\cmd.exe /d /v:off /c start \"\" \"https://example.org/a?b=c!d!\"");
    // A system folder with a blank in it is quoted as the program's name.
    EXPECT_EQ(platform::cmdStartCommand("D:\\My Windows\\System32\\", "x").front(),
              "D:\\My Windows\\System32\\cmd.exe");
    EXPECT_EQ(platform::processCommandLine("D:\\My Windows\\System32\\cmd.exe", {}),
              "\"D:\\My Windows\\System32\\cmd.exe\"");
    // Without a system folder nothing is started, and the failure is one line.
    EXPECT_EQ(platform::cmdStartCommand("", "x").front(), "");
    EXPECT_TRUE(platform::runCollectingOutput("", {}).failure);

    // The running system's: its own folder's cmd.exe.
    wchar_t folder[MAX_PATH];
    const UINT length = GetSystemDirectoryW(folder, MAX_PATH);
    ASSERT_GT(length, 0u);
    const std::vector<std::string> running = platform::openUrlCommand("https://example.org/");
    std::string expected;
    for (UINT i = 0; i < length; ++i)
        expected += static_cast<char>(folder[i]);  // ASCII under Wine and on every Windows
    EXPECT_EQ(running.front(), expected + "\\cmd.exe");
    EXPECT_EQ(running.size(), 7u);
}

// Arguments of other programs are quoted as the C runtime reads them back.
TEST(ProcessCommandLine, QuotesWhatTheCRuntimeWouldSplitOrUnescape) {
    const std::vector<std::string> args = {"plain", "two words", "", "say \"hi\"",
                                           "C:\\my dir\\", "a\\\\b"};
    EXPECT_EQ(platform::processCommandLine("prog", args),
              "prog plain \"two words\" \"\" \"say \\\"hi\\\"\" \"C:\\my dir\\\\\" a\\\\b");
}

// What cmd would read as its own (command separators, redirections, its escape character,
// blanks) is quoted; each "%", which cmd expands even between quotes, stands between quoted
// runs, so that no variable name lies between two of them; a quote and a control character,
// which have no written form, go percent-escaped.
TEST(CmdStartAddress, WritesTheAddressSoThatCmdTakesItAsItIs) {
    struct Case {
        std::string url;
        std::string written;
    };
    const std::vector<Case> cases = {
        {"https://example.org/", "\"https://example.org/\""},
        {"https://example.org/a?x=1&y=2", "\"https://example.org/a?x=1&y=2\""},
        {"https://e.org/a|b<c>d^e(f)g!h", "\"https://e.org/a|b<c>d^e(f)g!h\""},
        {"https://e.org/a b", "\"https://e.org/a b\""},
        {"https://e.org/%PATH%", "\"https://e.org/\"%\"PATH\"%"},
        {"https://e.org/a%20b%", "\"https://e.org/a\"%\"20b\"%"},
        {"%%x", "%\"\"%\"x\""},
        {"https://e.org/\"q\"", "\"https://e.org/\"%\"22q\"%\"22\""},
        {"https://e.org/\r\nx", "\"https://e.org/\"%\"0D\"%\"0Ax\""},
        {"https://例子.中国/页", "\"https://例子.中国/页\""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(platform::cmdStartAddress(c.url), c.written) << c.url;
}

TEST(IsCommandInterpreter, KnowsCmdByNameInAnyCase) {
    for (const char* name : {"cmd", "CMD", "cmd.exe", "Cmd.Exe", "C:\\Windows\\System32\\cmd.exe"})
        EXPECT_TRUE(platform::isCommandInterpreter(name)) << name;
    for (const char* name : {"cmdx", "xcmd.exe", "cmd.com", "powershell", ""})
        EXPECT_FALSE(platform::isCommandInterpreter(name)) << name;
}

}  // namespace
