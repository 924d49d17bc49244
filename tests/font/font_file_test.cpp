/*
 * Builds small fonts in memory, damages them in chosen places and checks the exact text that comes
 * back. The bytes go to a temporary file first, because parseFont takes an open file; readTable
 * then works on the font that parseFont gave. Two helpers flatten these steps into one string, so
 * that a success, an absent table and a failure can be compared alike. The constants near the top
 * feed two parse suites that share one parameterised test, while later tests read single tables,
 * change each byte in turn and decode the numbers of WOFF 2.0.
 */
#include "font/font_file.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <optional>
#include <string>
#include <vector>

#include "font/byte_reader.h"
#include "font/name_table.h"
#include "font/woff2.h"
#include "tests/support/font_builder.h"
#include "tests/support/temp_dir.h"

namespace {

using testsupport::Bytes;
using testsupport::Table;
using testsupport::TempDir;
using testsupport::Woff2Parts;

// "ok" when the bytes parse as a font, else the parse's failure text.
std::string parseText(const Bytes& bytes) {
    // Declared first and so destroyed last, after the font that has taken over the open file in
    // this directory.
    TempDir tmp;
    testsupport::writeFile(tmp / "f.ttf", testsupport::textOf(bytes));
    auto file = platform::openForReading(tmp / "f.ttf");
    if (!file) return "open failed: " + file.error().text;
    auto font = font::parseFont(std::move(*file));
    return font ? "ok" : font.error().text;
}

// The table's bytes as text, "absent", or the read's failure text.
std::string tableText(const Bytes& bytes, const char (&tag)[5]) {
    TempDir tmp;
    testsupport::writeFile(tmp / "f.ttf", testsupport::textOf(bytes));
    auto file = platform::openForReading(tmp / "f.ttf");
    if (!file) return "open failed: " + file.error().text;
    auto font = font::parseFont(std::move(*file));
    if (!font) return "parse failed: " + font.error().text;
    auto table = font::readTable(*font, font::tag(tag));
    if (!table) return table.error().text;
    // An empty table gives an empty text instead, so a table of no bytes and a missing one stay
    // apart.
    if (!*table) return "absent";
    return testsupport::textOf(**table);
}

Bytes cut(Bytes bytes, std::size_t size) {
    bytes.resize(size);
    return bytes;
}

Bytes with(Bytes bytes, std::size_t at, std::uint8_t value) {
    bytes.at(at) = value;
    return bytes;
}

// The constants below are built from one another and are initialised in the order they are
// written, so kHead must stay above kTwoTables, and that above kSfnt and kWoff.
const Bytes kHead = testsupport::minimalHead();
const std::vector<Table> kTwoTables = {{"head", kHead}, {"name", testsupport::bytesOf("NAME")}};

struct ParseCase {
    const char* what;
    Bytes bytes;
    std::string text;
};

// googletest finds this by argument type, so it has to stay in ParseCase's namespace. It names a
// failing case by its label instead of dumping the struct.
void PrintTo(const ParseCase& c, std::ostream* out) {
    *out << c.what;
}

class ParseFailure : public testing::TestWithParam<ParseCase> {};

// "ok" is one more expected text here, so files that must parse run through the same test as those
// that must fail.
TEST_P(ParseFailure, GivesItsText) {
    EXPECT_EQ(parseText(GetParam().bytes), GetParam().text);
}

const Bytes kSfnt = testsupport::sfnt(kTwoTables);
const Bytes kWoff = testsupport::woff(kTwoTables);

// Takes raw directory bytes and a separate count, so a case can promise more entries than it
// spells out: {5, 0x04} with a count of 2 and a cut behind it leaves nothing for the second entry.
Woff2Parts woff2WithDirectory(Bytes directory, std::uint16_t numTables) {
    auto parts = testsupport::woff2Parts({});
    parts.directory = std::move(directory);
    parts.numTables = numTables;
    return parts;
}

// "EOF" stands for a file that is empty or ends where an entry would begin, "unexpected EOF" for
// one that ends inside something. The first four bytes count as part of the header, so a file of
// just those four is of the second kind.
INSTANTIATE_TEST_SUITE_P(
    Layouts, ParseFailure,
    testing::Values(
        ParseCase{"empty file", {}, "EOF"},
        ParseCase{"ends inside the first four bytes", {0, 1}, "unexpected EOF"},
        ParseCase{"ends after the first four bytes", {0, 1, 0, 0}, "unexpected EOF"},
        ParseCase{"ends inside the header", cut(kSfnt, 11), "unexpected EOF"},
        ParseCase{"ends where the first entry begins", cut(kSfnt, 12), "EOF"},
        ParseCase{"ends where the second entry begins", cut(kSfnt, 28), "EOF"},
        ParseCase{"ends inside an entry", cut(kSfnt, 20), "unexpected EOF"},
        ParseCase{"collection", testsupport::bytesOf("ttcf\0\1\0\0"), "unsupported font format"},
        ParseCase{"unknown signature", testsupport::bytesOf("wOFX"), "unsupported font format"},
        ParseCase{"a tag twice", testsupport::sfnt({{"head", kHead}, {"name", {}}, {"name", {}}}),
                  "found multiple \"name\" tables"},
        ParseCase{"an unprintable tag twice",
                  testsupport::sfnt({{"head", kHead}, {"n\"\1\xff", {}}, {"n\"\1\xff", {}}}),
                  "found multiple \"n\\\"\\x01\\xff\" tables"},
        ParseCase{"no head table", testsupport::sfnt({{"name", {}}}), "missing head table in font"},
        ParseCase{"no tables at all", testsupport::sfnt({}), "missing head table in font"},
        ParseCase{"OpenType with CFF", testsupport::sfnt(kTwoTables, font::tag("OTTO")), "ok"},
        ParseCase{"Apple's tag", testsupport::sfnt(kTwoTables, font::tag("true")), "ok"},
        ParseCase{"Type 1 layout", testsupport::sfnt(kTwoTables, font::tag("typ1")), "ok"},
        ParseCase{"WOFF 1.0 ends inside its header", cut(kWoff, 43), "unexpected EOF"},
        ParseCase{"WOFF 1.0 ends inside an entry", cut(kWoff, 44 + 25), "unexpected EOF"},
        ParseCase{"WOFF 1.0 ends between entries", cut(kWoff, 44 + 20), "EOF"},
        ParseCase{"WOFF 1.0 without head", testsupport::woff({{"name", {}}}),
                  "missing head table in font"},
        ParseCase{"WOFF 1.0 with a tag twice",
                  testsupport::woff({{"head", kHead}, {"head", kHead}}),
                  "found multiple \"head\" tables"}));

// An entry is a flag byte, 5 for name and 63 for a tag spelled out, then a length in groups of
// seven bits whose top bit says that more follow. A first byte 0x80 adds only zeros. 0x90 with
// four more bytes would shift 0x10 up by 28 bits to 2^32, which does not fit 32 bits.
INSTANTIATE_TEST_SUITE_P(
    Woff2, ParseFailure,
    testing::Values(
        ParseCase{"a valid file", testsupport::woff2(kTwoTables), "ok"},
        ParseCase{"no head is needed", testsupport::woff2({{"name", {1, 2}}}), "ok"},
        ParseCase{"ends inside its header", cut(testsupport::woff2(kTwoTables), 47),
                  "unexpected EOF"},
        ParseCase{"leading zero",
                  testsupport::assembleWoff2(woff2WithDirectory({5, 0x80, 0x01}, 1)),
                  "leading zero is invalid"},
        ParseCase{"overflow",
                  testsupport::assembleWoff2(woff2WithDirectory({5, 0x90, 0x80, 0x80, 0x80, 0x00}, 1)),
                  "top seven bits are set, about to overflow"},
        ParseCase{"six bytes",
                  testsupport::assembleWoff2(woff2WithDirectory({5, 0x81, 0x80, 0x80, 0x80, 0x80, 0x00}, 1)),
                  "UIntBase128 sequence exceeds 5 bytes"},
        ParseCase{"directory ends between entries",
                  cut(testsupport::assembleWoff2(woff2WithDirectory({5, 0x04}, 2)), 48 + 2),
                  "EOF"},
        ParseCase{"directory ends inside a number",
                  cut(testsupport::assembleWoff2(woff2WithDirectory({5, 0x84}, 1)), 48 + 2),
                  "unexpected EOF"},
        ParseCase{"directory ends inside a spelled-out tag",
                  cut(testsupport::assembleWoff2(woff2WithDirectory({63, 'a', 'b'}, 1)), 48 + 3),
                  "unexpected EOF"},
        ParseCase{"four zero bytes after the data",
                  [] {
                      auto parts = testsupport::woff2Parts(kTwoTables);
                      // The data is padded to a multiple of four bytes, so three zeros are the
                      // most that can be right; the next case holds the other side of the limit.
                      parts.trailing.assign(4, 0);
                      return testsupport::assembleWoff2(parts);
                  }(),
                  "woff2: 4 bytes follow the compressed data, more than 3 bytes of padding"},
        ParseCase{"three zero bytes after the data",
                  [] {
                      auto parts = testsupport::woff2Parts(kTwoTables);
                      parts.trailing.assign(3, 0);
                      return testsupport::assembleWoff2(parts);
                  }(),
                  "ok"},
        ParseCase{"a non-zero byte after the data",
                  [] {
                      auto parts = testsupport::woff2Parts(kTwoTables);
                      // Two bytes are within the limit and the first is zero, so it is the value
                      // of the second that must be noticed.
                      parts.trailing = {0, 7};
                      return testsupport::assembleWoff2(parts);
                  }(),
                  "woff2: a non-zero byte follows the compressed data"},
        ParseCase{"extended metadata",
                  [] {
                      auto parts = testsupport::woff2Parts(kTwoTables);
                      parts.metaOffset = 100, parts.metaLength = 4;
                      return testsupport::assembleWoff2(parts);
                  }(),
                  "woff2: extended metadata is not supported"},
        ParseCase{"private data",
                  [] {
                      auto parts = testsupport::woff2Parts(kTwoTables);
                      parts.privLength = 4;
                      return testsupport::assembleWoff2(parts);
                  }(),
                  "woff2: private data is not supported"},
        ParseCase{"broken Brotli stream",
                  [] {
                      auto parts = testsupport::woff2Parts(kTwoTables);
                      parts.compressed = {0xFF, 0xFF, 0xFF, 0xFF};
                      parts.trailing = {};
                      return testsupport::assembleWoff2(parts);
                  }(),
                  "woff2: brotli: decoding failed: PADDING_2"},
        ParseCase{"tables longer than the data",
                  [] {
                      auto parts = testsupport::woff2Parts({{"name", {1, 2, 3}}});
                      // The stream unpacks to 3 bytes while the directory claims 4; the next case
                      // claims 2. The sums must agree exactly, since tables are found by adding up
                      // the lengths.
                      parts.directory = {5, 4};
                      return testsupport::assembleWoff2(parts);
                  }(),
                  "woff2: the decompressed data has 3 bytes, the tables 4"},
        ParseCase{"data longer than the tables",
                  [] {
                      auto parts = testsupport::woff2Parts({{"name", {1, 2, 3}}});
                      parts.directory = {5, 2};
                      return testsupport::assembleWoff2(parts);
                  }(),
                  "woff2: the decompressed data is larger than the 2 bytes of its tables"},
        ParseCase{"a claim beyond the cap",
                  [] {
                      auto parts = testsupport::woff2Parts({{"name", {1, 2, 3}}});
                      parts.directory = {5};
                      // 0xFFFFFFF0 still fits the number format, so it is the cap of 256 MiB that
                      // refuses it and not the number reader.
                      auto huge = testsupport::uintBase128(0xFFFFFFF0);
                      parts.directory.insert(parts.directory.end(), huge.begin(), huge.end());
                      return testsupport::assembleWoff2(parts);
                  }(),
                  "woff2: the tables claim 4294967280 bytes of font data, more than the "
                  "268435456 this reader accepts"},
        ParseCase{"transformed loca with a length",
                  [] {
                      auto parts = testsupport::woff2Parts({});
                      parts.numTables = 1;
                      parts.directory = {11, 4, 2};  // loca, version 0 (transformed), length 2
                      return testsupport::assembleWoff2(parts);
                  }(),
                  "woff2: table directory: the transformed loca table has transform length "
                  "2, not 0"},
        ParseCase{"collection index out of range",
                  [] {
                      auto parts = testsupport::woff2Parts(kTwoTables);
                      // The flavor is what makes the reader expect a collection directory. Indices
                      // count from 0, so with two tables 2 is the first one out of range; the next
                      // case uses 0 and 1.
                      parts.flavor = font::tag("ttcf");
                      // version, one font of two tables, flavor, indices 1 and 2
                      parts.collection = {0, 1, 0, 0, 1, 2, 0, 1, 0, 0, 1, 2};
                      return testsupport::assembleWoff2(parts);
                  }(),
                  "woff2: collection directory: font 0 names table index 2, but there are 2 "
                  "tables"},
        ParseCase{"collection within range",
                  [] {
                      auto parts = testsupport::woff2Parts(kTwoTables);
                      parts.flavor = font::tag("ttcf");
                      parts.collection = {0, 1, 0, 0, 1, 2, 0, 1, 0, 0, 0, 1};
                      return testsupport::assembleWoff2(parts);
                  }(),
                  "ok"}));

TEST(ReadTable, GivesTheSameBytesInEveryLayout) {
    // The text is long and repeats itself, so its compressed form is shorter than the plain one
    // and the compressed path is really taken.
    const Bytes name = testsupport::nameTable(
        {{3, 1, 1033, 1,
          testsupport::utf16be(
              "A family name long enough to be worth compressing, compressing, compressing")}});
    // The name table lies between two others, so a wrong offset or length would bring in a
    // neighbour's bytes.
    const std::vector<Table> tables = {{"head", kHead}, {"name", name}, {"post", {9, 9, 9}}};
    const std::string expected = testsupport::textOf(name);
    EXPECT_EQ(tableText(testsupport::sfnt(tables), "name"), expected);
    EXPECT_EQ(tableText(testsupport::woff(tables, true), "name"), expected);
    EXPECT_EQ(tableText(testsupport::woff(tables, false), "name"), expected);
    EXPECT_EQ(tableText(testsupport::woff2(tables), "name"), expected);
    EXPECT_EQ(tableText(testsupport::woff2(tables), "post"), "\x09\x09\x09");
    EXPECT_EQ(tableText(testsupport::sfnt(tables), "cmap"), "absent");
    EXPECT_EQ(tableText(testsupport::woff2(tables), "cmap"), "absent");
}

// Plain and WOFF 1.0 fonts refuse a repeated tag while parsing; WOFF 2.0 accepts it, and the later
// entry is the one read.
TEST(ReadTable, RepeatedTagInWoff2CountsWithItsLaterEntry) {
    EXPECT_EQ(tableText(testsupport::woff2({{"name", testsupport::bytesOf("first")},
                                            {"head", kHead},
                                            {"name", testsupport::bytesOf("second")}}),
                        "name"),
              "second");
}

// Sets bytes 4..7 of the table directory entry `index` counted in the plain layout, where
// offset and length lie at 8 and 12 within the entry.
Bytes withEntryField(Bytes bytes, std::size_t entry, std::size_t field, std::uint32_t value) {
    const std::size_t at = 12 + 16 * entry + field;
    for (int i = 0; i < 4; ++i)
        bytes.at(at + static_cast<std::size_t>(i)) =
            static_cast<std::uint8_t>(value >> (24 - 8 * i));
    return bytes;
}

TEST(ReadTable, ReportsTablesThatTheFileCannotHold) {
    const Bytes font = testsupport::sfnt(kTwoTables);
    // The parse reads no table, so only asking for the table finds the fault.
    EXPECT_EQ(tableText(withEntryField(font, 1, 8, 0xFFFFFF00), "name"), "EOF");
    // A length equal to the whole file fits by itself, but not from the table's offset on, so
    // offset and length must be checked together.
    EXPECT_EQ(
        tableText(withEntryField(font, 1, 12, static_cast<std::uint32_t>(font.size())), "name"),
        "EOF");
    // Added in 32 bits, an offset of 60 and this length would wrap to 59 and seem to fit.
    EXPECT_EQ(tableText(withEntryField(font, 1, 12, 0xFFFFFFFF), "name"), "EOF");
}

// A WOFF 1.0 font whose only name table is stored as `stored` and claims `length` bytes.
Bytes woffWithStoredName(const Bytes& stored, std::uint32_t length) {
    // Stored without compression, so the bytes go in unchanged. An original length above the
    // stored one is what marks a WOFF table as compressed, and that sends `stored` to zlib.
    Bytes font = testsupport::woff({{"head", kHead}, {"name", stored}}, false);
    // The second entry's original length, at 44 + 20 + 12.
    const std::size_t at = 44 + 20 + 12;
    for (int i = 0; i < 4; ++i)
        font.at(at + static_cast<std::size_t>(i)) =
            static_cast<std::uint8_t>(length >> (24 - 8 * i));
    return font;
}

TEST(ReadTable, ReportsBrokenCompressedWoffTables) {
    Bytes deflated(64);
    // zlib's lengths are longs, which hold 32 bits on Windows.
    uLongf size = static_cast<uLongf>(deflated.size());
    const Bytes plain = testsupport::bytesOf("0123456789abcdef0123456789abcdef");
    ASSERT_EQ(compress2(deflated.data(), &size, plain.data(), static_cast<uLong>(plain.size()), 9),
              Z_OK);
    deflated.resize(size);
    // If the stream were not shorter than 32 bytes, a claim of 32 would not mark the table as
    // compressed, and the cases below would not reach zlib.
    ASSERT_LT(deflated.size(), plain.size());

    EXPECT_EQ(tableText(woffWithStoredName(deflated, 32), "name"), testsupport::textOf(plain));
    // More claimed than the stream holds: the inflated data falls short.
    EXPECT_EQ(tableText(woffWithStoredName(deflated, 40), "name"), "unexpected EOF");
    // The stream cut short before its end.
    EXPECT_EQ(tableText(woffWithStoredName(cut(deflated, 6), 32), "name"), "unexpected EOF");
    // The first two bytes of a zlib stream, read as one number, must be a multiple of 31. Raising
    // the first from 0x78 to 0x79 adds 256, which leaves 8 over.
    EXPECT_EQ(tableText(woffWithStoredName(with(deflated, 0, 0x79), 32), "name"),
              "zlib: incorrect header check");
    // A huge claim is refused before anything is allocated for it.
    EXPECT_EQ(tableText(woffWithStoredName(deflated, 0x7FFFFFFF), "name"),
              "table \"name\" claims 2147483647 bytes, more than the 268435456 this reader "
              "accepts");
}

}  // namespace

namespace {

// Every single-byte change to a small font of each layout either reads or fails with a text;
// under the sanitizers this also shows that no change makes the reader step outside its data.
TEST(FontReader, SurvivesEveryByteOfAFontChanged) {
    const std::vector<Table> tables = testsupport::familyNameTables("晨光", "Dawn");
    const std::vector<std::pair<const char*, Bytes>> fonts = {
        {"sfnt", testsupport::sfnt(tables)},
        {"woff", testsupport::woff(tables)},
        {"woff2", testsupport::woff2(tables)},
    };
    TempDir tmp;
    const std::string path = tmp / "f.ttf";
    const std::string expectedName = testsupport::textOf(tables[1].bytes);
    for (const auto& [layout, original] : fonts) {
        // Unchanged, each layout gives the very name table it was built from.
        ASSERT_EQ(tableText(original, "name"), expectedName) << layout;
        for (std::size_t at = 0; at < original.size(); ++at) {
            // The values are the ends of the range and both sides of the top bit, which in WOFF
            // 2.0 lengths says whether another byte follows: 0x7F ends a number, 0x80 continues
            // it.
            for (std::uint8_t value :
                 {std::uint8_t{0x00}, std::uint8_t{0x7F}, std::uint8_t{0x80}, std::uint8_t{0xFF}}) {
                Bytes changed = original;
                changed[at] = value;
                testsupport::writeFile(path, testsupport::textOf(changed));
                auto file = platform::openForReading(path);
                ASSERT_TRUE(file);
                auto font = font::parseFont(std::move(*file));
                std::optional<std::string> failure;
                // Each step runs only if the one before succeeded, and the first failure is kept.
                // A font without the name table, say because its tag was changed, is no failure.
                if (!font) {
                    failure = font.error().text;
                } else if (auto table = font::readTable(*font, font::tag("name")); !table) {
                    failure = table.error().text;
                } else if (*table) {
                    auto records = font::readNameRecords(**table);
                    if (!records) failure = records.error().text;
                }
                if (failure) {
                    // The plus turns the byte into an int, so that it prints as a number and not
                    // as a character.
                    EXPECT_FALSE(failure->empty()) << layout << " byte " << at << " = " << +value;
                }
            }
        }
    }
}

}  // namespace

namespace {

TEST(Woff2Numbers, Read255UInt16InEveryForm) {
    struct Case {
        Bytes bytes;
        std::optional<std::uint16_t> value;  // nullopt: cut short
    };
    const std::vector<Case> cases = {
        {{0}, 0},
        {{252}, 252},
        {{253, 0x12, 0x34}, 0x1234},  // a 16-bit word follows
        {{254, 0}, 506},              // 2 × 253 + the next byte
        {{254, 9}, 515},
        {{255, 0}, 253},  // 253 + the next byte
        {{255, 250}, 503},
        {{}, std::nullopt},
        {{253, 0x12}, std::nullopt},
        {{254}, std::nullopt},
        {{255}, std::nullopt},
    };
    for (const Case& c : cases) {
        font::ByteReader reader(c.bytes);
        auto value = font::read255UInt16(reader);
        if (c.value) {
            ASSERT_TRUE(value) << testing::PrintToString(c.bytes);
            EXPECT_EQ(*value, *c.value) << testing::PrintToString(c.bytes);
            EXPECT_TRUE(reader.atEnd());
        } else {
            ASSERT_FALSE(value) << testing::PrintToString(c.bytes);
            // Even with no byte at all the text is "unexpected EOF" here, unlike a directory that
            // ends between entries.
            EXPECT_EQ(value.error().text, "unexpected EOF");
        }
    }
}

// Transformed glyf and loca (version 0) and a transformed hmtx (version 1) take their
// transformed lengths in the font data; a wrong flag rule would move every later table.
TEST(ReadTable, TablesAfterTransformedOnesAreFoundWhereTheyLie) {
    const Bytes glyf(10, 'g'), hmtx(4, 'h'), name = testsupport::bytesOf("the name table");
    Bytes data = glyf;
    data.insert(data.end(), hmtx.begin(), hmtx.end());
    data.insert(data.end(), name.begin(), name.end());

    auto parts = testsupport::woff2Parts({});
    parts.numTables = 4;
    // The top two bits of the flag byte are the version and the rest the tag. For glyf and loca
    // version 0 means transformed, for hmtx version 1 does. The name table therefore starts at 10
    // + 0 + 4 = 14; taking the original lengths would put it at 100 + 80 + 8 = 188.
    parts.directory = {
        10,       100,
        10,  // glyf, version 0: original 100, transformed 10
        11,       80,
        0,  // loca, version 0: original 80, transformed 0
        0x40 | 3, 8,
        4,  // hmtx, version 1: original 8, transformed 4
        5,        static_cast<std::uint8_t>(name.size()),  // name, version 0: as it is
    };
    parts.compressed = testsupport::brotli(data);
    parts.trailing = {};
    const Bytes font = testsupport::assembleWoff2(parts);
    EXPECT_EQ(tableText(font, "name"), "the name table");
    // The transformed bytes come back as stored, 4 of them and not the original 8. The loca table
    // is present with no bytes, which gives an empty text and not "absent".
    EXPECT_EQ(tableText(font, "hmtx"), "hhhh");
    EXPECT_EQ(tableText(font, "loca"), "");
}

}  // namespace
