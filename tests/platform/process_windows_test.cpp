#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/process.h"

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

TEST(OpenUrlCommand, HandsTheAddressToCmdStart) {
    EXPECT_EQ(platform::openUrlCommand("https://example.org/a?b=c"),
              (std::vector<std::string>{"cmd", "/c", "start", "https://example.org/a?b=c"}));
}

}  // namespace
