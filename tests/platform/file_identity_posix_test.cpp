/*
 * Checks that a file's identity follows the file itself and not its name or contents: links and a
 * detour through a folder give the same one, a second file with equal bytes gives another. A link
 * is followed, so a dangling one fails like a missing name.
 */
#include "platform/file_identity.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "platform/file.h"
#include "tests/support/temp_dir.h"

namespace {

namespace fs = std::filesystem;
using testsupport::TempDir;

TEST(FileIdentity, EqualExactlyForPathsToTheSameFile) {
    TempDir tmp;
    testsupport::writeFile(tmp / "a", "same bytes");
    testsupport::writeFile(tmp / "b", "same bytes");
    fs::create_hard_link(tmp / "a", tmp / "hard");
    fs::create_symlink(tmp / "a", tmp / "soft");
    fs::create_directory(tmp / "dir");

    auto identity = [&](const std::string& name) {
        const auto found = platform::fileIdentity(tmp / name);
        EXPECT_TRUE(found.has_value()) << name;
        // An ASSERT cannot stand in a lambda that returns a value, so a failed query is recorded
        // above and a default identity goes on to the comparison.
        return found.value_or(platform::FileIdentity{});
    };
    const platform::FileIdentity a = identity("a");
    EXPECT_EQ(identity("hard"), a);
    EXPECT_EQ(identity("soft"), a);
    EXPECT_EQ(identity("dir/../a"), a);
    EXPECT_NE(identity("b"), a);
    EXPECT_NE(identity("dir"), a);

    // Emptying a file keeps it the same file.
    ASSERT_TRUE(platform::createOrEmpty(tmp / "a").has_value());
    EXPECT_EQ(identity("a"), a);
}

TEST(FileIdentity, AMissingFileIsAnError) {
    TempDir tmp;
    fs::create_symlink(tmp / "nowhere", tmp / "dangling");
    for (const std::string name : {"missing", "dangling"}) {
        const auto missing = platform::fileIdentity(tmp / name);
        ASSERT_FALSE(missing.has_value()) << name;
        // For the dangling link the text names the link that was asked for, not its missing
        // target.
        EXPECT_EQ(missing.error().text, "stat " + (tmp / name) + ": no such file or directory");
    }
}

}  // namespace
