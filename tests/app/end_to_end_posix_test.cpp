// Runs the built program as a user would: paths piped into standard input, a stand-in for
// the browser launcher first on PATH, and the whole transcript checked.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <ostream>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "tests/support/run_program.h"
#include "tests/support/temp_dir.h"
#include "tests/support/transcript.h"

namespace {

using testsupport::kPrompt;
using testsupport::TempDir;

// Each text shaped like 2021-12-21 09:05:03 becomes "<time>", so the output of a real run can be
// compared whole with a fixed string. Only the digits and separators are matched, not whether the
// date exists.
std::string maskTimeStamps(const std::string& text) {
    static const std::regex stamp(R"(\d{4}-\d\d-\d\d \d\d:\d\d:\d\d)");
    return std::regex_replace(text, stamp, "<time>");
}

// One outcome of the browser launch. The name also ends the generated test's name, so it has to be
// unique and made of letters, digits or underscores.
struct Launcher {
    const char* name;
    std::optional<std::string> script;  // nullopt: no launcher on PATH at all
    std::string expectedLine;           // what the program prints about the launch
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// Launcher.
void PrintTo(const Launcher& launcher, std::ostream* out) {
    *out << launcher.name;
}

class EndToEnd : public testing::TestWithParam<Launcher> {};

TEST_P(EndToEnd, TypedSessionFromStartToEndOfInput) {
    const Launcher& launcher = GetParam();
    // Set at build time and possibly empty; the expectations about the launch below depend on
    // which it is.
    const std::string url = TYPORIN_AUTHOR_URL;
    TempDir work;
    std::filesystem::create_directories(work / "bin");
    std::filesystem::create_directories(work / "fonts/sub");
    // The two fonts take different paths: a.ttf fails to parse and must keep its name, while b.ttf
    // is real and gets renamed and previewed.
    testsupport::writeFile(work / "fonts/sub/a.ttf", "not really a font");
    std::filesystem::copy_file("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf",
                               work / "fonts/sub/b.ttf");
    std::filesystem::copy_file(std::string(TYPORIN_SOURCE_DIR) + "/badge.png", work / "badge.png");
    if (launcher.script) {
        // The arguments are recorded one per line before the case's own command runs, so the
        // record exists even where the script ends with status 4.
        testsupport::writeFile(work / "bin/xdg-open", "#!/bin/sh\nprintf '%s\\n' \"$@\" > " +
                                                          (work / "launched") + "\n" +
                                                          *launcher.script + "\n");
        chmod((work / "bin/xdg-open").c_str(), 0755);
    }

    const std::string fonts = work / "fonts";
    // "n" selects typed mode, then come a folder that exists, one that does not, and the end of
    // the input. That makes three prompts in the expected output.
    auto run = testsupport::runProgram({TYPORIN_BINARY}, "n\n" + fonts + "\n/nonexistent\n",
                                       testsupport::programEnvironment(work / "bin"), work.path);

    EXPECT_EQ(run.exitStatus, 0);
    // Compared whole, so the "more" that the failing launcher writes to standard error must not
    // show up here.
    EXPECT_EQ(run.err, "Failed to parse font: unsupported font format\n");
    // Without an address no launch line is expected, whichever launcher is in place.
    const std::string launchLine = url.empty() ? "" : launcher.expectedLine;
    // The batch has a single name line, from b.ttf; a.ttf leaves its trace on standard error only.
    EXPECT_EQ(maskTimeStamps(run.out),
              testsupport::expectedStartUp("<time>", launchLine) + kPrompt + "\n字体目录: " +
                  fonts + "\n开始处理时间 <time>\n中文名称:  英文名称： DejaVu Sans\n结束处理时间 <time>\n\n" + kPrompt +
                  "目录无效或者不存在，请重新输入: /nonexistent\n" + kPrompt + "错误: EOF\n");
    EXPECT_TRUE(std::filesystem::exists(work / "fonts/sub/a.ttf"));
    EXPECT_TRUE(std::filesystem::exists(work / "fonts/sub/DejaVu Sans.ttf"));
    EXPECT_FALSE(std::filesystem::exists(work / "fonts/sub/b.ttf"));
    // The preview's name ends in .jpg, but its content is PNG, hence the check of the eight
    // signature bytes.
    const std::string preview = testsupport::readFile(work / "fonts/sub/DejaVu Sans.ttf.jpg");
    EXPECT_EQ(preview.substr(0, 8), "\x89PNG\r\n\x1a\n");
    if (launcher.script && !url.empty()) {
        EXPECT_EQ(testsupport::readFile(work / "launched"), url + "\n");
    }
}

INSTANTIATE_TEST_SUITE_P(
    Launchers, EndToEnd,
    testing::Values(Launcher{"opens", "exit 0", ""},
                    Launcher{"fails", "echo noise; echo more >&2; exit 4", "exit status 4\n"},
                    Launcher{"missing", std::nullopt,
                             "exec: \"xdg-open\": executable file not found in $PATH\n"}),
    [](const testing::TestParamInfo<Launcher>& p) { return std::string(p.param.name); });

// Folders dropped on the program (or named on its command line): each processed at start, in
// order and as if typed, before the mode question; options and other words change nothing.
TEST(DroppedFolders, AreProcessedBeforeTheModeQuestionAsIfTyped) {
    TempDir work;
    std::filesystem::create_directories(work / "bin");
    std::filesystem::create_directories(work / "first");
    // A blank and non-ASCII letters in the name show that an argument reaches the batch as one
    // unbroken path.
    std::filesystem::create_directories(work / "我的 字体");
    std::filesystem::copy_file("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf",
                               work / "first/a.ttf");
    std::filesystem::copy_file("/usr/share/fonts/truetype/dejavu/DejaVuSansMono.ttf",
                               work / "我的 字体/b.ttf");
    std::filesystem::copy_file(std::string(TYPORIN_SOURCE_DIR) + "/badge.png", work / "badge.png");
    testsupport::writeFile(work / "bin/xdg-open", "#!/bin/sh\nexit 0\n");
    chmod((work / "bin/xdg-open").c_str(), 0755);
    const auto env = testsupport::programEnvironment(work / "bin");

    auto run = testsupport::runProgram({TYPORIN_BINARY, work / "first", work / "我的 字体"}, "n\n",
                                       env, work.path);
    const auto batch = [](const std::string& dir, const std::string& name) {
        return "\n字体目录: " + dir + "\n开始处理时间 <time>\n中文名称:  英文名称： " + name +
               "\n结束处理时间 <time>\n\n";
    };
    EXPECT_EQ(run.exitStatus, 0);
    EXPECT_EQ(run.err, "");
    // The launcher exits with 0 and prints nothing, so the two batches alone fill the place
    // between the banner and the mode question.
    EXPECT_EQ(maskTimeStamps(run.out),
              testsupport::expectedStartUp("<time>", batch(work / "first", "DejaVu Sans") +
                                                         batch(work / "我的 字体", "DejaVu Sans Mono")) +
                  kPrompt + "错误: EOF\n");
    EXPECT_TRUE(std::filesystem::exists(work / "我的 字体/DejaVu Sans Mono.ttf.jpg"));

    std::filesystem::create_directories(work / "third");
    std::filesystem::copy_file("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf",
                               work / "third/a.ttf");
    // Neither list consists of folders alone: the first has options, the second has "x", which
    // does not exist in the working folder. One such word keeps "third" from being processed too.
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{"-size", "30", work / "third"},
          std::vector<std::string>{work / "third", "x"}}) {
        std::vector<std::string> command = {TYPORIN_BINARY};
        command.insert(command.end(), args.begin(), args.end());
        auto unchanged = testsupport::runProgram(command, "n\n", env, work.path);
        EXPECT_EQ(maskTimeStamps(unchanged.out),
                  testsupport::expectedStartUp("<time>", "") + kPrompt + "错误: EOF\n");
        // Processing would have renamed the font to "DejaVu Sans.ttf", so the old name proves that
        // no batch ran.
        EXPECT_TRUE(std::filesystem::exists(work / "third/a.ttf"));
    }
}

// Started from elsewhere, the program takes the badge beside it when the working folder has
// none: the preview equals the one made with the badge in the working folder. With neither,
// the missing badge is told as ever.
TEST(BadgeBesideTheProgram, IsTakenWhereTheWorkingFolderHasNone) {
    // "program" holds a copy of the binary with its badge, and "run" is the working folder. Each
    // of the three runs has a font folder of its own, because a batch renames a.ttf.
    TempDir work;
    for (const char* dir : {"bin", "program", "run", "beside", "here", "none"})
        std::filesystem::create_directories(work / dir);
    testsupport::writeFile(work / "bin/xdg-open", "#!/bin/sh\nexit 0\n");
    chmod((work / "bin/xdg-open").c_str(), 0755);
    const auto env = testsupport::programEnvironment(work / "bin");
    std::filesystem::copy_file(TYPORIN_BINARY, work / "program/typorin");
    std::filesystem::copy_file(std::string(TYPORIN_SOURCE_DIR) + "/badge.png",
                               work / "program/badge.png");
    for (const char* dir : {"beside", "here", "none"})
        std::filesystem::copy_file("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf",
                                   work / (std::string(dir) + "/a.ttf"));

    auto beside = testsupport::runProgram({work / "program/typorin"},
                                          "n\n" + (work / "beside") + "\n", env, work / "run");
    EXPECT_EQ(beside.out.find("badge.png"), std::string::npos) << beside.out;
    // The run must leave nothing in the working folder, not even a copy of the badge.
    EXPECT_EQ(testsupport::namesIn(work / "run"), std::set<std::string>{});

    // The same badge now lies in the working folder, so any difference between the two previews
    // would come from where it was found.
    std::filesystem::copy_file(work / "program/badge.png", work / "run/badge.png");
    auto here = testsupport::runProgram({TYPORIN_BINARY}, "n\n" + (work / "here") + "\n", env,
                                        work / "run");
    const std::string preview = testsupport::readFile(work / "here/DejaVu Sans.ttf.jpg");
    // Stops the test unless this is a PNG, so that the comparison below cannot succeed on two
    // empty files.
    ASSERT_EQ(preview.substr(0, 8), "\x89PNG\r\n\x1a\n");
    EXPECT_EQ(testsupport::readFile(work / "beside/DejaVu Sans.ttf.jpg"), preview);

    // Neither: the working folder's missing badge is told, as before.
    std::filesystem::remove(work / "run/badge.png");
    // Uses the built binary rather than the copy in "program", which still has a badge beside it.
    // The folder of the built binary must hold no badge.png for this case to work.
    auto none = testsupport::runProgram({TYPORIN_BINARY}, "n\n" + (work / "none") + "\n", env,
                                        work / "run");
    EXPECT_NE(none.out.find("open badge.png: no such file or directory\n"), std::string::npos)
        << none.out;
}

}  // namespace
