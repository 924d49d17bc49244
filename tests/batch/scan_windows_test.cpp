// The walk on Windows: a bare drive names that drive's current folder, and the names below it
// follow it directly.
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <gtest/gtest.h>
#include <windows.h>

#include <string>
#include <vector>

#include "batch/paths.h"
#include "batch/scan.h"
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

TEST(CollectFontPaths, ABareDriveIsItsCurrentFolderAndNamesFollowItDirectly) {
    TempDir tmp;
    makeTree(tmp.path, {"b.ttf", "a.ttf", "sub/", "sub/c.TTF", "x.otf"});
    const std::string drive = tmp.path.substr(0, 2);  // "C:"
    ASSERT_EQ(drive[1], ':');
    InFolder inside(tmp.path);
    EXPECT_TRUE(batch::IsDir(drive));
    EXPECT_EQ(batch::collectFontPaths(drive),
              (Paths{drive + "a.ttf", drive + "b.ttf", drive + "sub\\c.TTF"}));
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

}  // namespace
