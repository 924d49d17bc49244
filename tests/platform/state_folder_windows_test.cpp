// The user's state folder on Windows (%LOCALAPPDATA%, else the Local AppData known folder),
// folders made below it, files only appended to, removing a file and a path made absolute.
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <gtest/gtest.h>
#include <windows.h>

#include <optional>
#include <string>
#include <vector>

#include "platform/absolute_path.h"
#include "platform/append_file.h"
#include "platform/file.h"
#include "platform/files.h"
#include "platform/start_folder.h"
#include "platform/state_folder.h"
#include "platform/windows/wide.h"
#include "tests/support/temp_dir.h"

namespace {

using testsupport::TempDir;

// Sets LOCALAPPDATA for one test and gives back the value it had.
struct LocalAppData {
    explicit LocalAppData(const std::optional<std::string>& value) {
        wchar_t old[32768];
        const DWORD length = GetEnvironmentVariableW(L"LOCALAPPDATA", old, 32768);
        if (length > 0 && length < 32768) saved = std::wstring(old, length);
        SetEnvironmentVariableW(L"LOCALAPPDATA",
                                value ? platform::widen(*value).c_str() : nullptr);
    }
    ~LocalAppData() {
        SetEnvironmentVariableW(L"LOCALAPPDATA", saved ? saved->c_str() : nullptr);
    }
    std::optional<std::wstring> saved;
};

TEST(StateFolderWindows, IsTyporinInLocalAppData) {
    TempDir tmp;
    const LocalAppData local(tmp / "本地");
    EXPECT_EQ(platform::programStateFolder(), tmp / "本地\\Typorin");
}

TEST(StateFolderWindows, WithoutAnAbsoluteLocalAppDataIsInTheKnownFolder) {
    for (const std::optional<std::string>& value :
         {std::optional<std::string>{}, std::optional<std::string>{"relative"}}) {
        const LocalAppData local(value);
        auto folder = platform::programStateFolder();
        ASSERT_TRUE(folder.has_value()) << folder.error().text;
        ASSERT_GT(folder->size(), 3u);
        EXPECT_EQ((*folder)[1], ':') << *folder;
        EXPECT_TRUE(folder->ends_with("\\Typorin")) << *folder;
        const std::string above = folder->substr(0, folder->size() - 8);
        const DWORD attributes = GetFileAttributesW(platform::systemPath(above).c_str());
        EXPECT_NE(attributes, INVALID_FILE_ATTRIBUTES) << above;
        EXPECT_NE(attributes & FILE_ATTRIBUTE_DIRECTORY, 0u) << above;
    }
}

TEST(MakeFoldersWindows, MakesEveryMissingFolderAndLeavesExistingOnesAlone) {
    TempDir tmp;
    ASSERT_TRUE(platform::makeFolders(tmp / "a\\b/c").has_value());
    EXPECT_NE(GetFileAttributesW(platform::systemPath(tmp / "a\\b\\c").c_str()) &
                  FILE_ATTRIBUTE_DIRECTORY,
              0u);
    EXPECT_TRUE(platform::makeFolders(tmp / "a\\b\\c").has_value());
    testsupport::writeFile(tmp / "file", "");
    auto made = platform::makeFolders(tmp / "file\\x");
    ASSERT_FALSE(made.has_value());
    EXPECT_EQ(made.error().text.rfind("mkdir " + (tmp / "file\\x") + ": ", 0), 0u)
        << made.error().text;
}

TEST(AppendFileWindows, EveryWriteLandsAtTheEndAndNothingIsReplaced) {
    TempDir tmp;
    const std::string path = tmp / "log";
    auto file = platform::createForAppending(path);
    ASSERT_TRUE(file.has_value());
    const auto put = [](const platform::File& f, std::string_view text) {
        return platform::writeAll(
            f, std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()));
    };
    ASSERT_TRUE(put(*file, "one\n").has_value());
    {
        // Another writer at the start of the file moves no record of ours over its bytes.
        HANDLE writer = CreateFileW(platform::systemPath(path).c_str(), GENERIC_WRITE,
                                    FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                    nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
        ASSERT_NE(writer, INVALID_HANDLE_VALUE);
        DWORD written = 0;
        ASSERT_TRUE(WriteFile(writer, "XX", 2, &written, nullptr));
        CloseHandle(writer);
    }
    ASSERT_TRUE(put(*file, "two\n").has_value());
    platform::closeFile(*file);
    EXPECT_EQ(testsupport::readFile(path), "XXe\ntwo\n");

    auto again = platform::createForAppending(path);
    ASSERT_FALSE(again.has_value());
    EXPECT_TRUE(platform::isAlreadyExistsError(again.error()));
}

TEST(RemoveFileWindows, RemovesAFileNeverAFolder) {
    TempDir tmp;
    testsupport::writeFile(tmp / "晨光.jpg", "x");
    testsupport::makeDirectory(tmp / "dir");
    EXPECT_TRUE(platform::removeFile(tmp / "晨光.jpg").has_value());
    EXPECT_FALSE(testsupport::pathExists(tmp / "晨光.jpg"));
    auto gone = platform::removeFile(tmp / "晨光.jpg");
    ASSERT_FALSE(gone.has_value());
    EXPECT_EQ(gone.error().text.rfind("remove " + (tmp / "晨光.jpg") + ": ", 0), 0u);
    EXPECT_FALSE(platform::removeFile(tmp / "dir").has_value());
    EXPECT_TRUE(testsupport::pathExists(tmp / "dir"));
}

TEST(AbsolutePathWindows, ResolvesARelativePathAsTheSystemDoes) {
    wchar_t current[MAX_PATH];
    const DWORD length = GetCurrentDirectoryW(MAX_PATH, current);
    ASSERT_GT(length, 0u);
    std::string folder = platform::narrow(std::wstring_view(current, length));
    if (folder.back() != '\\') folder += '\\';
    EXPECT_EQ(platform::absolutePath("fonts\\a.ttf"), folder + "fonts\\a.ttf");
    EXPECT_EQ(platform::absolutePath("D:\\fonts\\..\\b.ttf"), "D:\\b.ttf");
    EXPECT_EQ(platform::absolutePath("D:/fonts/晨光.ttf"), "D:\\fonts\\晨光.ttf");
}

// What the journal holds of a start folder and the paths below it reaches the same entries
// from any working folder, whatever form the folder was given in: the "\\?\" prefix goes only
// where the shorter path resolves back to the same one.
TEST(AbsolutePathWindows, KeepsTheLongFormWhereWithoutItAnotherPathWouldBeMeant) {
    struct Case {
        std::string start, path, absolute;
    };
    const std::vector<Case> cases = {
        {"\\\\?\\D:\\Fonts", "\\\\?\\D:\\Fonts", "D:\\Fonts"},
        {"\\\\?\\D:\\Fonts", "\\\\?\\D:\\Fonts\\a.ttf", "D:\\Fonts\\a.ttf"},
        {"\\\\?\\D:\\Fonts", "\\\\?\\D:\\Fonts\\abc.", "D:\\Fonts\\abc."},
        // "D:\Fonts." would be D:\Fonts: another folder.
        {"\\\\?\\D:\\Fonts.", "\\\\?\\D:\\Fonts.", "\\\\?\\D:\\Fonts."},
        {"\\\\?\\D:\\Fonts.", "\\\\?\\D:\\Fonts.\\a.ttf", "\\\\?\\D:\\Fonts.\\a.ttf"},
        // Without its prefix a volume's name is a relative path.
        {"\\\\?\\Volume{6a1e1b2c-0000-0000-0000-100000000000}\\",
         "\\\\?\\Volume{6a1e1b2c-0000-0000-0000-100000000000}\\",
         "\\\\?\\Volume{6a1e1b2c-0000-0000-0000-100000000000}\\"},
        {"\\\\?\\Volume{6a1e1b2c-0000-0000-0000-100000000000}\\",
         "\\\\?\\Volume{6a1e1b2c-0000-0000-0000-100000000000}\\a.ttf",
         "\\\\?\\Volume{6a1e1b2c-0000-0000-0000-100000000000}\\a.ttf"},
        {"\\\\?\\UNC\\host\\share\\f", "\\\\?\\UNC\\host\\share\\f\\a.ttf",
         "\\\\host\\share\\f\\a.ttf"},
        {"\\\\?\\UNC\\host\\share\\f ", "\\\\?\\UNC\\host\\share\\f \\a.ttf",
         "\\\\?\\UNC\\host\\share\\f \\a.ttf"},
        // The form typed by hand is resolved first, as the walk resolved it.
        {"D:\\Fonts.", "D:\\Fonts.", "D:\\Fonts"},
        {"D:\\Fonts.", "D:\\Fonts.\\abc.", "D:\\Fonts\\abc."},
    };
    for (const Case& c : cases) {
        const platform::StartFolder start(c.start);
        EXPECT_EQ(platform::absolutePath(c.path), c.absolute) << c.start << " | " << c.path;
    }
}

// A bare drive is that drive's root, whatever folder is current there (for the program's own
// drive, the program's folder): the start folder "C:" with "C:\\...\\fonts" current is "C:\\",
// and so are the paths the walk forms below it. "C:abc" stays in the current folder.
TEST(AbsolutePathWindows, ABareDriveIsItsRootWhateverFolderIsCurrent) {
    TempDir tmp;
    testsupport::makeDirectory(tmp / "fonts");
    const std::string drive = tmp.path.substr(0, 2);
    wchar_t old[MAX_PATH] = {};
    GetCurrentDirectoryW(MAX_PATH, old);
    ASSERT_TRUE(SetCurrentDirectoryW(platform::widen(tmp / "fonts").c_str()));
    EXPECT_EQ(platform::absolutePath(drive), drive + "\\");
    EXPECT_EQ(platform::absolutePath(drive + "abc"), tmp / "fonts\\abc");
    {
        const platform::StartFolder start(drive);
        EXPECT_EQ(platform::absolutePath(drive), drive + "\\");
        const auto below = platform::absolutePath(drive + "abc.");
        ASSERT_TRUE(below) << below.error().text;
        EXPECT_EQ(*below, drive + "\\abc.");
    }
    SetCurrentDirectoryW(old);
}

}  // namespace
