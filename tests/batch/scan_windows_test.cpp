// The walk on Windows: a drive-relative start lies in that drive's current folder; every listed
// name is reached exactly; the system's own hidden folders are left alone.
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <gtest/gtest.h>
#include <windows.h>

#include <span>
#include <string>
#include <utility>
#include <vector>

#include "batch/paths.h"
#include "batch/scan.h"
#include "platform/file.h"
#include "platform/start_folder.h"
#include "platform/windows/wide.h"
#include "tests/batch/scan_fixture.h"
#include "tests/support/temp_dir.h"

namespace {

using namespace scantest;
using testsupport::TempDir;

// Makes `path` the current folder for the life of the object.
struct InFolder {
    explicit InFolder(const std::string& path) {
        wchar_t old[MAX_PATH] = {};
        GetCurrentDirectoryW(MAX_PATH, old);
        previous = old;
        SetCurrentDirectoryW(platform::widen(path).c_str());
    }
    ~InFolder() { SetCurrentDirectoryW(previous.c_str()); }
    std::wstring previous;
};

// "C:sub" is below the drive's current folder, as the system resolves it; the names follow the
// start as typed. (A bare "C:" is the drive's root: the Wine suite walks a mapped drive.)
TEST(CollectFontPaths, ADriveRelativeStartIsBelowThatDrivesCurrentFolder) {
    TempDir tmp;
    makeTree(tmp.path, {"sub/", "sub/b.ttf", "sub/a.ttf", "sub/d/", "sub/d/c.TTF", "sub/x.otf"});
    const std::string drive = tmp.path.substr(0, 2);  // "C:"
    ASSERT_EQ(drive[1], ':');
    InFolder inside(tmp.path);
    EXPECT_TRUE(batch::IsDir(drive + "sub"));
    EXPECT_EQ(batch::collectFontPaths(drive + "sub"),
              (Paths{drive + "sub\\a.ttf", drive + "sub\\b.ttf", drive + "sub\\d\\c.TTF"}));
}

TEST(CollectFontPaths, SlashesTypedBecomeBackslashesBelowTheStart) {
    TempDir tmp;
    makeTree(tmp.path, {"sub/", "sub/a.ttf", "sub/d/", "sub/d/b.ttf"});
    std::string typed = tmp.path + "/sub";
    for (char& c : typed) {
        if (c == '\\') c = '/';
    }
    EXPECT_EQ(batch::collectFontPaths(typed), below(tmp / "sub", {"a.ttf", "d/b.ttf"}));
}

// Entries made by their exact names: the "\\?\" form keeps a trailing "." or blank and a
// device name.
std::wstring exactly(const std::string& path) {
    return L"\\\\?\\" + platform::widen(path);
}

// Removes what the test made by exact names, which the standard library's removal of the
// temporary folder would not reach.
struct ExactEntries {
    ~ExactEntries() {
        for (auto entry = made.rbegin(); entry != made.rend(); ++entry) {
            SetFileAttributesW(entry->first.c_str(), FILE_ATTRIBUTE_NORMAL);
            if (entry->second)
                RemoveDirectoryW(entry->first.c_str());
            else
                DeleteFileW(entry->first.c_str());
        }
    }
    std::vector<std::pair<std::wstring, bool>> made;  // path, whether a folder
};

void makeExactDirectory(ExactEntries& entries, const std::string& path, DWORD attributes = 0) {
    entries.made.emplace_back(exactly(path), true);
    ASSERT_TRUE(CreateDirectoryW(exactly(path).c_str(), nullptr)) << path;
    if (attributes != 0) {
        ASSERT_TRUE(SetFileAttributesW(exactly(path).c_str(), attributes)) << path;
    }
}

void makeExactFile(ExactEntries& entries, const std::string& path, const std::string& bytes) {
    entries.made.emplace_back(exactly(path), false);
    HANDLE file = CreateFileW(exactly(path).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(file, INVALID_HANDLE_VALUE) << path;
    DWORD written = 0;
    WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr);
    CloseHandle(file);
    ASSERT_EQ(written, bytes.size()) << path;
}

// What the file at `path`, a path of the walk, holds when opened as the batch opens it.
std::string contentOf(const std::string& path) {
    auto file = platform::openForReading(path);
    if (!file) return "<" + file.error().text + ">";
    std::string bytes(64, '\0');
    auto got = platform::readAt(*file, 0, std::span(reinterpret_cast<std::uint8_t*>(bytes.data()),
                                                    bytes.size()));
    if (!got) return "<" + got.error().text + ">";
    bytes.resize(*got);
    return bytes;
}

// Folders from macOS, Linux and network shares: "abc." beside "abc", "sp " with a blank at its
// end, and a font named like a device. Each is collected once and opened as itself.
TEST(CollectFontPaths, EveryListedNameIsReachedExactly) {
    TempDir tmp;
    ExactEntries made;
    makeExactDirectory(made, tmp / "abc.");
    makeExactFile(made, tmp / "abc.\\b1.ttf", "in abc.");
    makeExactDirectory(made, tmp / "abc");
    makeExactFile(made, tmp / "abc\\b2.ttf", "in abc");
    makeExactDirectory(made, tmp / "sp ");
    makeExactDirectory(made, tmp / "sp \\deeper. ");
    makeExactFile(made, tmp / "sp \\deeper. \\b3.ttf", "in sp");
    makeExactFile(made, tmp / "CON.ttf", "a device name");
    makeExactFile(made, tmp / "dot.ttf.", "no font by its extension");

    const platform::StartFolder start(tmp.path);
    const Paths paths = batch::collectFontPaths(tmp.path);
    EXPECT_EQ(paths, below(tmp.path, {"CON.ttf", "abc/b2.ttf", "abc./b1.ttf", "sp /deeper. /b3.ttf"}));
    std::vector<std::string> contents;
    for (const std::string& path : paths)
        contents.push_back(contentOf(path));
    EXPECT_EQ(contents, (std::vector<std::string>{"a device name", "in abc", "in abc.", "in sp"}));
}

// A start folder given with a trailing blank or dot, or relative, is resolved by the system's
// rules once; the names below it are then reached exactly.
TEST(CollectFontPaths, TheStartFolderIsResolvedOnceAsTheSystemResolvesIt) {
    TempDir tmp;
    ExactEntries made;
    makeExactDirectory(made, tmp / "fonts");
    makeExactDirectory(made, tmp / "fonts\\abc.");
    makeExactFile(made, tmp / "fonts\\abc.\\a.ttf", "exact");
    for (const std::string& typed : {tmp / "fonts ", tmp / "fonts.", tmp / "fonts\\..\\fonts"}) {
        const platform::StartFolder start(typed);
        const Paths paths = batch::collectFontPaths(typed);
        ASSERT_EQ(paths.size(), 1u) << typed;
        EXPECT_EQ(contentOf(paths[0]), "exact") << typed;
    }
    InFolder inside(tmp / "fonts");
    const platform::StartFolder start(".");
    EXPECT_EQ(batch::collectFontPaths("."), Paths{"abc.\\a.ttf"});
    EXPECT_EQ(contentOf("abc.\\a.ttf"), "exact");
}

// The recycle bin and System Volume Information carry both the hidden and the system
// attribute: a deleted font renamed there could not be restored. Either attribute alone (a
// folder customised with desktop.ini) is walked as before, and so is a file with both.
TEST(CollectFontPaths, FoldersBothHiddenAndSystemAreNotEntered) {
    TempDir tmp;
    ExactEntries made;
    makeExactDirectory(made, tmp / "$RECYCLE.BIN", FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM);
    makeExactFile(made, tmp / "$RECYCLE.BIN\\$R0AB12C.ttf", "");
    makeExactDirectory(made, tmp / "customised", FILE_ATTRIBUTE_SYSTEM);
    makeExactFile(made, tmp / "customised\\s.ttf", "");
    makeExactDirectory(made, tmp / "hidden", FILE_ATTRIBUTE_HIDDEN);
    makeExactFile(made, tmp / "hidden\\h.ttf", "");
    makeExactDirectory(made, tmp / "read-only", FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_SYSTEM);
    makeExactFile(made, tmp / "read-only\\r.ttf", "");
    makeExactFile(made, tmp / "both.ttf", "");
    ASSERT_TRUE(SetFileAttributesW(exactly(tmp / "both.ttf").c_str(),
                                   FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM));

    EXPECT_EQ(batch::collectFontPaths(tmp.path),
              below(tmp.path, {"both.ttf", "customised/s.ttf", "hidden/h.ttf", "read-only/r.ttf"}));
    // Given as the start folder, such a folder is walked: the user asked for it.
    EXPECT_EQ(batch::collectFontPaths(tmp / "$RECYCLE.BIN"),
              below(tmp / "$RECYCLE.BIN", {"$R0AB12C.ttf"}));
}

}  // namespace
