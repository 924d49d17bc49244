#include "batch/paths.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "platform/path.h"
#include "tests/support/temp_dir.h"

namespace {

using testsupport::TempDir;

TEST(DirName, IsEverythingBeforeTheLastSeparator) {
    struct Case {
        std::string path;
        std::string dir;
    };
    const std::vector<Case> cases = {
        {"/fonts/a.ttf", "/fonts"},
        {"/fonts/sub/a.ttf", "/fonts/sub"},
        {"fonts/a.ttf", "fonts"},
        {"a.ttf", ""},
        {"", ""},
        // The rule is literal: the root's separator is the last one, and nothing is before it.
        {"/a.ttf", ""},
    };
    // Written with "/", split at the system's own separator.
    auto native = [](std::string path) {
        std::replace(path.begin(), path.end(), '/', platform::kSeparator);
        return path;
    };
    for (const Case& c : cases)
        EXPECT_EQ(batch::DirName(native(c.path)), native(c.dir)) << c.path;
    if (platform::kSeparator == '\\') {
        EXPECT_EQ(batch::DirName("D:\\a.ttf"), "D:");
        EXPECT_EQ(batch::DirName("D:/Fonts/a.ttf"), "");  // the scan's paths hold no "/" here
    }
}

TEST(HasFontExtension, AcceptsDotTtfInAnyCaseOnTheFinalElement) {
    struct Case {
        std::string path;
        bool font;
    };
    const std::vector<Case> cases = {
        {"font.ttf", true},         {"FONT.TTF", true},   {"x.Ttf", true},      {".ttf", true},
        {"/fonts/字体.tTF", true},  {"a.ttf.ttf", true},  {"dir.ttf/x", false}, {"dir.ttf/", false},
        {"font.ttf.bak", false},    {"font.otf", false},  {"font.ttc", false},  {"ttf", false},
        {"fontttf", false},         {"font.ttff", false}, {"font.tt", false},   {"", false},
        {"font.\xc5\xa3tf", false},  // ţ (t with cedilla) is no "t"
    };
    for (const Case& c : cases)
        EXPECT_EQ(batch::hasFontExtension(c.path), c.font) << c.path;
}

TEST(IsDirAndExists, TellFilesDirectoriesAndMissingPaths) {
    TempDir tmp;
    testsupport::writeFile(tmp / "file", "");
    testsupport::makeDirectory(tmp / "dir");
    struct Case {
        std::string name;
        bool isDir;
        bool exists;
    };
    const std::vector<Case> cases = {
        {"file", false, true},
        {"dir", true, true},
        {"missing", false, false},
        {"file/x", false, false},  // not a directory on the way: an ordinary failure
    };
    for (const Case& c : cases) {
        EXPECT_EQ(batch::IsDir(tmp / c.name), c.isDir) << c.name;
        EXPECT_EQ(batch::Exists(tmp / c.name), c.exists) << c.name;
    }
}

}  // namespace
