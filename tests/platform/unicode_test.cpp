#include "platform/unicode.h"

#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

namespace {

struct Utf8Case {
    std::string text;
    std::vector<char32_t> characters;
};

TEST(CodePointsOfUtf8, EachByteOutsideAValidSequenceIsOneReplacementCharacter) {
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
        EXPECT_EQ(platform::codePointsOfUtf8(c.text), c.characters)
            << testing::PrintToString(c.text);
        // The same characters, as UTF-16 and back: a replacement where each bad byte was.
        const std::string back = platform::utf8OfUtf16(platform::utf16OfUtf8(c.text));
        EXPECT_EQ(platform::codePointsOfUtf8(back), c.characters) << testing::PrintToString(c.text);
    }
}

TEST(DecodeUtf8Sequence, TellsTheLengthOfTheFirstWellFormedSequenceOrNone) {
    const struct {
        std::string bytes;
        std::size_t length;
        char32_t point;
    } cases[] = {
        {"", 0, 0},
        {"A", 1, 'A'},
        {"\xC3\xA9x", 2, 0xE9},
        {"\xE5\x87\x89", 3, 0x51C9},
        {"\xF0\x9F\x98\x80", 4, 0x1F600},
        {"\xC3", 0, 0},
        {"\x80", 0, 0},
        {"\xED\xA0\x80", 0, 0},
    };
    for (const auto& c : cases) {
        char32_t point = 0;
        EXPECT_EQ(platform::decodeUtf8Sequence(c.bytes, point), c.length)
            << testing::PrintToString(c.bytes);
        if (c.length != 0) {
            EXPECT_EQ(point, c.point) << testing::PrintToString(c.bytes);
        }
    }
}

// Names from the system keep a lone surrogate in WTF-8; valid UTF-16 converts as in text.
TEST(LoneSurrogates, KeptInWtf8AndBackReplacedInText) {
    using platform::LoneSurrogates;
    struct Case {
        std::vector<std::uint16_t> units;
        std::string wtf8;
        std::string text;
    };
    const std::vector<Case> cases = {
        {{0x61, 0xD800, 0x62}, "a\xED\xA0\x80" "b", "a\xEF\xBF\xBD" "b"},
        {{0xDC00}, "\xED\xB0\x80", "\xEF\xBF\xBD"},
        {{0xDBFF, 0xDBFF, 0xDFFF}, "\xED\xAF\xBF\xF4\x8F\xBF\xBF", "\xEF\xBF\xBD\xF4\x8F\xBF\xBF"},
        {{0xDFFF, 0xD800}, "\xED\xBF\xBF\xED\xA0\x80", "\xEF\xBF\xBD\xEF\xBF\xBD"},
        {{0xD83D, 0xDE00, 0x5B57}, "\xF0\x9F\x98\x80字", "\xF0\x9F\x98\x80字"},
    };
    const std::size_t all = std::numeric_limits<std::size_t>::max();
    for (const Case& c : cases) {
        EXPECT_EQ(platform::utf8OfUtf16(c.units, LoneSurrogates::Keep), c.wtf8);
        EXPECT_EQ(platform::utf8OfUtf16(c.units), c.text);
        EXPECT_EQ(platform::utf16OfUtf8(c.wtf8, all, LoneSurrogates::Keep), c.units) << c.wtf8;
    }
    // Text mode reads an encoded surrogate as three bad bytes, as before.
    EXPECT_EQ(platform::utf16OfUtf8("\xED\xA0\x80"),
              (std::vector<std::uint16_t>{0xFFFD, 0xFFFD, 0xFFFD}));
}

}  // namespace
