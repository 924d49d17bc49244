/*
 * Checks that IsDir and Exists answer for the target of a symbolic link, not for the link itself:
 * a link to a directory counts as a directory, and a dangling link as missing.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "batch/paths.h"
#include "tests/support/temp_dir.h"

namespace {

using testsupport::TempDir;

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
        // The name shows which case failed.
        EXPECT_EQ(batch::IsDir(tmp / c.name), c.isDir) << c.name;
        EXPECT_EQ(batch::Exists(tmp / c.name), c.exists) << c.name;
    }
}

}  // namespace
