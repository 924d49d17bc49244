#include "platform/files.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "platform/posix/rename_steps.h"
#include "tests/support/temp_dir.h"

namespace {

namespace fs = std::filesystem;
using platform::FileKind;
using platform::Links;
using testsupport::TempDir;

std::vector<std::string> sortedNames(const std::vector<platform::DirectoryEntry>& entries) {
    std::vector<std::string> names;
    for (const auto& entry : entries)
        names.push_back(entry.name);
    // The system lists entries in no fixed order. std::string compares bytes as unsigned, so the
    // name starting with \xff comes after the ASCII ones.
    std::sort(names.begin(), names.end());
    return names;
}

TEST(ListDirectory, GivesEveryNameButDotAndDotDotAsRawBytes) {
    TempDir tmp;
    testsupport::writeFile(tmp / "a.ttf", "");
    testsupport::writeFile(tmp / ".hidden", "");
    testsupport::writeFile(tmp / "\xff\xfe.ttf", "");  // not UTF-8: must pass unchanged
    fs::create_directory(tmp / "sub");

    auto entries = platform::listDirectory(tmp.path);
    ASSERT_TRUE(entries) << entries.error().text;
    EXPECT_EQ(sortedNames(*entries),
              (std::vector<std::string>{".hidden", "a.ttf", "sub", "\xff\xfe.ttf"}));

    fs::create_directory(tmp / "empty");
    auto empty = platform::listDirectory(tmp / "empty");
    ASSERT_TRUE(empty) << empty.error().text;
    EXPECT_TRUE(empty->empty());
}

// A kind the listing gives must agree with the status query that does not follow links.
TEST(ListDirectory, KindsItGivesAgreeWithTheStatusQuery) {
    TempDir tmp;
    testsupport::makeLinkSamples(tmp);
    auto entries = platform::listDirectory(tmp.path);
    ASSERT_TRUE(entries) << entries.error().text;
    // An empty listing would let the loop pass without comparing anything.
    ASSERT_FALSE(entries->empty());
    for (const auto& entry : *entries) {
        // A listing may leave the kind out, as some file systems do not report it; only a kind
        // that is given can disagree.
        if (!entry.kind) continue;
        auto queried = platform::fileKind(tmp / entry.name, Links::DontFollow);
        ASSERT_TRUE(queried) << entry.name;
        EXPECT_EQ(*entry.kind, *queried) << entry.name;
    }
}

TEST(ListDirectory, ReportsTheOpenFailure) {
    TempDir tmp;
    const std::string missing = tmp / "missing";
    auto names = platform::listDirectory(missing);
    ASSERT_FALSE(names);
    EXPECT_EQ(names.error().text, "open " + missing + ": no such file or directory");
    EXPECT_EQ(names.error().code, ENOENT);

    // An existing path that is no directory also fails in the open step, but with ENOTDIR instead
    // of ENOENT.
    testsupport::writeFile(tmp / "file", "");
    auto ofFile = platform::listDirectory(tmp / "file");
    ASSERT_FALSE(ofFile);
    EXPECT_EQ(ofFile.error().code, ENOTDIR);
    EXPECT_TRUE(ofFile.error().text.starts_with("open " + (tmp / "file") + ": "));
}

TEST(FileKind, LinksAreSeenOnlyWhenNotFollowed) {
    TempDir tmp;
    testsupport::makeLinkSamples(tmp);

    struct Case {
        std::string name;
        std::optional<FileKind> followed;  // nullopt: the query fails
        std::optional<FileKind> notFollowed;
    };
    // "to-dir" is a Directory when followed and a Link when not. "dangling" leads nowhere, so it
    // fails in the first column and is still a Link in the second.
    const std::vector<Case> cases = {
        {"file", FileKind::Other, FileKind::Other},
        {"dir", FileKind::Directory, FileKind::Directory},
        {"to-dir", FileKind::Directory, FileKind::Link},
        {"to-file", FileKind::Other, FileKind::Link},
        {"dangling", std::nullopt, FileKind::Link},
        {"missing", std::nullopt, std::nullopt},
    };
    for (const Case& c : cases) {
        auto followed = platform::fileKind(tmp / c.name, Links::Follow);
        auto notFollowed = platform::fileKind(tmp / c.name, Links::DontFollow);
        // A failed query becomes nullopt, so failures and kinds are compared in one step.
        EXPECT_EQ(followed ? std::optional(*followed) : std::nullopt, c.followed) << c.name;
        EXPECT_EQ(notFollowed ? std::optional(*notFollowed) : std::nullopt, c.notFollowed)
            << c.name;
    }

    auto missing = platform::fileKind(tmp / "missing", Links::Follow);
    ASSERT_FALSE(missing);
    EXPECT_EQ(missing.error().text, "stat " + (tmp / "missing") + ": no such file or directory");
    EXPECT_EQ(missing.error().code, ENOENT);
    EXPECT_FALSE(platform::isAlreadyExistsError(missing.error()));
}

TEST(RenameFile, MovesButNeverReplacesAndReportsFailures) {
    TempDir tmp;
    testsupport::writeFile(tmp / "old.ttf", "new content");
    auto renamed = platform::renameFile(tmp / "old.ttf", tmp / "new.ttf");
    ASSERT_TRUE(renamed) << renamed.error().text;
    EXPECT_FALSE(fs::exists(tmp / "old.ttf"));
    EXPECT_EQ(testsupport::readFile(tmp / "new.ttf"), "new content");

    // A file standing at the target, however it got there, is kept and so is the source.
    testsupport::writeFile(tmp / "second.ttf", "second");
    auto refused = platform::renameFile(tmp / "second.ttf", tmp / "new.ttf");
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error().text,
              "rename " + (tmp / "second.ttf") + " " + (tmp / "new.ttf") + ": file exists");
    EXPECT_TRUE(platform::isAlreadyExistsError(refused.error()));
    EXPECT_EQ(testsupport::readFile(tmp / "new.ttf"), "new content");
    EXPECT_EQ(testsupport::readFile(tmp / "second.ttf"), "second");

    auto missing = platform::renameFile(tmp / "old.ttf", tmp / "other.ttf");
    ASSERT_FALSE(missing);
    EXPECT_EQ(missing.error().text, "rename " + (tmp / "old.ttf") + " " + (tmp / "other.ttf") +
                                        ": no such file or directory");
    EXPECT_EQ(missing.error().code, ENOENT);

    // A directory cannot replace one that still holds entries: the system's "exists" class.
    fs::create_directory(tmp / "a");
    fs::create_directory(tmp / "b");
    testsupport::writeFile(tmp / "b/keep", "");
    // A rename may answer EEXIST or ENOTEMPTY here, depending on the system, so the test asks for
    // the class of error and not for one code.
    auto onto = platform::renameFile(tmp / "a", tmp / "b");
    ASSERT_FALSE(onto);
    EXPECT_TRUE(platform::isAlreadyExistsError(onto.error())) << onto.error().text;
}

}  // namespace

namespace {

// Stand-ins for file systems that lack what the exclusive rename prefers.
int refuseTheFlag(const char*, const char*) {
    // EINVAL is how a file system without the exclusive flag answers, and it lets
    // moveWithoutReplacing go on to the hard link.
    errno = EINVAL;
    return -1;
}
int refuseHardLinks(const char*, const char*) {
    // EPERM is the answer of a file system without hard links; the plain rename is then the step
    // left.
    errno = EPERM;
    return -1;
}
int linkNeverCalled(const char*, const char*) {
    // ADD_FAILURE records the failure and carries on; FAIL would return without a value, which
    // this function cannot do.
    ADD_FAILURE() << "no hard link may be tried after a refusal that is not about the flag";
    errno = EIO;
    return -1;
}
int refuseTheTarget(const char*, const char*) {
    errno = EEXIST;
    return -1;
}
// Unlinking the source fails as on a directory without write permission; other paths unlink.
std::string lockedSource;
int unlinkAllButTheSource(const char* path) {
    if (path == lockedSource) {
        errno = EACCES;
        return -1;
    }
    // Other paths must really be unlinked, or the new name made by the link could not be taken
    // back.
    return ::unlink(path);
}

TEST(MoveWithoutReplacing, FallsBackStepByStepAndNeverReplaces) {
    TempDir tmp;
    const std::string from = tmp / "font01.ttf", to = tmp / "Dawn.ttf";
    using platform::RenameCalls;
    // The real link gives the file its new name first, and the unlink then takes the old one away.
    const RenameCalls viaLink{refuseTheFlag, ::link, ::unlink, ::rename};
    const RenameCalls viaPlainRename{refuseTheFlag, refuseHardLinks, ::unlink, ::rename};

    for (const RenameCalls& calls : {viaLink, viaPlainRename}) {
        testsupport::writeFile(from, "font");
        ASSERT_EQ(platform::moveWithoutReplacing(from.c_str(), to.c_str(), calls), 0);
        EXPECT_FALSE(fs::exists(from));
        EXPECT_EQ(testsupport::readFile(to), "font");
        fs::remove(to);
    }

    // Through a hard link the target is still never replaced.
    testsupport::writeFile(from, "font");
    testsupport::writeFile(to, "other");
    // link() itself fails with EEXIST on a taken name, so no other file can slip in between a
    // check and the making of the name.
    EXPECT_EQ(platform::moveWithoutReplacing(from.c_str(), to.c_str(), viaLink), EEXIST);
    EXPECT_EQ(testsupport::readFile(from), "font");
    EXPECT_EQ(testsupport::readFile(to), "other");
    // Freed again, or the next link would fail with EEXIST before the unlink under test is
    // reached.
    fs::remove(to);

    // A link whose source cannot be unlinked is undone: one name, the old one.
    lockedSource = from;
    const RenameCalls sourceLocked{refuseTheFlag, ::link, unlinkAllButTheSource, ::rename};
    // The link makes Dawn.ttf, unlinking font01.ttf fails with EACCES, Dawn.ttf is unlinked again,
    // and the EACCES of the failed step is what comes back.
    EXPECT_EQ(platform::moveWithoutReplacing(from.c_str(), to.c_str(), sourceLocked), EACCES);
    EXPECT_EQ(testsupport::readFile(from), "font");
    EXPECT_FALSE(fs::exists(to));

    // Any other refusal of the exclusive rename is final.
    const RenameCalls targetTaken{refuseTheTarget, linkNeverCalled, ::unlink, ::rename};
    // EEXIST says that the target is taken, not that the flag is unknown, so another way of moving
    // must not be tried.
    EXPECT_EQ(platform::moveWithoutReplacing(from.c_str(), to.c_str(), targetTaken), EEXIST);
    EXPECT_EQ(testsupport::readFile(from), "font");
}

}  // namespace
