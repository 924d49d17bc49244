#include <gtest/gtest.h>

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

TEST(OpenUrlCommand, HandsTheAddressToCmdStartAfterAnEmptyTitle) {
    EXPECT_EQ(platform::openUrlCommand("https://example.org/a?b=c"),
              (std::vector<std::string>{"cmd", "/c", "start", "\"\"",
                                        "\"https://example.org/a?b=c\""}));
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
