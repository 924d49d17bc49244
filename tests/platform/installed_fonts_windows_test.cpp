// The folders Windows loads installed fonts from, told by identity: the known folders come
// through a seam here, so that any folder can play one.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "platform/installed_fonts.h"
#include "platform/windows/installed_fonts.h"
#include "tests/support/temp_dir.h"

namespace {

using testsupport::TempDir;

TEST(InstalledFontsFolders, AreToldByIdentityWhateverTheSpelling) {
    TempDir tmp;
    for (const char* dir : {"Fonts", "Fonts/sub", "Fonts2", "user", "user/Microsoft", "user/Microsoft/Windows",
                            "user/Microsoft/Windows/Fonts"})
        testsupport::makeDirectory(tmp / dir);
    const std::vector<std::string> known = {tmp / "Fonts", tmp / "user/Microsoft/Windows/Fonts",
                                            tmp / "no such folder"};
    for (const std::string& refused :
         {tmp / "Fonts", tmp / "Fonts\\sub", tmp / "FONTS\\.", tmp / "Fonts2\\..\\fonts\\SUB\\",
          tmp / "user\\Microsoft\\Windows\\Fonts", "\\\\?\\" + (tmp / "Fonts\\sub")})
        EXPECT_TRUE(platform::liesInFontFolders(refused, known)) << refused;
    for (const std::string& accepted : {tmp / "Fonts2", tmp.path, tmp / "user", tmp / "missing"})
        EXPECT_FALSE(platform::liesInFontFolders(accepted, known)) << accepted;
    EXPECT_FALSE(platform::liesInFontFolders(tmp / "Fonts", {}));
}

// The running system's: its Fonts folder, with any spelling, and a folder of ours is none.
TEST(InstalledFontsFolders, TheSystemsFontsFolderIsOne) {
    const std::vector<std::string> known = platform::knownFontFolders();
    ASSERT_FALSE(known.empty());
    EXPECT_TRUE(platform::isInstalledFontsFolder(known.front()));
    std::string upper = known.front();
    std::transform(upper.begin(), upper.end(), upper.begin(),
                   [](char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 32) : c; });
    EXPECT_TRUE(platform::isInstalledFontsFolder(upper + "\\.")) << upper;
    TempDir tmp;
    EXPECT_FALSE(platform::isInstalledFontsFolder(tmp.path));
}

}  // namespace
