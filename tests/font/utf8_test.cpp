#include "font/utf8.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

struct Utf8Case {
    std::string text;
    std::vector<char32_t> characters;
};

TEST(DecodeUtf8, EachByteOutsideAValidSequenceIsOneReplacementCharacter) {
    constexpr char32_t R = 0xFFFD;
    const std::vector<Utf8Case> cases = {
        {"", {}},
        {"Ab", {'A', 'b'}},
        {"凉州", {0x51C9, 0x5DDE}},
        {"\xF0\x9F\x98\x80", {0x1F600}},
        {"\xEF\xBF\xBD", {R}},       // U+FFFD itself
        {"\xEF\xBB\xBF", {0xFEFF}},  // a byte-order mark is a character
        {"a\x80"
         "b",
         {'a', R, 'b'}},                     // stray continuation byte
        {"\xC0\x80", {R, R}},                // overlong NUL
        {"\xE0\x80\x80", {R, R, R}},         // overlong three-byte form
        {"\xED\xA0\x80", {R, R, R}},         // a surrogate
        {"\xF4\x90\x80\x80", {R, R, R, R}},  // beyond U+10FFFF
        {"\xF5\x80", {R, R}},                // no such lead byte
        {"\xE5\x87"
         "A",
         {R, R, 'A'}},         // cut short before another character
        {"\xE5\x87", {R, R}},  // cut short by the end
        {"\xFF", {R}},
        {"\xF4\x8F\xBF\xBF", {0x10FFFF}},
        {"\xED\x9F\xBF", {0xD7FF}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(font::decodeUtf8(c.text), c.characters) << testing::PrintToString(c.text);
    }
}

}  // namespace
