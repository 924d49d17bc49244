#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <gtest/gtest.h>
#include <windows.h>

#include <vector>

#include "platform/windows/protected_folder.h"

namespace {

// Hidden and system together, on a folder: what File Explorer hides as protected
// operating-system files. Anything less, or a file, is walked as before.
TEST(IsProtectedSystemFolder, NeedsBothHiddenAndSystemOnAFolder) {
    constexpr DWORD kDir = FILE_ATTRIBUTE_DIRECTORY, kHidden = FILE_ATTRIBUTE_HIDDEN,
                    kSystem = FILE_ATTRIBUTE_SYSTEM;
    struct Case {
        DWORD attributes;
        bool protectedFolder;
    };
    const std::vector<Case> cases = {
        {kDir | kHidden | kSystem, true},
        {kDir | kHidden | kSystem | FILE_ATTRIBUTE_ARCHIVE, true},
        {kDir | kHidden | kSystem | FILE_ATTRIBUTE_READONLY, true},
        {kDir, false},
        {kDir | kHidden, false},
        {kDir | kSystem, false},                            // desktop.ini's folder
        {kDir | kSystem | FILE_ATTRIBUTE_READONLY, false},  // likewise
        {kHidden | kSystem, false},                         // a file
        {kHidden | kSystem | FILE_ATTRIBUTE_ARCHIVE, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(platform::isProtectedSystemFolder(c.attributes), c.protectedFolder)
            << std::hex << c.attributes;
}

}  // namespace
