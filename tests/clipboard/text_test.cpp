/*
 * Checks the conversions between the clipboard's 16-bit units and UTF-8, and from Latin-1 bytes to
 * units. The first two tests run tables of inputs in each direction, with malformed text, limits
 * and the edges of each encoded length. The third sends a valid text to units and back, which ties
 * both directions together. Malformed input is not an error in either direction: it becomes U+FFFD
 * and decoding goes on after it.
 */
#include "clipboard/text.h"

#include <gtest/gtest.h>

#include <initializer_list>

namespace {

using clipboard::kTextCap;
using Units = std::vector<std::uint16_t>;

Units repeated(std::uint16_t unit, std::size_t count) {
    return Units(count, unit);
}

// Takes its left side by value so it can append to it and return it. It lets a case put a long run
// of units before the few that matter at its end.
Units operator+(Units a, const Units& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

TEST(TextFromUnits, DecodesUpToTheFirstZeroTheCapOrTheEndOfTheBlock) {
    struct Case {
        const char* name;
        Units block;
        std::string expected;
    };
    // U+FFFD in UTF-8.
    const std::string replacement = "\xEF\xBF\xBD";
    // A pair such as D83D DE00 joins to 0x10000 + 0x3D * 0x400 + 0x200 = U+1F600. The cap counts
    // units, not bytes: a pair that ends at it is decoded whole, while a high surrogate in its
    // last place has lost its partner and becomes a replacement. Expected texts are split after
    // \xBD because a hex escape would take a following "b" as another digit.
    for (const Case& c : std::initializer_list<Case>{
             {"text ends at the first zero", {'a', 'b', 'c', 0, 'd', 'e', 'f', 0}, "abc"},
             {"empty text", {0, 'x', 0}, ""},
             {"empty block", {}, ""},
             {"no closing zero: the block's end ends it", {'h', 'i'}, "hi"},
             {"lone low surrogate between letters",
              {'a', 0xDC00, 'b', 0},
              "a\xEF\xBF\xBD"
              "b"},
             {"surrogate pair", {0xD83D, 0xDE00, 0}, "\xF0\x9F\x98\x80"},
             {"high surrogate before a letter", {0xD800, 'a', 0}, replacement + "a"},
             {"high surrogate last in the block", {'a', 0xD800}, "a" + replacement},
             {"high surrogate before the zero", {0xDBFF, 0, 0xDC00}, replacement},
             {"two highs then a low",
              {0xD800, 0xD800, 0xDC00, 0},
              replacement + "\xF0\x90\x80\x80"},
             {"one to three byte forms",
              {0x7F, 0xE9, 0x7FF, 0x800, 0x5B57, 0xFFFF, 0},
              "\x7F\xC3\xA9\xDF\xBF\xE0\xA0\x80\xE5\xAD\x97\xEF\xBF\xBF"},
             {"largest code point", {0xDBFF, 0xDFFF, 0}, "\xF4\x8F\xBF\xBF"},
             {"more than the cap", repeated('x', kTextCap + 5) + Units{0},
              std::string(kTextCap, 'x')},
             {"exactly the cap without a zero", repeated('y', kTextCap),
              std::string(kTextCap, 'y')},
             {"the cap's last unit is a high surrogate",
              repeated('a', kTextCap - 1) + Units{0xD83D, 0xDE00, 0},
              std::string(kTextCap - 1, 'a') + replacement},
             {"a pair that ends at the cap",
              repeated('a', kTextCap - 2) + Units{0xD83D, 0xDE00, 'z'},
              std::string(kTextCap - 2, 'a') + "\xF0\x9F\x98\x80"},
         }) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(clipboard::textFromUnits(c.block), c.expected);
    }
}

TEST(UnitsFromUtf8, WellFormedSequencesAreKeptAndEveryBadByteIsOneReplacement) {
    struct Case {
        const char* name;
        std::string bytes;
        // The most units the result may hold, not the most bytes read.
        std::size_t limit;
        Units expected;
    };
    // A bad sequence gives one replacement per byte, not one for the whole: E5 AD cut short gives
    // two, F4 90 80 80 gives four. The limit may split a pair: after "a" one place is left of 2,
    // so only D83D fits. The string holding a zero is given its length, as it would otherwise end
    // at that zero.
    for (const Case& c : std::initializer_list<Case>{
             {"ascii", "abc", 10, {'a', 'b', 'c'}},
             {"nul kept for the reader to cut at", std::string("a\0b", 3), 10, {'a', 0, 'b'}},
             {"two and three bytes", "\xC3\xA9\xE5\xAD\x97", 10, {0xE9, 0x5B57}},
             {"four bytes become a pair", "\xF0\x9F\x98\x80", 10, {0xD83D, 0xDE00}},
             {"largest code point", "\xF4\x8F\xBF\xBF", 10, {0xDBFF, 0xDFFF}},
             {"stray byte",
              "a\xFF"
              "b",
              10,
              {'a', 0xFFFD, 'b'}},
             {"lone continuation byte", "\x80", 10, {0xFFFD}},
             {"overlong slash", "\xC0\xAF", 10, {0xFFFD, 0xFFFD}},
             {"overlong three bytes", "\xE0\x80\xAF", 10, {0xFFFD, 0xFFFD, 0xFFFD}},
             {"encoded surrogate", "\xED\xA0\x80", 10, {0xFFFD, 0xFFFD, 0xFFFD}},
             {"beyond U+10FFFF", "\xF4\x90\x80\x80", 10, {0xFFFD, 0xFFFD, 0xFFFD, 0xFFFD}},
             {"cut short at the end", "a\xE5\xAD", 10, {'a', 0xFFFD, 0xFFFD}},
             {"cut short before a letter",
              "\xE5"
              "a",
              10,
              {0xFFFD, 'a'}},
             {"limit", "abcdef", 4, {'a', 'b', 'c', 'd'}},
             {"limit inside a pair keeps its high half", "a\xF0\x9F\x98\x80", 2, {'a', 0xD83D}},
         }) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(clipboard::unitsFromUtf8(c.bytes, c.limit), c.expected);
    }
}

TEST(UnitsFromUtf8, ValidTextSurvivesTheRoundTripThroughUnits) {
    // Holds characters of one, two, three and four bytes, the last of which needs a surrogate
    // pair.
    const std::string text = "D:\\字体\\新建 文件夹/😀 café\tend";
    Units units = clipboard::unitsFromUtf8(text, kTextCap);
    // unitsFromUtf8 adds no closing zero, so one is added here, as a block of clipboard text has
    // it.
    units.push_back(0);
    EXPECT_EQ(clipboard::textFromUnits(units), text);
}

TEST(UnitsFromLatin1, EveryByteIsItsOwnCodePoint) {
    // Bytes from 0x80 up must be widened as unsigned: a sign-extended 0xE9 would become 0xFFE9.
    // Unlike in UTF-8, no byte is malformed here, so even 0xFF stays as it is.
    EXPECT_EQ(clipboard::unitsFromLatin1("caf\xE9\xFF", 10), (Units{'c', 'a', 'f', 0xE9, 0xFF}));
    EXPECT_EQ(clipboard::unitsFromLatin1("abc", 2), (Units{'a', 'b'}));
}

}  // namespace
