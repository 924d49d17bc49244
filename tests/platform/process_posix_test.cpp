/*
 * Runs small shell scripts, written to a temporary folder, through platform::runCollectingOutput
 * and checks the output and failure it reports. The cases cover argument passing, the search along
 * PATH, exit statuses, signals and a child that outlives its parent. The last test only looks at
 * the command built for opening an address and starts nothing.
 */
#include "platform/process.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <cstdlib>

#include "tests/support/temp_dir.h"

namespace {

using testsupport::TempDir;

std::string script(const TempDir& dir, const std::string& name, const std::string& body) {
    std::string path = dir / name;
    testsupport::writeFile(path, "#!/bin/sh\n" + body + "\n");
    // Without an execute bit the system would refuse to start the script.
    chmod(path.c_str(), 0755);
    return path;
}

platform::ProcessResult run(const std::string& program, std::vector<std::string> args = {}) {
    return platform::runCollectingOutput(program, args);
}

TEST(RunCollectingOutput, CollectsStandardOutputOnly) {
    TempDir dir;
    // cat ends at once because its input is empty; with an inherited terminal it would wait, and
    // "done" would not come.
    auto result = run(script(dir, "talk", "echo out; echo err >&2; cat; echo done"));
    EXPECT_FALSE(result.failure);
    EXPECT_EQ(result.output, "out\ndone\n");  // standard error and input are the null device
}

TEST(RunCollectingOutput, ArgumentsArriveVerbatimWithoutAShell) {
    TempDir dir;
    std::string marker = dir / "injected";
    std::vector<std::string> args = {"a b", "$(touch " + marker + ")", "x;y", ""};
    // printf repeats its format for each argument, so the brackets show where each one begins and
    // ends, the empty one included. Had a shell read them, touch would have created the marker.
    auto result = run(script(dir, "args", "printf '[%s]' \"$@\""), args);
    EXPECT_FALSE(result.failure);
    EXPECT_EQ(result.output, "[a b][$(touch " + marker + ")][x;y][]");
    struct stat info {};
    EXPECT_NE(stat(marker.c_str(), &info), 0);
}

TEST(RunCollectingOutput, ReportsExitStatusSignalAndMissingProgram) {
    TempDir dir;
    // What was printed before the failure must still be returned.
    auto failed = run(script(dir, "fail", "echo partial; exit 3"));
    ASSERT_TRUE(failed.failure);
    EXPECT_EQ(failed.failure->text, "exit status 3");
    EXPECT_EQ(failed.output, "partial\n");

    auto killed = run(script(dir, "die", "kill -9 $$"));
    ASSERT_TRUE(killed.failure);
    EXPECT_EQ(killed.failure->text, "signal: killed");

    auto missing = run("typorin-no-such-program");
    ASSERT_TRUE(missing.failure);
    EXPECT_EQ(missing.failure->text,
              "exec: \"typorin-no-such-program\": executable file not found in $PATH");
}

TEST(RunCollectingOutput, FindsTheProgramOnPath) {
    TempDir dir;
    script(dir, "typorin-fake-launcher", "echo found \"$1\"");
    const char* old = std::getenv("PATH");
    // Copied before setenv, which may invalidate the pointer getenv returned.
    std::string saved = old ? old : "";
    // The search must get past a folder that does not exist and an empty entry before it reaches
    // the script.
    setenv("PATH", ("/nonexistent::" + dir.path + ":" + saved).c_str(), 1);
    auto result = run("typorin-fake-launcher", {"https://example.org/?a=1&b=2"});
    setenv("PATH", saved.c_str(), 1);
    EXPECT_FALSE(result.failure);
    EXPECT_EQ(result.output, "found https://example.org/?a=1&b=2\n");
}

TEST(RunCollectingOutput, ReturnsWhenTheCommandEndsEvenIfItsChildKeepsThePipe) {
    // Like a launcher that leaves a browser running with our pipe as its output.
    TempDir dir;
    auto start = std::chrono::steady_clock::now();
    // The sleep inherits the pipe's write end, so end of file comes only after 30 seconds;
    // returning within 20 shows that the script's own end is what counts.
    auto result = run(script(dir, "launch", "sleep 30 & echo started"));
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(20));
    EXPECT_FALSE(result.failure);
    EXPECT_EQ(result.output, "started\n");
}

TEST(OpenUrlCommand, HandsTheAddressToXdgOpenAsOneArgument) {
    EXPECT_EQ(platform::openUrlCommand("https://a.example/x y"),
              (std::vector<std::string>{"xdg-open", "https://a.example/x y"}));
}

}  // namespace
