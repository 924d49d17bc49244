// The built program watching a real clipboard: a private X server, xclip as the program that
// copies, and the transcript read while the program runs.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <regex>

#include "tests/support/run_program.h"
#include "tests/support/temp_dir.h"
#include "tests/support/transcript.h"
#include "tests/support/x_server.h"

namespace {

using testsupport::ClipboardOwner;
using testsupport::RunningProgram;
using testsupport::TempDir;
using testsupport::XServer;

std::vector<std::string> environment(const TempDir& work, const std::string& display) {
    std::vector<std::string> env = testsupport::programEnvironment(work / "bin");
    if (!display.empty()) env.push_back("DISPLAY=" + display);
    return env;
}

// A folder to process and a browser launcher that opens nothing.
void prepare(const TempDir& work) {
    std::filesystem::create_directories(work / "bin");
    std::filesystem::create_directories(work / "fonts");
    testsupport::writeFile(work / "fonts/readme.txt", "not a font, so not looked at");
    std::filesystem::copy_file("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf",
                               work / "fonts/font01.ttf");
    testsupport::writeFile(work / "bin/xdg-open", "#!/bin/sh\nexit 0\n");
    chmod((work / "bin/xdg-open").c_str(), 0755);
    // The previews' overlay, looked for in the working directory.
    std::filesystem::copy_file(std::string(TYPORIN_SOURCE_DIR) + "/badge.png", work / "badge.png");
}

std::string startUp() {
    return testsupport::expectedStartUp("<time>", "");
}

// Time stamps masked, and every row of poll dots shortened to one "<dots>".
std::string masked(const std::string& out) {
    static const std::regex stamp(R"(\d{4}-\d\d-\d\d \d\d:\d\d:\d\d)");
    static const std::regex dots(R"((^|\n)\.+)");
    return std::regex_replace(std::regex_replace(out, stamp, "<time>"), dots, "$1<dots>");
}

std::size_t count(const std::string& text, const std::string& piece) {
    std::size_t found = 0;
    for (std::size_t at = text.find(piece); at != std::string::npos;
         at = text.find(piece, at + piece.size())) {
        ++found;
    }
    return found;
}

TEST(ClipboardWatching, EachNewTextIsTakenOnceAndAFolderIsProcessed) {
    XServer server;
    TempDir work;
    prepare(work);
    const std::string fonts = work / "fonts";
    // The first batch renames the font; the second finds it under its name already.
    const std::string batch = "\n字体目录: " + fonts +
                              "\n开始处理时间 <time>\n中文名称:  英文名称： DejaVu Sans\n"
                              "结束处理时间 <time>\n\n";
    const std::string newText = "\n-->>剪切板得到新内容\n";

    std::optional<ClipboardOwner> owner(std::in_place, server, fonts);
    RunningProgram program({TYPORIN_BINARY}, "y\n", environment(work, server.name()), work.path);

    // The batch, then only dots while the text stays the same.
    ASSERT_TRUE(program.waitForOutput([](const std::string& out) {
        std::size_t end = out.find("结束处理时间");
        return end != std::string::npos && count(out.substr(end), ".") >= 2;
    })) << program.out();
    const std::string first = program.out();
    EXPECT_EQ(first.substr(first.find("\n-->>") - 2, 2), "\n.");  // a single dot before it
    EXPECT_EQ(masked(program.out()), startUp() + "<dots>" + newText + batch + "<dots>");

    // A copy of the path with a line break is no folder: said once, then dots again.
    owner.emplace(server, fonts + "\n");
    ASSERT_TRUE(program.waitForOutput([](const std::string& out) {
        std::size_t invalid = out.find("目录无效或者不存在");
        return invalid != std::string::npos && count(out.substr(invalid), ".") >= 2;
    })) << program.out();

    // The folder again: new once more after the other text, so processed again.
    owner.emplace(server, fonts);
    ASSERT_TRUE(program.waitForOutput([](const std::string& out) {
        std::size_t end = out.rfind("结束处理时间");
        return count(out, "结束处理时间") == 2 && count(out.substr(end), ".") >= 1;
    })) << program.out();

    testsupport::ProgramRun run = program.stop();
    EXPECT_EQ(run.err, "");
    EXPECT_TRUE(std::filesystem::exists(work / "fonts/DejaVu Sans.ttf"));
    EXPECT_EQ(masked(run.out), startUp() + "<dots>" + newText + batch + "<dots>" + newText +
                                   "目录无效或者不存在，请重新输入: " + fonts + "\n\n<dots>" +
                                   newText + batch + "<dots>");
}

TEST(ClipboardWatching, WithoutADisplayTheProgramWatchesQuietly) {
    TempDir work;
    prepare(work);
    RunningProgram program({TYPORIN_BINARY}, "y\n", environment(work, ""), work.path);
    ASSERT_TRUE(program.waitForOutput([](const std::string& out) {
        return masked(out) == startUp();
    })) << program.out();
    // Long enough for two polls; a failed read must neither print nor end the program.
    std::this_thread::sleep_for(std::chrono::milliseconds(2500));
    EXPECT_TRUE(program.running());
    testsupport::ProgramRun run = program.stop();
    EXPECT_EQ(masked(run.out), startUp());
    EXPECT_EQ(run.err, "");
}

}  // namespace
