// The user's state folder as the environment names it, folders made for the user alone, files
// that are only appended to, removing a file, a file's stamp by path and a path made absolute.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "platform/absolute_path.h"
#include "platform/append_file.h"
#include "platform/file_stamp.h"
#include "platform/files.h"
#include "platform/process.h"
#include "platform/state_folder.h"
#include "tests/support/as_nobody.h"
#include "tests/support/in_child.h"
#include "tests/support/temp_dir.h"

namespace {

using testsupport::TempDir;

// One row of the table: the values of XDG_STATE_HOME and HOME and what must come of them. Unset
// and empty are kept apart because the environment can hold either.
struct Environment {
    const char* name;
    std::optional<std::string> state, home;  // nullopt: unset
    std::string expected;                    // the folder, or the error text
};

// googletest finds this by argument-dependent lookup and shows the row's name in its messages
// instead of the bytes of the struct.
void PrintTo(const Environment& e, std::ostream* out) {
    *out << e.name;
}

class StateFolder : public testing::TestWithParam<Environment> {};

TEST_P(StateFolder, FollowsXdgStateHomeElseHome) {
    const Environment& e = GetParam();
    // The variables belong to the whole process, so they are changed in a child and the other
    // tests keep theirs. The result comes back as one string, either the folder or the error text.
    auto [seen, fault] = testsupport::runInChild([&] {
        const auto set = [](const char* name, const std::optional<std::string>& value) {
            if (value)
                setenv(name, value->c_str(), 1);
            else
                unsetenv(name);
        };
        set("XDG_STATE_HOME", e.state);
        set("HOME", e.home);
        auto folder = platform::programStateFolder();
        return folder ? *folder : folder.error().text;
    });
    ASSERT_EQ(fault, "");
    EXPECT_EQ(seen, e.expected);
}

// XDG_STATE_HOME counts only when it is absolute: "" and "st" both fall through to HOME. In the
// last row "rel" is passed over in the same way, and an empty HOME is then reported as if it were
// unset. The names become part of the test names, so they may hold only letters, digits and
// underscores.
INSTANTIATE_TEST_SUITE_P(
    Environments, StateFolder,
    testing::Values(Environment{"xdg", "/var/st", "/home/me", "/var/st/typorin"},
                    Environment{"xdg_with_slash", "/var/st/", "/home/me", "/var/st/typorin"},
                    Environment{"xdg_unset", std::nullopt, "/home/me",
                                "/home/me/.local/state/typorin"},
                    Environment{"xdg_empty", "", "/home/me", "/home/me/.local/state/typorin"},
                    Environment{"xdg_relative", "st", "/home/me/", "/home/me/.local/state/typorin"},
                    Environment{"no_home", std::nullopt, std::nullopt,
                                "find state folder: HOME is not set"},
                    Environment{"empty_home", "rel", "", "find state folder: HOME is not set"}),
    [](const testing::TestParamInfo<Environment>& p) { return std::string(p.param.name); });

// The mask drops the file type and keeps the permission, set-id and sticky bits. A failed stat is
// recorded without ending the test, and the zeroed struct then gives mode 0.
unsigned modeOf(const std::string& path) {
    struct stat status {};
    EXPECT_EQ(stat(path.c_str(), &status), 0) << path;
    return status.st_mode & 07777;
}

TEST(MakeFolders, MakesEveryMissingFolderForTheUserAloneAndLeavesExistingOnesAlone) {
    TempDir tmp;
    testsupport::makeDirectory(tmp / "kept");
    // 0755 differs from the 0700 of new folders, so a makeFolders that reset the mode of an
    // existing folder would be noticed below.
    chmod((tmp / "kept").c_str(), 0755);
    // The doubled slash must not count as a folder with an empty name.
    ASSERT_TRUE(platform::makeFolders(tmp / "kept/a/b//c").has_value());
    EXPECT_EQ(modeOf(tmp / "kept"), 0755u);
    for (const char* made : {"kept/a", "kept/a/b", "kept/a/b/c"})
        EXPECT_EQ(modeOf(tmp / made), 0700u) << made;
    // With nothing left to make, the call still succeeds.
    EXPECT_TRUE(platform::makeFolders(tmp / "kept/a/b/c").has_value());
}

TEST(MakeFolders, FailsWithTheSystemsReason) {
    TempDir tmp;
    testsupport::writeFile(tmp / "file", "");
    // A plain file stands where a folder is needed. The error names the whole path asked for,
    // while the permission case below names the first folder that could not be made.
    auto made = platform::makeFolders(tmp / "file/a/b");
    ASSERT_FALSE(made.has_value());
    EXPECT_EQ(made.error().text, "mkdir " + (tmp / "file/a/b") + ": not a directory");

    testsupport::makeDirectory(tmp / "locked");
    // Without a write bit no entry can be added to the folder. Root is not held back by that,
    // hence the child running as nobody.
    chmod((tmp / "locked").c_str(), 0555);
    auto [text, fault] = testsupport::runAsNobody([&] {
        auto locked = platform::makeFolders(tmp / "locked/a/b");
        return locked ? std::string("made") : locked.error().text;
    });
    ASSERT_EQ(fault, "");
    EXPECT_EQ(text, "mkdir " + (tmp / "locked/a") + ": permission denied");
}

TEST(AppendFile, EveryWriteLandsAtTheEndAndNothingIsReplaced) {
    TempDir tmp;
    const std::string path = tmp / "log";
    auto file = platform::createForAppending(path);
    ASSERT_TRUE(file.has_value());
    EXPECT_EQ(modeOf(path), 0600u);
    const auto put = [](const platform::File& f, std::string_view text) {
        return platform::writeAll(
            f, std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()));
    };
    ASSERT_TRUE(put(*file, "one\n").has_value());
    // Another writer at the start of the file moves no record of ours over its bytes.
    const int overwriter = ::open(path.c_str(), O_WRONLY);
    ASSERT_GE(overwriter, 0);
    // The second descriptor has its own offset, 0, so "one\n" becomes "XXe\n" and the file stays 4
    // bytes long. The next record must therefore start at byte 4.
    ASSERT_EQ(::write(overwriter, "XX", 2), 2);
    ::close(overwriter);
    ASSERT_TRUE(put(*file, "two\n").has_value());
    EXPECT_EQ(testsupport::readFile(path), "XXe\ntwo\n");

    // Creation is exclusive: a log that already exists is refused rather than opened or emptied,
    // and callers can tell this failure from others with isAlreadyExistsError.
    auto again = platform::createForAppending(path);
    ASSERT_FALSE(again.has_value());
    EXPECT_TRUE(platform::isAlreadyExistsError(again.error()));
    EXPECT_EQ(again.error().text, "open " + path + ": file exists");
}

TEST(RemoveFile, RemovesAFileOrALinkNeverAFolder) {
    TempDir tmp;
    testsupport::makeLinkSamples(tmp);
    // Removing the link takes away only the link; the file it points to must still be there for
    // the next steps.
    EXPECT_TRUE(platform::removeFile(tmp / "to-file").has_value());
    EXPECT_TRUE(testsupport::pathExists(tmp / "file"));
    EXPECT_TRUE(platform::removeFile(tmp / "file").has_value());
    EXPECT_FALSE(testsupport::pathExists(tmp / "file"));
    auto gone = platform::removeFile(tmp / "file");
    ASSERT_FALSE(gone.has_value());
    EXPECT_EQ(gone.error().text, "remove " + (tmp / "file") + ": no such file or directory");
    EXPECT_FALSE(platform::removeFile(tmp / "dir").has_value());
    EXPECT_TRUE(testsupport::pathExists(tmp / "dir"));
}

TEST(FileStampByPath, IsTheStampOfTheOpenFileLinksFollowed) {
    TempDir tmp;
    testsupport::makeLinkSamples(tmp);
    // Written before either stamp is taken, so both describe the same state of the file.
    testsupport::writeFile(tmp / "file", "twelve bytes");
    auto open = platform::openForReading(tmp / "file");
    ASSERT_TRUE(open.has_value());
    auto byPath = platform::fileStamp(tmp / "to-file");
    auto byFile = platform::fileStamp(*open);
    ASSERT_TRUE(byPath.has_value() && byFile.has_value());
    EXPECT_EQ(*byPath, *byFile);
    EXPECT_EQ(platform::fileStamp(tmp / "file")->size, 12u);
    // The link itself exists, but following it finds no target, so the error is the one for a
    // missing file and names the link.
    auto missing = platform::fileStamp(tmp / "dangling");
    ASSERT_FALSE(missing.has_value());
    EXPECT_EQ(missing.error().text, "stat " + (tmp / "dangling") + ": no such file or directory");
}

TEST(AbsolutePath, PutsARelativePathBelowTheCurrentFolderCleanedAsTheWalkCleans) {
    TempDir tmp;
    // ".." is resolved on the text alone, and the slash at the end goes too.
    EXPECT_EQ(platform::absolutePath("/a/../b/"), "/b");
    // The current folder is shared by the whole process, so only a child moves into another one.
    auto [seen, fault] = testsupport::runInChild([&] {
        // On failure the word "chdir" is returned, which cannot equal the expected paths and shows
        // in the message what went wrong.
        if (mkdir((tmp / "cwd").c_str(), 0755) != 0 || chdir((tmp / "cwd").c_str()) != 0)
            return std::string("chdir");
        // Neither x nor fonts is ever created here: the paths are formed without their entries
        // having to exist.
        return *platform::absolutePath("x/../y.ttf") + "|" + *platform::absolutePath("./z") +
               "|" + *platform::absolutePath("../fonts");
    });
    ASSERT_EQ(fault, "");
    // The current folder's path holds no links: its ".." is the folder above it.
    EXPECT_EQ(seen, tmp.path + "/cwd/y.ttf|" + tmp.path + "/cwd/z|" + tmp.path + "/fonts");
}

TEST(CurrentProcessId, IsThisProcesssId) {
    // pid_t is signed, so the cast gives both sides the same type for the comparison.
    EXPECT_EQ(platform::currentProcessId(), static_cast<unsigned long>(getpid()));
}

}  // namespace
