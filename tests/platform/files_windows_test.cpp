// The Windows file layer: wide names, the system's reasons (as Wine words them in English),
// refusal to replace, long paths.
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>
#include <string>
#include <vector>

#include "platform/file.h"
#include "platform/files.h"
#include "platform/read_file.h"
#include "platform/windows/search_name.h"
#include "platform/windows/wide.h"
#include "tests/support/temp_dir.h"

namespace {

using platform::FileKind;
using platform::Links;
using testsupport::TempDir;

std::vector<std::string> sortedNames(const std::vector<platform::DirectoryEntry>& entries) {
    std::vector<std::string> names;
    for (const auto& entry : entries)
        names.push_back(entry.name);
    // Listing order is not relied on. The UTF-8 bytes compare as unsigned, so 晨光.ttf, which starts
    // with 0xE6, comes after the ASCII names.
    std::sort(names.begin(), names.end());
    return names;
}

// For a path that cannot be queried this gives INVALID_FILE_ATTRIBUTES, which has every bit set,
// so finding a flag set means something only for a file that exists.
DWORD attributesOf(const std::string& path) {
    return GetFileAttributesW(platform::systemPath(path).c_str());
}

TEST(ListDirectory, GivesEveryNameInUtf8WithItsKind) {
    TempDir tmp;
    testsupport::writeFile(tmp / "a.ttf", "");
    testsupport::writeFile(tmp / "晨光.ttf", "");
    testsupport::writeFile(tmp / "hidden.ttf", "");
    // The hidden attribute must not drop a file from the listing.
    SetFileAttributesW(platform::systemPath(tmp / "hidden.ttf").c_str(), FILE_ATTRIBUTE_HIDDEN);
    testsupport::makeDirectory(tmp / "sub");

    auto entries = platform::listDirectory(tmp.path);
    ASSERT_TRUE(entries) << entries.error().text;
    EXPECT_EQ(sortedNames(*entries),
              (std::vector<std::string>{"a.ttf", "hidden.ttf", "sub", "晨光.ttf"}));
    for (const auto& entry : *entries) {
        // Here an entry without a kind is a failure, while the POSIX listing may leave it out.
        ASSERT_TRUE(entry.kind) << entry.name;
        EXPECT_EQ(*entry.kind, entry.name == "sub" ? FileKind::Directory : FileKind::Other)
            << entry.name;
    }

    testsupport::makeDirectory(tmp / "empty");
    auto empty = platform::listDirectory(tmp / "empty");
    ASSERT_TRUE(empty) << empty.error().text;
    EXPECT_TRUE(empty->empty());

    // Typed with "/", as a user may.
    std::string slashed = tmp.path;
    // A path of the "\\?\" form takes "/" as an ordinary character, so typed slashes must not
    // reach Windows in that form.
    std::replace(slashed.begin(), slashed.end(), '\\', '/');
    auto viaSlashes = platform::listDirectory(slashed + "/sub");
    ASSERT_TRUE(viaSlashes) << viaSlashes.error().text;
}

TEST(ListDirectory, ReportsTheOpenFailureWithTheSystemsReason) {
    TempDir tmp;
    const std::string missing = tmp / "missing";
    auto names = platform::listDirectory(missing);
    ASSERT_FALSE(names);
    EXPECT_EQ(names.error().text,
              "open " + missing + ": Path not found.");
    // A folder that cannot be listed counts as a missing path, while fileKind reports the same
    // missing name as a missing file.
    EXPECT_EQ(names.error().code, ERROR_PATH_NOT_FOUND);
}

TEST(FileKind, TellsDirectoriesFromFilesAndFailsForMissingPaths) {
    TempDir tmp;
    testsupport::writeFile(tmp / "file", "");
    testsupport::makeDirectory(tmp / "dir");
    // No links are made here: for plain entries and for missing ones both ways of asking must give
    // the same answer.
    for (Links links : {Links::Follow, Links::DontFollow}) {
        EXPECT_EQ(platform::fileKind(tmp / "dir", links), FileKind::Directory);
        EXPECT_EQ(platform::fileKind(tmp / "file", links), FileKind::Other);
        auto missing = platform::fileKind(tmp / "missing", links);
        ASSERT_FALSE(missing);
        EXPECT_EQ(missing.error().code, ERROR_FILE_NOT_FOUND);
        EXPECT_FALSE(platform::isAlreadyExistsError(missing.error()));
    }
    // A wildcard is no pattern here, only an invalid name.
    EXPECT_FALSE(platform::fileKind(tmp / "f*", Links::DontFollow));
}

// Only the last element can make a search a pattern: the "?" of the "\\?\" form, in which a
// start folder may be typed, leaves the entry a searchable name.
TEST(IsSearchableName, LooksForWildcardsInTheLastElementOnly) {
    // In D:\a?b\c the "?" stands in a middle element and the last one is "c", so the name can be
    // searched for. The braces of a volume name are no wildcards either.
    for (const wchar_t* name : {L"\\\\?\\D:\\Fonts\\link", L"\\\\?\\UNC\\h\\s\\a.ttf", L"D:\\a?b\\c",
                                L"\\\\?\\Volume{1b3b1a6e-0000-0000-0000-100000000000}\\x", L"a.ttf"})
        EXPECT_TRUE(platform::isSearchableName(name)) << name;
    for (const wchar_t* name : {L"\\\\?\\D:\\Fonts\\f*", L"D:\\a?b", L"\\\\?\\D:\\", L"?", L""})
        EXPECT_FALSE(platform::isSearchableName(name)) << name;
}

TEST(IsAlreadyExistsError, CountsTheThreeCodesOfAnExistingEntry) {
    // The text is empty in these errors, so the answer has to come from the code alone.
    for (long code : {183L, 80L, 145L})
        EXPECT_TRUE(platform::isAlreadyExistsError({"", code})) << code;
    for (long code : {0L, 2L, 3L, 5L, 123L})
        EXPECT_FALSE(platform::isAlreadyExistsError({"", code})) << code;
}

TEST(RenameFile, RenamesAndNeverReplacesAnExistingTarget) {
    TempDir tmp;
    testsupport::writeFile(tmp / "font01.ttf", "font");
    ASSERT_TRUE(platform::renameFile(tmp / "font01.ttf", tmp / "晨光.ttf"));
    EXPECT_EQ(testsupport::readFile(tmp / "晨光.ttf"), "font");

    testsupport::writeFile(tmp / "other.ttf", "someone else's");
    // The refusal must leave both files in place, so the contents on both sides are checked below,
    // not only the error.
    auto refused = platform::renameFile(tmp / "晨光.ttf", tmp / "other.ttf");
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error().text, "rename " + (tmp / "晨光.ttf") + " " + (tmp / "other.ttf") +
                                        ": File already exists.");
    EXPECT_TRUE(platform::isAlreadyExistsError(refused.error()));
    EXPECT_EQ(testsupport::readFile(tmp / "other.ttf"), "someone else's");
    EXPECT_EQ(testsupport::readFile(tmp / "晨光.ttf"), "font");
}

TEST(CreateOrEmpty, MakesAWritableFileAndEmptiesAnExistingOneKeepingItsAttributes) {
    TempDir tmp;
    {
        // The inner block ends the life of the opened file before the picture is read back through
        // its path.
        auto created = platform::createOrEmpty(tmp / "new.jpg");
        ASSERT_TRUE(created) << created.error().text;
        const std::string bytes = "picture";
        ASSERT_TRUE(platform::writeAll(
            *created, {reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()}));
    }
    EXPECT_EQ(testsupport::readFile(tmp / "new.jpg"), "picture");
    EXPECT_EQ(attributesOf(tmp / "new.jpg") & FILE_ATTRIBUTE_READONLY, 0u);

    testsupport::writeFile(tmp / "hidden.jpg", "old picture");
    // CreateFileW with CREATE_ALWAYS refuses a hidden file unless the hidden attribute is passed
    // along, so this case shows that createOrEmpty copes with such a file and leaves the attribute
    // on.
    SetFileAttributesW(platform::systemPath(tmp / "hidden.jpg").c_str(), FILE_ATTRIBUTE_HIDDEN);
    {
        auto emptied = platform::createOrEmpty(tmp / "hidden.jpg");
        ASSERT_TRUE(emptied) << emptied.error().text;
    }
    EXPECT_EQ(testsupport::readFile(tmp / "hidden.jpg"), "");
    EXPECT_NE(attributesOf(tmp / "hidden.jpg") & FILE_ATTRIBUTE_HIDDEN, 0u);

    // Only the file itself is made, not a missing folder above it. The error text repeats the path
    // as it was given, with its "/".
    auto missingDir = platform::createOrEmpty(tmp / "missing/x.jpg");
    ASSERT_FALSE(missingDir);
    EXPECT_EQ(missingDir.error().text,
              "open " + (tmp / "missing/x.jpg") + ": Path not found.");
}

TEST(OpenForReading, ReadsAtOffsetsAndGivesTheSize) {
    TempDir tmp;
    testsupport::writeFile(tmp / "f", "0123456789");
    auto file = platform::openForReading(tmp / "f");
    ASSERT_TRUE(file) << file.error().text;
    EXPECT_EQ(platform::fileSize(*file), 10u);
    std::vector<std::uint8_t> into(4);
    // Four bytes are asked for at offset 8 of 10, so only '8' and '9' are left and the count is 2.
    // A short read at the end is no error.
    EXPECT_EQ(platform::readAt(*file, 8, into), 2u);
    EXPECT_EQ(into[0], '8');
    // An offset beyond the end gives a count of 0 and no failure.
    EXPECT_EQ(platform::readAt(*file, 20, into), 0u);
    platform::closeFile(*file);
    platform::closeFile(*file);  // a closed file may be closed again

    auto missing = platform::openForReading(tmp / "none.ttf");
    ASSERT_FALSE(missing);
    EXPECT_EQ(missing.error().text,
              "open " + (tmp / "none.ttf") + ": File not found.");
}

// Font folders nest deeply: everything works more than 260 units below the drive.
TEST(LongPaths, WorkBeyondTheClassicLimit) {
    TempDir tmp;
    std::string dir = tmp.path;
    // The size counts UTF-8 bytes, the limit UTF-16 units: a round adds 33 bytes but only 29
    // units. At most 13 rounds are needed, so 400 bytes under an ASCII temp path still come to
    // more than 340 units, well over 260.
    while (dir.size() < 400) {
        dir += "\\a-rather-long-folder-name-字体";
        // CreateDirectoryW makes only the last element of a path, so the folders are made one
        // level at a time, through systemPath because the later ones pass the limit.
        ASSERT_TRUE(CreateDirectoryW(platform::systemPath(dir).c_str(), nullptr)) << dir;
    }
    const std::string font = dir + "\\font01.ttf";
    {
        auto created = platform::createOrEmpty(font);
        ASSERT_TRUE(created) << created.error().text;
        const std::string bytes = "font bytes";
        ASSERT_TRUE(platform::writeAll(
            *created, {reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()}));
    }
    EXPECT_EQ(platform::fileKind(dir, Links::Follow), FileKind::Directory);
    auto listed = platform::listDirectory(dir);
    ASSERT_TRUE(listed) << listed.error().text;
    EXPECT_EQ(sortedNames(*listed), std::vector<std::string>{"font01.ttf"});
    // Source and target are both beyond the limit here, so the two names each need the long form.
    ASSERT_TRUE(platform::renameFile(font, dir + "\\晨光.ttf"));
    auto read = platform::readWholeFile(dir + "\\晨光.ttf", 100);
    ASSERT_TRUE(read) << read.error().error.text;
    // Reading by the new name shows that the bytes written before the rename came along with it.
    EXPECT_EQ(std::string(read->begin(), read->end()), "font bytes");
}

}  // namespace
