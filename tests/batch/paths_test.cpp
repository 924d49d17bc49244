#include "batch/paths.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/temp_dir.h"

namespace {

namespace fs = std::filesystem;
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
    for (const Case& c : cases)
        EXPECT_EQ(batch::DirName(c.path), c.dir) << c.path;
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

TEST(IsDirAndExists, FollowLinks) {
    TempDir tmp;
    testsupport::makeLinkSamples(tmp);

    struct Case {
        std::string name;
        bool isDir;
        bool exists;
    };
    const std::vector<Case> cases = {
        {"file", false, true},    {"dir", true, true},        {"to-dir", true, true},
        {"to-file", false, true}, {"dangling", false, false}, {"missing", false, false},
        {"file/x", false, false},  // not a directory on the way: an ordinary failure
    };
    for (const Case& c : cases) {
        EXPECT_EQ(batch::IsDir(tmp / c.name), c.isDir) << c.name;
        EXPECT_EQ(batch::Exists(tmp / c.name), c.exists) << c.name;
    }
}

}  // namespace
