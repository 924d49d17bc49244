#pragma once

// A working folder for typorin.exe under Wine: a browser launcher on the Linux side that notes
// the address it is given, the overlay, and the environment that Wine runs with.
#include <sys/stat.h>

#include <chrono>
#include <cstdlib>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "image/png_read.h"
#include "tests/support/temp_dir.h"

namespace winetest {

inline void prepare(const testsupport::TempDir& work) {
    testsupport::makeDirectory(work / "bin");
    // Wine hands the address of "cmd /c start" to the Linux desktop's xdg-open.
    testsupport::writeFile(work / "bin/xdg-open",
                           "#!/bin/sh\nprintf '%s\\n' \"$@\" >> " + (work / "opened") + "\n");
    chmod((work / "bin/xdg-open").c_str(), 0755);
    testsupport::writeFile(work / "badge.png",
                           testsupport::readFile(std::string(TYPORIN_SOURCE_DIR) + "/badge.png"));
}

inline std::vector<std::string> environment(const testsupport::TempDir& work,
                                            const std::string& display = "") {
    const char* home = std::getenv("HOME");
    std::vector<std::string> env = {"PATH=" + (work / "bin") + ":/usr/bin:/bin",
                                    std::string("HOME=") + (home != nullptr ? home : "/root")};
    if (!display.empty()) env.push_back("DISPLAY=" + display);
    return env;
}

inline std::string maskTimeStamps(const std::string& text) {
    static const std::regex stamp(R"(\d{4}-\d\d-\d\d \d\d:\d\d:\d\d)");
    return std::regex_replace(text, stamp, "<time>");
}

inline std::string nameLine(const std::string& chinese, const std::string& english) {
    return "中文名称: " + chinese + " 英文名称： " + english + "\n";
}

// The address that reached the browser launcher; Wine starts it after cmd has ended.
inline std::string openedAddress(const testsupport::TempDir& work) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    std::string opened;
    // The launcher's file exists, empty, a moment before its line is in it.
    while (!(opened = testsupport::readFile(work / "opened")).ends_with('\n') &&
           std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    return opened;
}

// A preview that is a 900 × 900 picture with ink on the name's line.
inline testing::AssertionResult isDrawnPreview(const std::string& path) {
    const std::string file = testsupport::readFile(path);
    auto picture = image::decodePng(std::vector<std::uint8_t>(file.begin(), file.end()));
    if (!picture) return testing::AssertionFailure() << path << ": " << picture.error();
    if (picture->width != 900 || picture->height != 900)
        return testing::AssertionFailure()
               << path << ": " << picture->width << " × " << picture->height;
    int dark = 0;
    for (std::size_t i = 60 * 900; i < 200 * 900; ++i)
        if (picture->samples[i * 4] < 100) ++dark;
    if (dark < 500) return testing::AssertionFailure() << path << ": no name drawn";
    return testing::AssertionSuccess();
}

// The number that typorin-undo's list `listed` gives the batch over `folder`; empty when there
// is none. Other suites' batches share the prefix, so the folder is matched whole.
inline std::string batchNumberIn(const std::string& listed, const std::string& folder) {
    const std::size_t at = listed.find("  " + folder + "  改名 ");
    if (at == std::string::npos) return "";
    const std::size_t lineStart = listed.rfind('\n', at) == std::string::npos
                                      ? 0
                                      : listed.rfind('\n', at) + 1;
    return listed.substr(lineStart, listed.find(' ', lineStart) - lineStart);
}

}  // namespace winetest
