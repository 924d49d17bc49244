// What a batch leaves alone on Windows, told the way Windows tells files apart: letter case,
// short (8.3) names and the "\\?\" form of one path are one file.
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>
#include <cctype>
#include <string>
#include <string_view>
#include <vector>

#include "batch/installed_fonts.h"
#include "batch/scan.h"
#include "platform/registered_fonts.h"
#include "platform/windows/installed_fonts.h"
#include "platform/windows/wide.h"
#include "tests/batch/scan_fixture.h"
#include "tests/support/temp_dir.h"

namespace {

using namespace scantest;
using testsupport::TempDir;

constexpr const wchar_t* kUserFonts = L"Software\\Microsoft\\Windows NT\\CurrentVersion\\Fonts";

// A font value of the user's, as an installer writes it, for the life of the object.
class UserFontValue {
  public:
    UserFontValue(std::wstring name, const std::string& data) : name_(std::move(name)) {
        HKEY key = nullptr;
        EXPECT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, kUserFonts, 0, nullptr, 0, KEY_SET_VALUE,
                                  nullptr, &key, nullptr),
                  ERROR_SUCCESS);
        const std::wstring wide = platform::widen(data);
        EXPECT_EQ(RegSetValueExW(key, name_.c_str(), 0, REG_SZ,
                                 reinterpret_cast<const BYTE*>(wide.c_str()),
                                 static_cast<DWORD>((wide.size() + 1) * sizeof(wchar_t))),
                  ERROR_SUCCESS);
        RegCloseKey(key);
    }
    ~UserFontValue() {
        HKEY key = nullptr;
        if (RegOpenKeyExW(HKEY_CURRENT_USER, kUserFonts, 0, KEY_SET_VALUE, &key) == ERROR_SUCCESS) {
            RegDeleteValueW(key, name_.c_str());
            RegCloseKey(key);
        }
    }
    UserFontValue(const UserFontValue&) = delete;
    UserFontValue& operator=(const UserFontValue&) = delete;

  private:
    std::wstring name_;
};

std::string shortPathOf(const std::string& path) {
    const std::wstring wide = platform::widen(path);
    std::wstring result(MAX_PATH * 4, L'\0');
    const DWORD length =
        GetShortPathNameW(wide.c_str(), result.data(), static_cast<DWORD>(result.size()));
    if (length == 0 || length >= result.size()) return "";
    result.resize(length);
    return platform::narrow(result);
}

std::string upper(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
    return text;
}

bool holds(const std::vector<std::string>& list, const std::string& item) {
    return std::find(list.begin(), list.end(), item) != list.end();
}

// Fonts installed "as shortcuts" into a collector's own folder: the registry names one by its
// short name, one in the "\\?\" form and one in other letter case; the walk finds them by their
// long names, and only the unregistered font is left to the batch. A value that is a bare file
// name names a file in the Fonts folder.
TEST(RegisteredFontFiles, FontsInstalledByPathAreKeptWhateverFormTheRegistryHolds) {
    TempDir tmp;
    makeTree(tmp.path, {"Collected Font Number One.ttf", "plain.ttf", "Mixed.ttf", "free.ttf"});
    const std::string shortForm = shortPathOf(tmp / "Collected Font Number One.ttf");
    ASSERT_NE(shortForm, "");
    ASSERT_NE(shortForm, tmp / "Collected Font Number One.ttf") << "no short name to test";
    const std::string longForm = "\\\\?\\" + (tmp / "plain.ttf");
    const std::string otherCase = upper(tmp / "Mixed.ttf");

    const UserFontValue first(L"Typorin Test One (TrueType)", shortForm);
    const UserFontValue second(L"Typorin Test Two (TrueType)", longForm);
    const UserFontValue third(L"Typorin Test Three (TrueType)", otherCase);
    const UserFontValue relative(L"Typorin Test Relative (TrueType)", "typorin-test.ttf");
    const std::vector<std::string> registered = platform::registeredFontFiles();

    EXPECT_TRUE(holds(registered, shortForm));
    EXPECT_TRUE(holds(registered, longForm));
    EXPECT_TRUE(holds(registered, otherCase));
    const std::string fonts = platform::systemFontsFolder();
    ASSERT_NE(fonts, "");
    EXPECT_TRUE(holds(registered, fonts + "\\typorin-test.ttf"));

    std::string lines;
    const std::vector<std::string> kept = batch::withoutInstalledFiles(
        batch::collectFontPaths(tmp.path), registered,
        [&lines](std::string_view line) { lines += line; });
    EXPECT_EQ(kept, below(tmp.path, {"free.ttf"}));
    const std::string line = "这是已安装的字体，改名会使它无法使用，保留原名：";
    EXPECT_EQ(lines, line + (tmp / "Collected Font Number One.ttf") + "\n" + line +
                         (tmp / "Mixed.ttf") + "\n" + line + (tmp / "plain.ttf") + "\n");
}

// A folder of installed fonts given in letter case, short name or "\\?\" form other than the
// walk's is still the folder the walk meets.
TEST(WalkFonts, TellsAFolderOfInstalledFontsInEveryFormOfItsPath) {
    TempDir tmp;
    makeTree(tmp.path, {"a.ttf", "Installed Fonts Folder/", "Installed Fonts Folder/x.ttf",
                        "sub/", "sub/Fonts/", "sub/Fonts/y.ttf", "third/", "third/z.ttf"});
    const std::string shortForm = shortPathOf(tmp / "Installed Fonts Folder");
    ASSERT_NE(shortForm, tmp / "Installed Fonts Folder") << "no short name to test";
    const std::vector<std::string> installed = {shortForm, upper(tmp / "sub/fonts"),
                                                "\\\\?\\" + (tmp / "third")};

    const batch::Walk walk = batch::walkFonts(tmp.path, installed);

    EXPECT_EQ(walk.fonts, below(tmp.path, {"a.ttf"}));
    EXPECT_EQ(walk.leftOut, below(tmp.path, {"Installed Fonts Folder", "sub/Fonts", "third"}));
}

}  // namespace
