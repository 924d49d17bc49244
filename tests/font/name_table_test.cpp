/*
 * Checks how a font's name table is read: UTF-16 text is decoded to UTF-8, records come back in
 * table order, and a table whose records or strings leave its bounds is refused with an
 * end-of-file text. Well-formed tables come from the shared font builder. Those with deliberate
 * offsets and lengths are written field by field, because the builder's callers give it only the
 * records and their strings.
 */
#include "font/name_table.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/font_builder.h"

namespace {

using testsupport::Bytes;
using testsupport::NameEntry;

struct DecodeCase {
    Bytes utf16;
    std::string utf8;
};

// A surrogate without its partner becomes one U+FFFD (EF BF BD) and takes no other unit with it:
// in D83D D83D DE00 the first unit is replaced and the next two still pair up. The pair gives
// 0x10000 + (0x3D << 10) + 0x200 = 0x1F600. A single byte left at the end also becomes U+FFFD.
TEST(DecodeUtf16BigEndian, FollowsTheSurrogateAndOddByteRules) {
    const std::vector<DecodeCase> cases = {
        {{}, ""},
        {{0x00, 'A', 0x66, 0x68}, "A晨"},
        // No byte-order mark handling: FE FF is the character U+FEFF, kept.
        {{0xFE, 0xFF, 0x00, 'D'},
         "\xEF\xBB\xBF"
         "D"},
        {{0xFF, 0xFE, 0x00, 'D'},
         "\xEF\xBF\xBE"
         "D"},
        {{0xD8, 0x3D, 0xDE, 0x00}, "\xF0\x9F\x98\x80"},  // U+1F600
        {{0x00, 'a', 0xDC, 0x00, 0x00, 'b'},
         "a\xEF\xBF\xBD"
         "b"},  // lone low
        {{0xD8, 0x3D, 0x00, 'b'},
         "\xEF\xBF\xBD"
         "b"},                                                                   // high, no low
        {{0x00, 'a', 0xD8, 0x3D}, "a\xEF\xBF\xBD"},                              // high at end
        {{0xD8, 0x3D, 0xD8, 0x3D, 0xDE, 0x00}, "\xEF\xBF\xBD\xF0\x9F\x98\x80"},  // high, pair
        {{0x00, 'a', 0x00}, "a\xEF\xBF\xBD"},                                    // odd byte
        {{0x7A}, "\xEF\xBF\xBD"},
    };
    for (const DecodeCase& c : cases)
        EXPECT_EQ(font::decodeUtf16BigEndian(c.utf16), c.utf8) << testing::PrintToString(c.utf16);
}

TEST(ReadNameRecords, DeliversEveryRecordInTableOrderWithItsText) {
    const Bytes table = testsupport::nameTable({
        {3, 1, 1033, 4, testsupport::utf16be("Dawn Bold")},
        {1, 0, 0, 1, testsupport::bytesOf("Mac")},
        {3, 3, 2052, 1, {0xB3, 0xBF, 0xB9, 0xE2}},  // GB2312 bytes, kept raw
        {3, 1, 2052, 1, {}},
        {3, 10, 1033, 1, {0x00, 'X'}},
    });
    auto records = font::readNameRecords(table);
    ASSERT_TRUE(records) << records.error().text;
    ASSERT_EQ(records->size(), 5u);
    // Only the record of platform 3, encoding 1 with text shows decoding; the Macintosh, GB2312
    // and encoding 10 strings are expected byte for byte. The last one therefore keeps its zero
    // byte, and needs the explicit length 2 because a plain literal would end at that zero.
    const std::vector<std::string> texts = {"Dawn Bold", "Mac", "\xB3\xBF\xB9\xE2", "",
                                            std::string("\0X", 2)};
    for (std::size_t i = 0; i < texts.size(); ++i)
        EXPECT_EQ(font::recordText((*records)[i]), texts[i]) << i;
    EXPECT_EQ((*records)[2].platformId, 3);
    EXPECT_EQ((*records)[2].encodingId, 3);
    EXPECT_EQ((*records)[2].languageId, 2052);
    EXPECT_EQ((*records)[0].nameId, 4);
}

// A table `size` bytes long with one family-name record of `platform` whose string has
// `length` bytes at storage offset plus `stringOffset`; the rest is filled with "x".
Bytes oneRecordTable(std::uint16_t storage, std::uint16_t stringOffset, std::uint16_t length,
                     std::size_t size, std::uint16_t platform = 3) {
    Bytes table(size, 'x');
    auto put = [&](std::size_t at, std::uint16_t value) {
        table.at(at) = static_cast<std::uint8_t>(value >> 8);
        table.at(at + 1) = static_cast<std::uint8_t>(value);
    };
    // Three 16-bit header fields (6 bytes) and six record fields (12 bytes), so storage can begin
    // at 18 at the earliest without overlapping them. `size` must be at least 18, or `at` throws
    // in `put`.
    const std::uint16_t fields[] = {0, 1, storage, platform, 1, 0x0804, 1, length, stringOffset};
    for (std::size_t i = 0; i < std::size(fields); ++i)
        put(2 * i, fields[i]);
    return table;
}

TEST(ReadNameRecords, TakesStorageOffsetPlusStringOffsetInFull) {
    // 0xFFF0 + 0x0030 wraps to 0x0020 in 16 bits; the string lies at 65,568.
    Bytes table = oneRecordTable(0xFFF0, 0x0030, 2, 0x10022);
    table[0x10020] = 'O', table[0x10021] = 'K';
    // A decoy at the wrapped position: a 16-bit sum would read "NO" from here instead of failing,
    // and the comparison below would show it.
    table[0x20] = 'N', table[0x21] = 'O';
    auto records = font::readNameRecords(table);
    ASSERT_TRUE(records) << records.error().text;
    const auto string = (*records)[0].string;
    EXPECT_EQ(std::string(string.begin(), string.end()), "OK");
}

struct FailureCase {
    const char* what;
    Bytes table;
    std::string text;
};

TEST(ReadNameRecords, FailsOnTablesCutShortAndStringsOutside) {
    const Bytes good = testsupport::nameTable({{3, 1, 1033, 1, testsupport::utf16be("Dawn")},
                                               {3, 1, 2052, 1, testsupport::utf16be("晨光")}});
    auto cut = [&](std::size_t size) {
        return Bytes(good.begin(), good.begin() + static_cast<std::ptrdiff_t>(size));
    };
    // The text tells where the data ran out: "EOF" when no byte is left at the start of a header
    // or record, "unexpected EOF" when one is cut inside or a string leaves the table. For example
    // 18 + 0 + 4 = 22 exceeds 21. An empty string must also start within the table, and the bounds
    // hold for records of platform 1 too.
    const std::vector<FailureCase> cases = {
        {"empty table", {}, "EOF"},
        {"inside the header", cut(4), "unexpected EOF"},
        {"where the first record begins", cut(6), "EOF"},
        {"inside the second record", cut(6 + 12 + 5), "unexpected EOF"},
        {"where the second record begins", cut(6 + 12), "EOF"},
        {"string ends one byte past the table", oneRecordTable(18, 0, 4, 21), "unexpected EOF"},
        {"string starts past the table", oneRecordTable(18, 10, 0, 21), "unexpected EOF"},
        {"string of another platform outside", oneRecordTable(18, 0, 50, 21, 1), "unexpected EOF"},
    };
    for (const FailureCase& c : cases) {
        auto records = font::readNameRecords(c.table);
        ASSERT_FALSE(records) << c.what;
        EXPECT_EQ(records.error().text, c.text) << c.what;
    }
    // A string that ends exactly at the table's end is inside it.
    EXPECT_TRUE(font::readNameRecords(oneRecordTable(18, 0, 3, 21)));
}

}  // namespace
