// The journal folder on Windows: %LOCALAPPDATA%\Typorin\journal, made when missing.
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <gtest/gtest.h>
#include <windows.h>

#include "journal/journal.h"
#include "platform/windows/wide.h"
#include "tests/support/temp_dir.h"

namespace {

// The test makes no "Local" folder, so journalFolder() has to make the whole chain
// Local\Typorin\journal.
TEST(JournalFolderWindows, IsMadeInLocalAppData) {
    testsupport::TempDir tmp;
    wchar_t old[32768];
    const DWORD length = GetEnvironmentVariableW(L"LOCALAPPDATA", old, 32768);
    SetEnvironmentVariableW(L"LOCALAPPDATA", platform::widen(tmp / "Local").c_str());
    auto folder = journal::journalFolder();
    // Restored before the first ASSERT, which would leave the test with the changed variable still
    // set for the process. A length of 0 or from 32768 up means no value was read into old;
    // nullptr then removes the variable.
    SetEnvironmentVariableW(L"LOCALAPPDATA", length > 0 && length < 32768 ? old : nullptr);

    ASSERT_TRUE(folder.has_value()) << folder.error().text;
    EXPECT_EQ(*folder, tmp / "Local\\Typorin\\journal");
    const DWORD attributes = GetFileAttributesW(platform::systemPath(*folder).c_str());
    ASSERT_NE(attributes, INVALID_FILE_ATTRIBUTES);
    EXPECT_NE(attributes & FILE_ATTRIBUTE_DIRECTORY, 0u);
}

}  // namespace
