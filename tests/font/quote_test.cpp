/*
 * Checks that quoting leaves printable text as it is, emoji included, and escapes the rest.
 */
#include "font/quote.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

TEST(Quoted, EscapesWhatDoesNotPrint) {
    struct Case {
        std::string text, quoted;
    };
    const std::vector<Case> cases = {
        {"", R"("")"},
        {"plain 1.5", R"("plain 1.5")"},
        {"\"\\", R"("\"\\")"},
        {"\a\b\f\n\r\t\v", R"("\a\b\f\n\r\t\v")"},
        {std::string("\x00\x1b\x7f", 3), R"("\x00\x1b\x7f")"},
        {"字体 é", R"("字体 é")"},
        {"\xff"
         "a\xc3",
         R"("\xffa\xc3")"},                     // bytes that are no UTF-8
        {"\xc0\xaf", R"("\xc0\xaf")"},          // an overlong "/"
        {"\xed\xa0\x80", R"("\xed\xa0\x80")"},  // a surrogate
        {"\xc2\xa0\xe2\x80\x8b\xef\xbb\xbf", R"("\u00a0\u200b\ufeff")"},
        {"\xc2\x85", R"("\u0085")"},
        {"\xf3\xa0\x80\x81", R"("\U000e0001")"},
        {"\xf0\x9f\x98\x80", "\"\xf0\x9f\x98\x80\""},  // an emoji prints
        {"na\x01\xff", R"("na\x01\xff")"},             // a spoilt table tag
    };
    for (const Case& c : cases)
        EXPECT_EQ(font::quoted(c.text), c.quoted) << c.quoted;
}

}  // namespace
