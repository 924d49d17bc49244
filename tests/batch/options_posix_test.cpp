// The Linux program itself, run as a user would: when it parses its arguments.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/run_program.h"
#include "tests/support/temp_dir.h"

namespace {

TEST(Options, TheProgramParsesItsArgumentsAtTheFirstPreviewNotAtStart) {
    // Without a preview nothing parses the arguments, so neither help nor a fault shows.
    testsupport::TempDir work;
    // PATH names an empty folder, so no outside program can be found through it.
    std::vector<std::string> env = {"PATH=" + work.path, "HOME=/tmp", "LANG=C.UTF-8"};
    // The program gets this list as its environment, so the sanitizer settings have to be copied
    // into it by hand.
    for (const char* name : {"ASAN_OPTIONS", "UBSAN_OPTIONS"})
        if (const char* value = std::getenv(name)) env.push_back(std::string(name) + "=" + value);
    for (const char* arg : {"-h", "-nope"}) {
        // The input ends after the first answer, so no font folder is given, no preview comes, and
        // even -nope goes unnoticed with status 0.
        auto run = testsupport::runProgram({TYPORIN_BINARY, arg}, "n\n", env, work.path);
        EXPECT_EQ(run.exitStatus, 0) << arg;
        EXPECT_EQ(run.err.find("Usage of"), std::string::npos) << arg << "\n" << run.err;
        EXPECT_NE(run.out.find("请输入 字体目录路径"), std::string::npos) << arg;
    }

    // The first font's preview parses them: after its rename, the program ends there.
    struct Ending {
        const char* arg;
        int status;
        std::string errStart;
    };
    for (const Ending& e : {Ending{"-nope", 2, "flag provided but not defined: -nope\nUsage of "},
                            Ending{"-h", 0, "Usage of "}}) {
        // Two fonts are needed so that the second can show where the program stopped.
        testsupport::TempDir fonts;
        std::filesystem::copy_file("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf",
                                   fonts / "a.ttf");
        std::filesystem::copy_file("/usr/share/fonts/truetype/dejavu/DejaVuSerif.ttf",
                                   fonts / "b.ttf");
        auto run = testsupport::runProgram({TYPORIN_BINARY, e.arg}, "n\n" + fonts.path + "\n", env,
                                           work.path);
        EXPECT_EQ(run.exitStatus, e.status) << e.arg;
        // The usage names the program by the path it was started with.
        std::string usageStart = e.errStart;
        usageStart.append(TYPORIN_BINARY).append(":\n");
        EXPECT_TRUE(run.err.starts_with(usageStart)) << e.arg << "\n" << run.err;
        EXPECT_NE(run.err.find("  -whiteonblack\n"), std::string::npos) << e.arg;
        EXPECT_NE(run.out.find("中文名称:  英文名称： DejaVu Sans\n"), std::string::npos) << e.arg;
        // By the time the arguments are parsed, a.ttf has had its names printed and its file
        // renamed. The program ends before it reaches b.ttf, whose name is not printed and whose
        // file stays as it was.
        EXPECT_EQ(run.out.find("DejaVu Serif"), std::string::npos) << e.arg;
        EXPECT_TRUE(std::filesystem::exists(fonts / "DejaVu Sans.ttf")) << e.arg;
        EXPECT_TRUE(std::filesystem::exists(fonts / "b.ttf")) << e.arg;
    }
}

}  // namespace
