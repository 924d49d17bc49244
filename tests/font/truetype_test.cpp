/*
 * Builds a two-glyph font in memory, changes chosen bytes or tables, and checks whether the parser
 * accepts the result or which error text it gives. Helpers work at two levels: some replace a
 * table before the font is laid out, so that the directory agrees with the new length, and others
 * overwrite bytes of the finished file to make the directory or collection header disagree with
 * the data. The refusal cases feed one parameterised test; the acceptance and character map tests
 * then look up glyphs in fonts that parse.
 */
#include "font/truetype.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "tests/support/font_builder.h"

namespace {

using testsupport::Bytes;
using testsupport::FontRecipe;
using testsupport::Table;

// Overwrites two bytes in big-endian order, the order of all numbers in a TrueType file. The bytes
// must already exist: `at` throws instead of growing the buffer.
void put16(Bytes& bytes, std::size_t at, std::uint16_t value) {
    bytes.at(at) = static_cast<std::uint8_t>(value >> 8);
    bytes.at(at + 1) = static_cast<std::uint8_t>(value);
}

void put32(Bytes& bytes, std::size_t at, std::uint32_t value) {
    put16(bytes, at, static_cast<std::uint16_t>(value >> 16));
    put16(bytes, at + 2, static_cast<std::uint16_t>(value));
}

Bytes be16(std::uint16_t value) {
    return {static_cast<std::uint8_t>(value >> 8), static_cast<std::uint8_t>(value)};
}

Bytes concat(std::initializer_list<Bytes> parts) {
    Bytes out;
    for (const Bytes& part : parts)
        out.insert(out.end(), part.begin(), part.end());
    return out;
}

Bytes be32(std::uint32_t value) {
    return concat(
        {be16(static_cast<std::uint16_t>(value >> 16)), be16(static_cast<std::uint16_t>(value))});
}

// Glyphs 0 and 1, with 'A' mapped to glyph 1. Other tests rely on these numbers: the glyph count
// of 2, the lookup of 'A', and the hmtx case that expects 4 bytes to remain after one 4-byte entry
// is removed.
FontRecipe smallRecipe() {
    FontRecipe recipe;
    recipe.glyphs = {testsupport::simpleGlyph({testsupport::box(0, 0, 500, 500)}),
                     testsupport::simpleGlyph({testsupport::box(0, 0, 1000, 700)})};
    recipe.characters = {{'A', 1}};
    return recipe;
}

std::vector<Table> smallTables() {
    return testsupport::trueTypeTables(smallRecipe());
}

// An absent tag gives empty bytes, the same as an empty table, so callers that shorten the result
// must name a table that exists.
Bytes tableBytes(const std::vector<Table>& tables, const std::string& tag) {
    for (const Table& t : tables)
        if (t.tag == tag) return t.bytes;
    return {};
}

// A font with one table changed by `spoil` before it is laid out.
Bytes withTable(const std::string& tag, const std::function<void(Bytes&)>& spoil) {
    // The change is made before `sfnt` writes the directory, so the recorded length follows it. A
    // head table with one byte removed is thus reported as 53 bytes long and not as running past
    // the file.
    auto tables = smallTables();
    Bytes bytes = tableBytes(tables, tag);
    spoil(bytes);
    testsupport::replaceTable(tables, tag, bytes);
    return testsupport::sfnt(tables);
}

// The table has no directory entry at all; the parser reports such a table as having length 0, as
// in "bad head length: 0".
Bytes without(const std::string& tag) {
    auto tables = smallTables();
    testsupport::dropTable(tables, tag);
    return testsupport::sfnt(tables);
}

// A collection header with `fonts` entries in front of `font`, whose table offsets move with it.
Bytes collectionOf(Bytes font, std::uint32_t version = 0x00010000) {
    // Tag, version, font count and a single font offset, four bytes each.
    const std::uint32_t header = 16;
    const std::uint16_t tables = static_cast<std::uint16_t>(font[4] << 8 | font[5]);
    for (std::size_t i = 0; i < tables; ++i) {
        // The directory follows the 12-byte font header in entries of 16 bytes, each with its
        // table's offset at byte 8. Offsets count from the start of the file, so every one must
        // grow by the 16 bytes put in front, or the parser would look for tables too early.
        const std::size_t at = 12 + 16 * i + 8;
        const std::uint32_t offset = static_cast<std::uint32_t>(
            font[at] << 24 | font[at + 1] << 16 | font[at + 2] << 8 | font[at + 3]);
        put32(font, at, offset + header);
    }
    return concat({testsupport::bytesOf("ttcf"), be32(version), be32(1), be32(header), font});
}

// A format 4 subtable mapping one character to one glyph.
Bytes format4(std::uint16_t character, std::uint16_t glyph, std::uint16_t language = 0) {
    // The delta is added modulo 65536. For 'A' (65) and glyph 1 it is 1 - 65 = 0xFFC0, and 65 +
    // 0xFFC0 = 0x10001 wraps to 1. The second segment is the closing one that format 4 requires:
    // it holds only 0xFFFF, and its delta of 1 wraps that to glyph 0. The 16 words make up the
    // stated length of 32.
    const std::uint16_t delta = static_cast<std::uint16_t>(glyph - character);
    return concat({be16(4), be16(32), be16(language), be16(4), be16(4), be16(1), be16(0),
                   be16(character), be16(0xFFFF), be16(0), be16(character), be16(0xFFFF),
                   be16(delta), be16(1), be16(0), be16(0)});
}

// A format 12 subtable mapping `first`.. to glyphs from `glyph` on.
Bytes format12(std::uint32_t first, std::uint32_t last, std::uint32_t glyph,
               std::uint32_t language = 0) {
    // A 16-byte header and one 12-byte group give the stated length of 28.
    return concat({be16(12), be16(0), be32(28), be32(language), be32(1), be32(first), be32(last),
                   be32(glyph)});
}

struct Record {
    std::uint16_t platform, encoding;
    Bytes subtable;
};

Bytes cmapOf(const std::vector<Record>& records) {
    Bytes head = concat({be16(0), be16(static_cast<std::uint16_t>(records.size()))});
    Bytes bodies;
    // Subtable offsets count from the start of the cmap: 4 header bytes and 8 for each record come
    // first. With two records the first subtable lies at 20, and if that is a 32-byte format 4
    // one, the second lies at 52.
    const std::size_t start = 4 + 8 * records.size();
    for (const Record& r : records) {
        head = concat({head, be16(r.platform), be16(r.encoding),
                       be32(static_cast<std::uint32_t>(start + bodies.size()))});
        bodies = concat({bodies, r.subtable});
    }
    return concat({head, bodies});
}

Bytes withCmap(const Bytes& cmap) {
    auto tables = smallTables();
    testsupport::replaceTable(tables, "cmap", cmap);
    return testsupport::sfnt(tables);
}

// `length` and `pairs` are what the table claims and `pairBytes` is what it really holds, so a
// case can make them disagree. The fixed part is 18 bytes, 4 of table header and 14 of subtable
// header; a correct length is therefore 14 + 6 × pairs, or 20 for one pair.
Bytes withKern(std::uint16_t version, std::uint16_t subtables, std::uint16_t length,
               std::uint16_t coverage, std::uint16_t pairs, std::size_t pairBytes) {
    Bytes kern = concat({be16(version), be16(subtables), be16(0), be16(length), be16(coverage),
                         be16(pairs), be16(6), be16(0), be16(0)});
    kern.resize(kern.size() + pairBytes);
    auto tables = smallTables();
    testsupport::replaceTable(tables, "kern", kern);
    return testsupport::sfnt(tables);
}

struct RefusalCase {
    const char* name;
    Bytes font;
    std::string text;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// RefusalCase. Without it a failing case would print its parameter as raw content, font bytes
// included.
void PrintTo(const RefusalCase& c, std::ostream* out) {
    *out << c.name;
}

// Prefix for malformed data; unsupportedText is for values that the parser recognises but does not
// handle. The tests compare whole strings, so the two must not be mixed up.
std::string bad(const std::string& detail) {
    return "truetype: invalid TrueType format: " + detail;
}
std::string unsupportedText(const std::string& detail) {
    return "truetype: unsupported TrueType feature: " + detail;
}

// Most rows break one thing in a font that otherwise parses, so that the expected text can come
// from one check only. The lambdas that capture `good` by reference run at once, while the list is
// being built, and change copies.
std::vector<RefusalCase> refusalCases() {
    const Bytes good = testsupport::sfnt(smallTables());
    auto tables = smallTables();
    std::vector<RefusalCase> cases = {
        {"eleven bytes", Bytes(good.begin(), good.begin() + 11), bad("TTF data is too short")},
        {"CFF outlines", testsupport::sfnt(tables, 0x4F54544F), bad("bad TTF version")},
        {"Apple true", testsupport::sfnt(tables, 0x74727565), bad("bad TTF version")},
        {"WOFF", testsupport::woff(tables), bad("bad TTF version")},
        {"collection in a collection", collectionOf(collectionOf(good)), bad("recursive TTC")},
        {"collection version 3", collectionOf(good, 0x00030000), bad("bad TTC version")},
        {"collection of no fonts",
         [&] {
             Bytes c = collectionOf(good);
             // The font count is at byte 8 of the collection header, and the offset of the first
             // font at byte 12.
             put32(c, 8, 0);
             return c;
         }(),
         bad("bad number of TTC fonts")},
        {"collection offsets beyond the data",
         [&] {
             Bytes c = collectionOf(good);
             // Each counted font needs a 4-byte offset, so a count equal to the file size asks for
             // four times as many bytes as there are.
             put32(c, 8, static_cast<std::uint32_t>(c.size()));
             return c;
         }(),
         bad("TTC offset table is too short")},
        {"collection font at offset 0",
         [&] {
             Bytes c = collectionOf(good);
             put32(c, 12, 0);
             return c;
         }(),
         bad("bad TTC offset")},
        {"collection font beyond the end",
         [&] {
             Bytes c = collectionOf(good);
             put32(c, 12, static_cast<std::uint32_t>(c.size() + 1));
             return c;
         }(),
         bad("bad TTC offset")},
        {"collection font at the very end",
         [&] {
             Bytes c = collectionOf(good);
             // This offset lies inside the file, but the four bytes left there cannot hold a
             // 12-byte font header.
             put32(c, 12, static_cast<std::uint32_t>(c.size() - 4));
             return c;
         }(),
         bad("TTF data is too short")},
        {"directory longer than the data",
         [&] {
             Bytes f = good;
             // Bytes 4 and 5 hold the number of tables; 2000 entries would need 12 + 16 × 2000 =
             // 32,012 bytes.
             put16(f, 4, 2000);
             return f;
         }(),
         bad("TTF data is too short")},
        {"kept table beyond the data",
         [&] {
             Bytes f = good;
             // The directory is in tag order; find cmap's entry.
             for (std::size_t at = 12; at + 16 <= f.size(); at += 16) {
                 if (f[at] == 'c' && f[at + 1] == 'm' && f[at + 2] == 'a' && f[at + 3] == 'p') {
                     // The table would start 10 bytes before the end and run for 100, ending at
                     // size + 90, which is the sum in the expected text. The acceptance test moves
                     // post out of range in the same way and expects no error, because that table
                     // is not kept.
                     put32(f, at + 8, static_cast<std::uint32_t>(f.size()) - 10);
                     put32(f, at + 12, 100);
                     break;
                 }
             }
             return f;
         }(),
         bad("offset + length too large: " + std::to_string(good.size() + 90))},
        {"head of 53 bytes", withTable("head", [](Bytes& b) { b.pop_back(); }),
         bad("bad head length: 53")},
        {"no head", without("head"), bad("bad head length: 0")},
        {"indexToLocFormat 2", withTable("head", [](Bytes& b) { put16(b, 50, 2); }),
         bad("bad indexToLocFormat: 2")},
        {"maxp of version 0.5", withTable("maxp", [](Bytes& b) { b.resize(6); }),
         bad("bad maxp length: 6")},
        {"no maxp", without("maxp"), bad("bad maxp length: 0")},
        {"cmap of 3 bytes", withCmap({0, 0, 0}), bad("cmap too short")},
        {"no cmap", without("cmap"), bad("cmap too short")},
        {"cmap records beyond the table", withCmap(concat({be16(0), be16(2), be32(0x00030001)})),
         bad("cmap too short")},
        {"only a Macintosh encoding", withCmap(cmapOf({{1, 0, format4('A', 1)}})),
         unsupportedText("cmap encoding")},
        {"Unicode variation sequences only", withCmap(cmapOf({{0, 5, format4('A', 1)}})),
         unsupportedText("cmap encoding")},
        {"subtable offset 0", withCmap(concat({be16(0), be16(1), be32(0x00030001), be32(0)})),
         bad("bad cmap offset")},
        {"subtable offset beyond the table",
         withCmap(concat({be16(0), be16(1), be32(0x00030001), be32(400)})),
         bad("bad cmap offset")},
        {"format 6", withCmap(cmapOf({{3, 1, concat({be16(6), be16(10), be16(0), be16(0), be16(0)})}})),
         unsupportedText("cmap format: 6")},
        {"format 4 for a language", withCmap(cmapOf({{3, 1, format4('A', 1, 1)}})),
         unsupportedText("language: 1")},
        {"odd segCountX2",
         withCmap(cmapOf({{3, 1,
                           [] {
                               Bytes s = format4('A', 1);
                               // Byte 6 holds twice the segment count, so an odd value cannot be
                               // right.
                               put16(s, 6, 3);
                               return s;
                           }()}})),
         bad("bad segCountX2: 3")},
        {"format 4 cut short",
         withCmap(cmapOf({{3, 1,
                           [] {
                               Bytes s = format4('A', 1);
                               // The header and end codes are still there, but the start codes,
                               // deltas and range offsets are gone.
                               s.resize(20);
                               return s;
                           }()}})),
         bad("cmap subtable runs past the end of the table")},
        {"format 12 reserved field set",
         withCmap(cmapOf({{3, 10,
                           [] {
                               Bytes s = format12('A', 'A', 1);
                               // Bytes 2 and 3 follow the format number and must be zero. The
                               // message shows the first four bytes, hence 00 0c 00 01.
                               put16(s, 2, 1);
                               return s;
                           }()}})),
         bad("cmap format: 00 0c 00 01")},
        {"format 12 for a language", withCmap(cmapOf({{3, 10, format12('A', 'A', 1, 7)}})),
         unsupportedText("language: 7")},
        // A subtable cut short still gets the text of the first check that its data fails.
        {"format 4 for a language, cut after the language",
         withCmap(cmapOf({{3, 1, concat({be16(4), be16(32), be16(2)})}})),
         unsupportedText("language: 2")},
        {"format 12 reserved field set, cut after it",
         withCmap(cmapOf({{3, 10, concat({be16(12), be16(1)})}})), bad("cmap format: 00 0c 00 01")},
        {"format 12 for a language, cut after the language",
         withCmap(cmapOf({{3, 10, concat({be16(12), be16(0), be32(28), be32(7)})}})),
         unsupportedText("language: 7")},
        {"format 12 cut before its group count",
         withCmap(cmapOf({{3, 10, concat({be16(12), be16(0), be32(28), be32(0)})}})),
         bad("cmap subtable runs past the end of the table")},
        {"format 12 length not matching its groups",
         withCmap(cmapOf({{3, 10,
                           [] {
                               Bytes s = format12('A', 'A', 1);
                               // Two groups would need 16 + 12 × 2 = 40 bytes, but the length
                               // field still says 28.
                               put32(s, 12, 2);
                               return s;
                           }()}})),
         bad("inconsistent cmap length")},
        {"format 12 groups whose count wraps in 32 bits",
         withCmap(cmapOf({{3, 10,
                           [] {
                               Bytes s = format12('A', 'A', 1);
                               put32(s, 12, 0x15555556);  // 16 + 12n = 2^32 + 24
                               // The length is set to what the wrapped sum gives, so a check done
                               // in 32 bits would find 24 equal to 24 and accept some 358 million
                               // groups.
                               put32(s, 4, 24);
                               return s;
                           }()}})),
         bad("inconsistent cmap length")},
        {"kern of 17 bytes",
         [] {
             auto t = smallTables();
             testsupport::replaceTable(t, "kern", Bytes(17, 0));
             return testsupport::sfnt(t);
         }(),
         bad("kern data too short")},
        {"kern version 1", withKern(1, 1, 20, 1, 1, 6), unsupportedText("kern version: 1")},
        {"kern with no subtables", withKern(0, 0, 20, 1, 1, 6), unsupportedText("kern nTables: 0")},
        {"vertical kerning", withKern(0, 1, 20, 0x0101, 1, 6),
         unsupportedText("kern coverage: 0x0101")},
        {"cross-stream kerning", withKern(0, 1, 20, 0x0005, 1, 6),
         unsupportedText("kern coverage: 0x0005")},
        {"kern length not 14 + 6 × pairs", withKern(0, 1, 26, 1, 1, 12),
         bad("bad kern table length")},
        {"kern pairs past the table", withKern(0, 1, 26, 1, 2, 6),
         bad("kern pairs run past the end of the table")},
        {"hhea of 35 bytes", withTable("hhea", [](Bytes& b) { b.pop_back(); }),
         bad("bad hhea length: 35")},
        {"no hhea", without("hhea"), bad("bad hhea length: 0")},
        {"hmtx one entry short", withTable("hmtx", [](Bytes& b) { b.resize(b.size() - 4); }),
         bad("bad hmtx length: 4")},
        {"no hmtx", without("hmtx"), bad("bad hmtx length: 0")},
        {"units per em 0", withTable("head", [](Bytes& b) { put16(b, 18, 0); }),
         bad("bad unitsPerEm: 0")},
        // The first failing check decides.
        {"bad head and bad cmap",
         [&] {
             // Both tables are faulty, and the head text is expected: head is checked before cmap.
             // The next case shows in the same way that cmap comes before kern.
             auto t = smallTables();
             testsupport::dropTable(t, "cmap");
             Bytes head = tableBytes(t, "head");
             head.pop_back();
             testsupport::replaceTable(t, "head", head);
             return testsupport::sfnt(t);
         }(),
         bad("bad head length: 53")},
        {"bad cmap and bad kern",
         [&] {
             auto t = smallTables();
             testsupport::dropTable(t, "cmap");
             testsupport::replaceTable(t, "kern", Bytes(4, 0));
             return testsupport::sfnt(t);
         }(),
         bad("cmap too short")},
    };
    return cases;
}

class Refusals : public testing::TestWithParam<RefusalCase> {};

TEST_P(Refusals, GiveTheTextOfTheFirstFailingCheck) {
    auto parsed = font::parseTrueType(testsupport::bufferOf(GetParam().font));
    // This must be an ASSERT: reading the error of a parse that succeeded would not be valid.
    ASSERT_FALSE(parsed.has_value());
    EXPECT_EQ(parsed.error(), GetParam().text);
}

INSTANTIATE_TEST_SUITE_P(Fonts, Refusals, testing::ValuesIn(refusalCases()),
                         [](const testing::TestParamInfo<RefusalCase>& param) {
                             // GoogleTest allows only letters, digits and underscores in these
                             // names and requires them to be unique, so "no head" becomes
                             // "no_head". Two case names that differ only in punctuation would
                             // collide. The cast matters for the "×" in one name, whose bytes may
                             // be negative as plain char, which isalnum must not be given.
                             std::string name;
                             for (const char* p = param.param.name; *p; ++p)
                                 name += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
                             return name;
                         });

TEST(Acceptance, TakesPlainFontsCollectionsAndIgnoresTablesItDoesNotKeep) {
    const Bytes good = testsupport::sfnt(smallTables());
    // The collection holds the same font 16 bytes further on, so equal results show that its
    // offset and the shifted table offsets are followed.
    for (const Bytes& bytes : {good, collectionOf(good)}) {
        auto parsed = font::parseTrueType(testsupport::bufferOf(bytes));
        ASSERT_TRUE(parsed.has_value()) << parsed.error();
        EXPECT_EQ(parsed->numGlyphs, 2);
        EXPECT_EQ(parsed->unitsPerEm, 1000);
        EXPECT_EQ(font::glyphIndex(*parsed, 'A'), 1);
    }
    // A table the rasteriser does not keep may point anywhere.
    auto tables = smallTables();
    Bytes font = testsupport::sfnt(tables);
    for (std::size_t at = 12; at + 16 <= font.size(); at += 16) {
        if (font[at] == 'p' && font[at + 1] == 'o' && font[at + 2] == 's' && font[at + 3] == 't') {
            put32(font, at + 8, 0x7FFFFFF0);
            break;
        }
    }
    EXPECT_TRUE(font::parseTrueType(testsupport::bufferOf(font)).has_value());
}

// Where a case has several records, each maps 'A' to a different glyph, so the glyph found tells
// which record was chosen.
struct EncodingCase {
    const char* name;
    std::vector<Record> records;
    std::uint16_t glyphForA;
};

// A Unicode record wins wherever it stands, and the first of two is kept even if the later one has
// another format. Without one, the last Microsoft record wins, and the Macintosh record after it
// is passed over. Glyph 2 is not among this font's glyphs 0 and 1: the lookup is expected to
// return what the map holds.
TEST(Acceptance, ChoosesTheFirstUnicodeRecordElseTheLastMicrosoftOne) {
    const std::vector<EncodingCase> cases = {
        {"Unicode BMP after Microsoft", {{3, 1, format4('A', 1)}, {0, 3, format4('A', 2)}}, 2},
        {"first of two Unicode", {{0, 4, format12('A', 'A', 1)}, {0, 3, format4('A', 2)}}, 1},
        {"last of the Microsoft ones",
         {{3, 1, format4('A', 1)}, {3, 10, format12('A', 'A', 2)}, {1, 0, format4('A', 3)}},
         2},
        {"Microsoft symbol", {{3, 0, format4('A', 1)}}, 1},
        {"Unicode full repertoire", {{0, 4, format12('A', 'A', 1)}}, 1},
    };
    for (const auto& c : cases) {
        auto parsed = font::parseTrueType(testsupport::bufferOf(withCmap(cmapOf(c.records))));
        ASSERT_TRUE(parsed.has_value()) << c.name << ": " << parsed.error();
        EXPECT_EQ(font::glyphIndex(*parsed, 'A'), c.glyphForA) << c.name;
    }
}

// In the array case the segment covers 'B' to 'C' with a range offset of 4. Counted from its own
// word, that skips the two range offset words and lands on the array {2, 0}. 'B' reads 2 and adds
// the delta 0xFFFF, giving 1 modulo 65536. 'C' reads 0, which means no glyph, so the delta is not
// added and it does not become 0xFFFF.
TEST(CharacterMap, MapsThroughFormats4And12AndGivesGlyph0ForTheRest) {
    // Format 4 through the glyph index array, with idDelta added to what it holds.
    const Bytes arrayMapped =
        concat({be16(4), be16(36), be16(0), be16(4), be16(4), be16(1), be16(0), be16('C'),
                be16(0xFFFF), be16(0), be16('B'), be16(0xFFFF), be16(0xFFFF), be16(1), be16(4),
                be16(0), be16(2), be16(0)});  // 'B' -> 2 - 1 = 1, 'C' -> 0 stays 0
    struct Lookup {
        char32_t character;
        std::uint16_t glyph;
    };
    // The lookups probe both sides of each range, such as '@' and 'B' around 'A'. A format 12
    // group counts on from its first glyph, so 0x1F601 gives 1 + 1 = 2.
    const std::vector<std::pair<Bytes, std::vector<Lookup>>> cases = {
        {format4('A', 1), {{'A', 1}, {'B', 0}, {'@', 0}, {0xFFFF, 0}, {0x1F600, 0}}},
        {arrayMapped, {{'B', 1}, {'C', 0}, {'A', 0}, {'D', 0}}},
        {format12(0x1F600, 0x1F601, 1), {{0x1F600, 1}, {0x1F601, 2}, {0x1F602, 0}, {'A', 0}}},
    };
    for (const auto& [subtable, lookups] : cases) {
        // Byte 1 is the low byte of the big-endian format number. Format 12 is filed under
        // encoding 10 and format 4 under encoding 1.
        const std::uint16_t encoding = subtable[1] == 12 ? 10 : 1;
        auto parsed =
            font::parseTrueType(testsupport::bufferOf(withCmap(cmapOf({{3, encoding, subtable}}))));
        ASSERT_TRUE(parsed.has_value()) << parsed.error();
        for (const Lookup& l : lookups)
            EXPECT_EQ(font::glyphIndex(*parsed, l.character), l.glyph)
                << std::hex << static_cast<unsigned>(l.character);
    }
    // The builder's own maps, of many runs.
    FontRecipe recipe = smallRecipe();
    // Adds copies of glyph 1 so that glyphs 2 to 4, which the maps below use, exist in the font.
    recipe.glyphs.resize(5, recipe.glyphs[1]);
    for (int format : {4, 12}) {
        // Assigned afresh on each pass. 0x20000 does not fit the 16-bit codes of format 4, so only
        // the format 12 pass adds it, and the format 4 font must answer 0 for it.
        recipe.characters = {{'a', 1}, {'b', 2}, {0x4E00, 3}};
        if (format == 12) recipe.characters.emplace_back(0x20000, 4);
        recipe.cmapFormat = format;
        auto parsed = font::parseTrueType(testsupport::bufferOf(testsupport::trueTypeFont(recipe)));
        ASSERT_TRUE(parsed.has_value()) << parsed.error();
        EXPECT_EQ(font::glyphIndex(*parsed, 'a'), 1);
        EXPECT_EQ(font::glyphIndex(*parsed, 'b'), 2);
        EXPECT_EQ(font::glyphIndex(*parsed, 0x4E00), 3);
        EXPECT_EQ(font::glyphIndex(*parsed, 0x20000), format == 12 ? 4 : 0);
        EXPECT_EQ(font::glyphIndex(*parsed, 'c'), 0);
    }
}

}  // namespace
