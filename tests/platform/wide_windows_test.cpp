#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <gtest/gtest.h>
#include <windows.h>

#include <string>
#include <vector>

#include "platform/start_folder.h"
#include "platform/windows/wide.h"
#include "tests/support/temp_dir.h"

namespace {

using testsupport::TempDir;

struct WideCase {
    std::string utf8;
    std::wstring utf16;
};

TEST(Widen, ConvertsUtf8AndWtf8AndReplacesEachBadByte) {
    const std::vector<WideCase> cases = {
        {"", L""},
        {"D:\\Fonts\\a.ttf", L"D:\\Fonts\\a.ttf"},
        {"字体\\晨光.ttf", L"\x5B57\x4F53\\\x6668\x5149.ttf"},
        {"\xF0\x9F\x98\x80", L"\xD83D\xDE00"},  // outside the BMP: a surrogate pair
        {"\xB3\xBF\xB9\xE2.ttf", L"\xFFFD\xFFFD\xFFFD\xFFFD.ttf"},  // raw GB2312 bytes
        {"a\xE5\xAD", L"a\xFFFD\xFFFD"},                            // a character cut short
        {"\xC0\xAF", L"\xFFFD\xFFFD"},            // an overlong "/" is no separator
        {"\xED\xA0\x80", L"\xD800"},          // a lone surrogate of a listed name (WTF-8)
        {"\xED\xBF\xBFx", L"\xDFFFx"},
        {"\xED\xA0", L"\xFFFD\xFFFD"},          // cut short
        {"\xED\xC0\x80", L"\xFFFD\xFFFD\xFFFD"},  // no continuation byte
    };
    for (const WideCase& c : cases)
        EXPECT_EQ(platform::widen(c.utf8), c.utf16) << c.utf8;
}

TEST(Narrow, ConvertsUtf16AndKeepsLoneSurrogatesInWtf8) {
    EXPECT_EQ(platform::narrow(L"\x5B57\x4F53.ttf"), "字体.ttf");
    EXPECT_EQ(platform::narrow(L"\xD83D\xDE00"), "\xF0\x9F\x98\x80");
    EXPECT_EQ(platform::narrow(std::wstring(L"a\xDC00"
                                            L"b")),
              "a\xED\xB0\x80"
              "b");
    EXPECT_EQ(platform::narrow(std::wstring(L"\xD800")), "\xED\xA0\x80");
}

// NTFS names are any 16-bit units: each comes back from UTF-8 inside as it was.
TEST(Narrow, EveryNameOfTheSystemRoundTrips) {
    const std::vector<std::wstring> names = {
        L"",           L"a.ttf",         L"\x5B57\x4F53",      L"\xD83D\xDE00",
        L"x\xD800.ttf", L"\xDC00\xD800",  L"\xD800\xD800\xDC00", L"\xDBFF",
        L"\xFFFD",      L"\xDFFF\xDBFFz",
    };
    for (const std::wstring& name : names)
        EXPECT_EQ(platform::widen(platform::narrow(name)), name) << platform::narrow(name);
}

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

std::wstring longForm(const std::string& absolute) {
    return L"\\\\?\\" + platform::widen(absolute);
}

TEST(SystemPath, AbsolutePathsTakeTheLongFormResolvedAsTheSystemResolvesThem) {
    const std::vector<WideCase> cases = {
        {"D:\\Fonts\\a.ttf", L"\\\\?\\D:\\Fonts\\a.ttf"},
        {"D:/Fonts//sub/./x/../a.ttf", L"\\\\?\\D:\\Fonts\\sub\\a.ttf"},
        // A single trailing dot goes from every element, trailing blanks only from the last.
        {"D:\\Fonts \\abc.\\a.ttf", L"\\\\?\\D:\\Fonts \\abc\\a.ttf"},
        {"D:\\Fonts\\abc \\", L"\\\\?\\D:\\Fonts\\abc \\"},
        {"D:\\Fonts\\abc. .", L"\\\\?\\D:\\Fonts\\abc"},
        {"Z:\\", L"\\\\?\\Z:\\"},
        {"\\\\host\\share\\a.ttf", L"\\\\?\\UNC\\host\\share\\a.ttf"},
        {"\\\\?\\D:\\x.", L"\\\\?\\D:\\x."},
        {"D:\\字体/a.ttf", L"\\\\?\\D:\\\x5B57\x4F53\\a.ttf"},
    };
    for (const WideCase& c : cases)
        EXPECT_EQ(platform::systemPath(c.utf8), c.utf16) << c.utf8;
}

// A relative path cannot take the "\\?\" form; it is made absolute first, so that it keeps no
// 260-unit limit either.
TEST(SystemPath, RelativePathsAreMadeAbsoluteAndTakeTheLongForm) {
    TempDir tmp;
    testsupport::makeDirectory(tmp / "fonts");
    const std::string fonts = tmp / "fonts";
    const std::string drive = fonts.substr(0, 2);  // "C:"
    const std::string parent = tmp.path;
    InFolder inside(fonts);
    const std::vector<WideCase> cases = {
        {".", longForm(fonts)},
        {"sub\\a.ttf", longForm(fonts + "\\sub\\a.ttf")},
        {"..\\other", longForm(parent + "\\other")},
        {"\\top\\a.ttf", longForm(drive + "\\top\\a.ttf")},
        {drive + "sub", longForm(fonts + "\\sub")},
    };
    for (const WideCase& c : cases)
        EXPECT_EQ(platform::systemPath(c.utf8), c.utf16) << c.utf8;
}

// Below a start folder only the folder is resolved; the listed names that follow it reach the
// system verbatim: a trailing "." or blank stays, a device name is a file's name.
TEST(SystemPath, NamesBelowTheStartFolderGoVerbatim) {
    struct Case {
        std::string start;
        std::string path;
        std::wstring system;
    };
    const std::vector<Case> cases = {
        {"D:\\Fonts ", "D:\\Fonts ", L"\\\\?\\D:\\Fonts"},
        {"D:\\Fonts ", "D:\\Fonts \\abc.\\sp \\a.ttf", L"\\\\?\\D:\\Fonts\\abc.\\sp \\a.ttf"},
        {"D:\\Fonts ", "D:\\Fonts \\CON.ttf", L"\\\\?\\D:\\Fonts\\CON.ttf"},
        {"D:\\Fonts ", "D:\\Fonts \\x\xED\xA0\x80.ttf", L"\\\\?\\D:\\Fonts\\x\xD800.ttf"},
        {"D:\\Fonts ", "D:\\Fontsabc.", L"\\\\?\\D:\\Fontsabc"},
        {"D:\\Fonts ", "D:\\Other\\abc.", L"\\\\?\\D:\\Other\\abc"},
        {"D:/Fonts/./sub/", "D:\\Fonts\\sub\\abc.", L"\\\\?\\D:\\Fonts\\sub\\abc."},
        // The start as given is the start, also where it is not in clean form.
        {"D:/Fonts/./sub/", "D:/Fonts/./sub/", L"\\\\?\\D:\\Fonts\\sub\\"},
        {"D:\\a\\..\\b", "D:\\a\\..\\b", L"\\\\?\\D:\\b"},
        // Only the walk's clean paths are below it: these are resolved whole.
        {"D:\\a", "D:\\a\\..\\b.", L"\\\\?\\D:\\b"},
        {"D:\\a", "D:\\a\\x.\\.\\y", L"\\\\?\\D:\\a\\x\\y"},
        {"D:\\a", "D:\\a\\x./y", L"\\\\?\\D:\\a\\x\\y"},
        {"Z:\\", "Z:\\abc.", L"\\\\?\\Z:\\abc."},
        {"\\\\host\\share\\f", "\\\\host\\share\\f\\x.", L"\\\\?\\UNC\\host\\share\\f\\x."},
    };
    for (const Case& c : cases) {
        const platform::StartFolder start(c.start);
        EXPECT_EQ(platform::systemPath(c.path), c.system) << c.start << " | " << c.path;
    }
    // Once the batch is over, the same path is resolved whole again.
    EXPECT_EQ(platform::systemPath("D:\\Fonts \\abc."), L"\\\\?\\D:\\Fonts \\abc");
}

TEST(SystemPath, NamesBelowARelativeStartFolderGoVerbatim) {
    TempDir tmp;
    const std::string drive = tmp.path.substr(0, 2);
    InFolder inside(tmp.path);
    {
        const platform::StartFolder start(".");
        EXPECT_EQ(platform::systemPath("abc.\\a.ttf"), longForm(tmp / "abc.\\a.ttf"));
        // Not below the start: resolved whole.
        EXPECT_EQ(platform::systemPath("..\\abc."),
                  longForm(tmp.path.substr(0, tmp.path.rfind('\\')) + "\\abc"));
    }
    {
        // A bare drive is its root, whatever folder is current there; the names the walk forms
        // below it go verbatim.
        const platform::StartFolder start(drive);
        EXPECT_EQ(platform::systemPath(drive + "abc."), longForm(drive + "\\abc."));
        EXPECT_EQ(platform::systemPath(drive + "\\abc."), longForm(drive + "\\abc"));
    }
    {
        // "..\<this folder> " (a blank at its end): the folder itself, and "x " in it.
        const std::string typed = "..\\" + tmp.path.substr(tmp.path.rfind('\\') + 1) + " ";
        const platform::StartFolder start(typed);
        EXPECT_EQ(platform::systemPath(typed + "\\x "), longForm(tmp / "x "));
    }
}

}  // namespace
