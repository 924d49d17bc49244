#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/windows/wide.h"

namespace {

struct WideCase {
    std::string utf8;
    std::wstring utf16;
};

TEST(Widen, ConvertsUtf8AndReplacesEachBadByte) {
    const std::vector<WideCase> cases = {
        {"", L""},
        {"D:\\Fonts\\a.ttf", L"D:\\Fonts\\a.ttf"},
        {"字体\\晨光.ttf", L"\x5B57\x4F53\\\x6668\x5149.ttf"},
        {"\xF0\x9F\x98\x80", L"\xD83D\xDE00"},  // outside the BMP: a surrogate pair
        {"\xB3\xBF\xB9\xE2.ttf", L"\xFFFD\xFFFD\xFFFD\xFFFD.ttf"},  // raw GB2312 bytes
        {"a\xE5\xAD", L"a\xFFFD\xFFFD"},                            // a character cut short
        {"\xC0\xAF", L"\xFFFD\xFFFD"},            // an overlong "/" is no separator
        {"\xED\xA0\x80", L"\xFFFD\xFFFD\xFFFD"},  // an encoded surrogate
    };
    for (const WideCase& c : cases)
        EXPECT_EQ(platform::widen(c.utf8), c.utf16) << c.utf8;
}

TEST(Narrow, ConvertsUtf16AndReplacesLoneSurrogates) {
    EXPECT_EQ(platform::narrow(L"\x5B57\x4F53.ttf"), "字体.ttf");
    EXPECT_EQ(platform::narrow(L"\xD83D\xDE00"), "\xF0\x9F\x98\x80");
    EXPECT_EQ(platform::narrow(std::wstring(L"a\xDC00"
                                            L"b")),
              "a\xEF\xBF\xBD"
              "b");
    EXPECT_EQ(platform::narrow(std::wstring(L"\xD800")), "\xEF\xBF\xBD");
}

TEST(SystemPath, AbsolutePathsTakeTheLongFormResolvedAndOthersStayAsTheyAre) {
    const std::vector<WideCase> cases = {
        {"D:\\Fonts\\a.ttf", L"\\\\?\\D:\\Fonts\\a.ttf"},
        {"D:/Fonts//sub/./x/../a.ttf", L"\\\\?\\D:\\Fonts\\sub\\a.ttf"},
        {"Z:\\", L"\\\\?\\Z:\\"},
        {"\\\\host\\share\\a.ttf", L"\\\\?\\UNC\\host\\share\\a.ttf"},
        {"\\\\?\\D:\\x", L"\\\\?\\D:\\x"},
        {"fonts\\a.ttf", L"fonts\\a.ttf"},
        {"D:a.ttf", L"D:a.ttf"},
        {"字体/a.ttf", L"\x5B57\x4F53/a.ttf"},
    };
    for (const WideCase& c : cases)
        EXPECT_EQ(platform::systemPath(c.utf8), c.utf16) << c.utf8;
}

}  // namespace
