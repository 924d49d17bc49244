// readFaceFacts and its table readers over built fonts: what each table gives, every
// container, and hostile files, which must fail with the reader's words and never read past
// the data (the sanitizer build runs these too).
#include "font/face_facts.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "font/face_tables.h"
#include "tests/support/font_builder.h"

namespace {

using testsupport::Bytes;
using testsupport::Table;
using Ranges = std::vector<font::CodePointRange>;

// Writes the low 16 bits, high byte first: 0x1234 gives 12 34. Higher bits are dropped without
// notice, so a sum above 65,535 loses its top.
void put16(Bytes& out, std::uint32_t value) {
    out.push_back(static_cast<std::uint8_t>(value >> 8));
    out.push_back(static_cast<std::uint8_t>(value));
}

void put32(Bytes& out, std::uint32_t value) {
    put16(out, value >> 16);
    put16(out, value & 0xFFFF);
}

// `end` is inclusive. With `rangeOffset` 0 the glyph is the code point plus `delta` modulo 65,536,
// so a delta of 0xFFC0 takes 0x41 to 0x10001, which is glyph 1. Otherwise `rangeOffset` is a
// distance in bytes from its own place in the table to a glyph index.
struct Segment {
    std::uint16_t start, end, delta, rangeOffset;
};

// A format 4 subtable; `glyphIds` follows the four arrays.
Bytes format4(const std::vector<Segment>& segments, const std::vector<std::uint16_t>& glyphIds = {}) {
    Bytes out;
    const std::size_t count = segments.size();
    put16(out, 4);
    // The fixed part is 16 bytes: seven header words and the padding word between the ends and the
    // starts. Each segment adds four words, so one segment without glyph indices makes 24 bytes.
    put16(out, static_cast<std::uint32_t>(16 + 8 * count + 2 * glyphIds.size()));
    put16(out, 0);
    put16(out, static_cast<std::uint32_t>(2 * count));
    put16(out, 0), put16(out, 0), put16(out, 0);  // search hints, not used
    // The format holds four parallel arrays, not records, so the segments are walked once per
    // field, and the order of the arrays must stay as it is.
    for (const Segment& s : segments) put16(out, s.end);
    put16(out, 0);
    for (const Segment& s : segments) put16(out, s.start);
    for (const Segment& s : segments) put16(out, s.delta);
    for (const Segment& s : segments) put16(out, s.rangeOffset);
    for (const std::uint16_t id : glyphIds) put16(out, id);
    return out;
}

// `end` is inclusive and `glyph` belongs to `start`. Format 12 counts up along the group, so
// {0x1F600, 0x1F602, 0} gives glyphs 0, 1 and 2; format 13 gives one glyph to the whole group.
struct Group {
    std::uint32_t start, end, glyph;
};

// A format 12 or 13 subtable; `count` overrides the number of groups it declares.
Bytes groupsSubtable(const std::vector<Group>& groups, std::uint16_t format = 12,
                     std::optional<std::uint32_t> count = std::nullopt) {
    Bytes out;
    put16(out, format);
    put16(out, 0);
    // The length comes from the groups really written, even when `count` overrides the number
    // declared below. That lets a test make the two disagree.
    put32(out, static_cast<std::uint32_t>(16 + 12 * groups.size()));
    put32(out, 0);
    put32(out, count.value_or(static_cast<std::uint32_t>(groups.size())));
    for (const Group& g : groups) put32(out, g.start), put32(out, g.end), put32(out, g.glyph);
    return out;
}

struct Encoding {
    std::uint16_t platform, encoding;
    Bytes subtable;
};

// A `cmap` with these encoding records, their subtables stored in order.
Bytes cmapTable(const std::vector<Encoding>& encodings) {
    Bytes out;
    put16(out, 0);
    put16(out, static_cast<std::uint32_t>(encodings.size()));
    // Subtables start after the 4-byte header and 8 bytes per record. With one record that is byte
    // 12, the base of the `cmap[12 + n]` patches below.
    std::size_t offset = 4 + 8 * encodings.size();
    for (const Encoding& e : encodings) {
        put16(out, e.platform), put16(out, e.encoding), put32(out, static_cast<std::uint32_t>(offset));
        offset += e.subtable.size();
    }
    for (const Encoding& e : encodings) out.insert(out.end(), e.subtable.begin(), e.subtable.end());
    return out;
}

// Puts a head table in front, because a font without one fails with a message of its own, which
// would hide the error under test. The first table passed in thus becomes the second.
Bytes withHead(std::vector<Table> tables) {
    tables.insert(tables.begin(), Table{"head", testsupport::minimalHead()});
    return testsupport::sfnt(tables);
}

std::expected<std::vector<font::FaceFacts>, std::string> facts(const Bytes& file) {
    return font::readFaceFacts(file);
}

std::string errorOf(const Bytes& file) {
    auto result = facts(file);
    return result ? "(no error)" : result.error();
}

const std::string kCmapCut = "truetype: invalid TrueType format: cmap subtable runs past the end of the table";

struct MappedCase {
    const char* what;
    Bytes cmap;
    Ranges mapped;
};

// The bare tables go straight to readMappedRanges, with no font file around them. Neighbouring
// ranges are joined and sorted: the format 12 groups 0x4E00 to 0x4E01 and 0x4E02 come back as one
// range, ahead of the group that was listed first.
TEST(ReadMappedRanges, GivesTheCodePointsOfTheBestUnicodeSubtableWithoutGlyphZero) {
    // The closing segment 0xFFFF with delta 1 sums to 0x10000, which wraps to glyph 0, so it ends
    // the subtable without adding a range.
    const Bytes bmpOnly = format4({{0x41, 0x43, 0xFFC0, 0}, {0xFFFF, 0xFFFF, 1, 0}});  // A..C -> 1..3
    // In the delta case 0x35 - 0x35 is 0, so 0x30 to 0x39 loses 0x35 and falls into two ranges. In
    // the case partly beyond the table, range offset 4 passes the two offset words and lands on
    // {3, 4, 0, 5}: 0x20, 0x21 and 0x23 get glyphs, 0x22 gets 0, and from 0x24 on there is no
    // entry to read.
    const std::vector<MappedCase> cases = {
        {"segments with deltas", cmapTable({{3, 1, bmpOnly}}), {{0x41, 0x43}}},
        {"the delta that gives glyph 0 splits a segment",
         cmapTable({{3, 1, format4({{0x30, 0x39, static_cast<std::uint16_t>(-0x35), 0},
                                    {0xFFFF, 0xFFFF, 1, 0}})}}),
         {{0x30, 0x34}, {0x36, 0x39}}},
        {"format 12 before format 4, glyph 0 only at a group's first code point",
         cmapTable({{3, 1, bmpOnly},
                    {3, 10, groupsSubtable({{0x1F600, 0x1F602, 0}, {0x4E00, 0x4E01, 9},
                                            {0x4E02, 0x4E02, 11}})}}),
         {{0x4E00, 0x4E02}, {0x1F601, 0x1F602}}},
        {"format 13 maps many to one, glyph 0 to none",
         cmapTable({{0, 6, groupsSubtable({{0x100, 0x1FF, 3}, {0x200, 0x2FF, 0}}, 13)}}),
         {{0x100, 0x1FF}}},
        {"no Unicode subtable", cmapTable({{3, 0, bmpOnly}}), {}},
        // As the rasteriser reads it: what lies beyond the table maps to no glyph.
        {"a range offset partly beyond the table",
         cmapTable({{3, 1, format4({{0x20, 0x7E, 0, 4}, {0xFFFF, 0xFFFF, 1, 0}}, {3, 4, 0, 5})}}),
         {{0x20, 0x21}, {0x23, 0x23}}},
        {"a range offset wholly beyond the table",
         cmapTable({{3, 1, format4({{0x20, 0x7E, 0, 0x4000}, {0xFFFF, 0xFFFF, 1, 0}})}}), {}},
        {"a variation-sequence subtable adds nothing",
         cmapTable({{0, 5, Bytes{0, 14, 0, 0, 0, 10, 0, 0, 0, 0}}, {0, 3, bmpOnly}}),
         {{0x41, 0x43}}},
    };
    for (const MappedCase& c : cases) {
        auto mapped = font::readMappedRanges(c.cmap);
        ASSERT_TRUE(mapped) << c.what << ": " << mapped.error();
        EXPECT_EQ(*mapped, c.mapped) << c.what;
    }
}

TEST(ReadMappedRanges, ReadsTheGlyphIndexArrayWhereARangeOffsetPointsIntoIt) {
    // Three segments: the first's range offset counts from its own place (6 bytes before the
    // end of the range offsets) into the glyph index array that follows them.
    const std::vector<std::uint16_t> glyphs = {5, 0, 7, 8};
    // From the first of three range offset words, 6 bytes lead exactly to glyphs[0]. 0x20 to 0x23
    // thus get 5, 0, 7 and 8, which leaves 0x20 alone and 0x22 to 0x23 together. The second
    // segment uses its delta, and 0x24, which lies in no segment, keeps the two apart.
    const Bytes cmap = cmapTable(
        {{3, 1, format4({{0x20, 0x23, 0, 6}, {0x25, 0x26, 2, 0}, {0xFFFF, 0xFFFF, 1, 0}}, glyphs)}});
    auto mapped = font::readMappedRanges(cmap);
    ASSERT_TRUE(mapped) << mapped.error();
    EXPECT_EQ(*mapped, (Ranges{{0x20, 0x20}, {0x22, 0x23}, {0x25, 0x26}}));
}

struct ErrorCase {
    const char* what;
    Bytes file;
    std::string error;
};

// Declared and recorded axes are separate so that the header can promise more than the table
// holds.
Bytes fvarTable(std::uint16_t declaredAxes, std::size_t recordedAxes, std::uint16_t axisSize = 20) {
    Bytes out;
    put16(out, 1), put16(out, 0), put16(out, 16), put16(out, 2);
    put16(out, declaredAxes), put16(out, axisSize), put16(out, 0), put16(out, 12);
    for (std::size_t i = 0; i < recordedAxes; ++i) {
        out.insert(out.end(), {'w', 'g', 'h', 't'});
        put32(out, 100 << 16), put32(out, 400 << 16), put32(out, 900 << 16);
        put16(out, 0), put16(out, 256);
        // A size above 20 pads each record to the declared length. A smaller one leaves the full
        // 20 bytes in place, so with axisSize 12 the declared size is at fault and not a lack of
        // data.
        if (axisSize > 20) out.resize(out.size() + (axisSize - 20u));
    }
    return out;
}

TEST(ReadFaceFacts, RefusesHostileFilesWithTheReadersWords) {
    // Two tables make a directory of 12 + 2 × 16 = 44 bytes. A cut at 20 falls inside the first
    // entry and gives "unexpected EOF", while a cut at 28 falls between the two and gives "EOF".
    const Bytes font = withHead({{"cmap", cmapTable({{3, 1, format4({{0xFFFF, 0xFFFF, 1, 0}})}})}});
    // Bytes 8 to 11 of a collection hold the font count, and the offsets follow from 12. Patching
    // the last count byte claims 800 bytes of offsets where 4 were written.
    Bytes bigCount = testsupport::collection({{{"head", testsupport::minimalHead()}}});
    bigCount[11] = 200;  // 200 fonts, with room for one offset
    Bytes outside = testsupport::collection({{{"head", testsupport::minimalHead()}}});
    outside[14] = 0x40;  // the first font's directory far beyond the file
    Bytes badVersion = testsupport::collection({{{"head", testsupport::minimalHead()}}});
    badVersion[5] = 3;
    Bytes noFonts = testsupport::collection({});
    Bytes recursive = testsupport::collection({{{"head", testsupport::minimalHead()}}});
    // With one offset the header ends at 16, where the only font's directory begins. Its first
    // four bytes now make that font look like another collection.
    recursive[16] = 't', recursive[17] = 't', recursive[18] = 'c', recursive[19] = 'f';
    Bytes cmapOutside = font;
    // The cmap entry's offset (the second entry's third field) beyond the file.
    cmapOutside[12 + 16 + 8] = 0x7F;

    // Some sizes are chosen to catch careless arithmetic. 0x15555555 groups of 12 bytes plus the
    // 16-byte header come to 0x10000000C, which is 12 in 32 bits and would seem to fit the 28
    // bytes there are. For fvar, 0xFFFF axes of 0xFFFF bytes make 4,294,836,225, more than a
    // signed 32-bit number holds. The format 14 subtable declares 256 records in a length of 10.
    const std::vector<ErrorCase> cases = {
        {"empty", {}, "EOF"},
        {"two bytes", {0, 1}, "unexpected EOF"},
        {"no font", testsupport::bytesOf("GIF89a......"), "unsupported font format"},
        {"directory cut inside an entry", Bytes(font.begin(), font.begin() + 20), "unexpected EOF"},
        {"directory cut between entries", Bytes(font.begin(), font.begin() + 28), "EOF"},
        {"a table beyond the file", cmapOutside, "EOF"},
        {"no head", testsupport::sfnt({{"name", testsupport::nameTable({})}}),
         "missing head table in font"},
        {"a repeated table",
         withHead({{"name", testsupport::nameTable({})}, {"name", testsupport::nameTable({})}}),
         "found multiple \"name\" tables"},
        {"collection: fonts beyond the offset table", bigCount,
         "truetype: invalid TrueType format: TTC offset table is too short"},
        {"collection: an offset outside the file", outside,
         "truetype: invalid TrueType format: bad TTC offset"},
        {"collection: version 3", badVersion, "truetype: invalid TrueType format: bad TTC version"},
        {"collection: no fonts", noFonts, "truetype: invalid TrueType format: bad number of TTC fonts"},
        {"collection in a collection", recursive, "truetype: invalid TrueType format: recursive TTC"},
        {"format 12: more groups than its length holds",
         withHead({{"cmap", cmapTable({{3, 10, groupsSubtable({{0x41, 0x42, 1}}, 12, 0x15555555)}})}}),
         "truetype: invalid TrueType format: inconsistent cmap length"},
        {"format 12: a length beyond the table",
         withHead({{"cmap", [] {
                        // The subtable starts at byte 12 and its 32-bit length lies at 4 to 7
                        // within it. The two patches make the low half 0xFFFF, a claim of 65,535
                        // bytes for a subtable of 28.
                        Bytes cmap = cmapTable({{3, 10, groupsSubtable({{0x41, 0x42, 1}})}});
                        cmap[12 + 7] = 0xFF;  // length 0x..FF
                        cmap[12 + 6] = 0xFF;
                        return cmap;
                    }()}}),
         kCmapCut},
        {"format 4: segments beyond the table",
         withHead({{"cmap", [] {
                        Bytes cmap = cmapTable({{3, 1, format4({{0xFFFF, 0xFFFF, 1, 0}})}});
                        cmap[12 + 6] = 0x10;  // segCountX2 4096
                        return cmap;
                    }()}}),
         kCmapCut},
        {"format 4: an odd segCountX2",
         withHead({{"cmap", [] {
                        Bytes cmap = cmapTable({{3, 1, format4({{0xFFFF, 0xFFFF, 1, 0}})}});
                        cmap[12 + 7] = 3;
                        return cmap;
                    }()}}),
         "truetype: invalid TrueType format: bad segCountX2: 3"},
        {"format 14: more records than its length",
         withHead({{"cmap", cmapTable({{0, 5, Bytes{0, 14, 0, 0, 0, 10, 0, 0, 1, 0}}})}}),
         kCmapCut},
        {"a subtable offset beyond cmap",
         withHead({{"cmap", Bytes{0, 0, 0, 1, 0, 3, 0, 1, 0, 0, 1, 0}}}),
         "truetype: invalid TrueType format: bad cmap offset"},
        {"cmap records beyond cmap", withHead({{"cmap", Bytes{0, 0, 0, 9, 0, 3}}}),
         "truetype: invalid TrueType format: cmap too short"},
        {"an unknown format", withHead({{"cmap", cmapTable({{3, 1, Bytes{0, 8, 0, 0}}})}}),
         "truetype: unsupported TrueType feature: cmap format: 8"},
        {"fvar: more axes than recorded", withHead({{"fvar", fvarTable(3, 2)}}),
         "truetype: invalid TrueType format: fvar axes run past the end of the table"},
        {"fvar: a count that wraps", withHead({{"fvar", fvarTable(0xFFFF, 1, 0xFFFF)}}),
         "truetype: invalid TrueType format: fvar axes run past the end of the table"},
        {"fvar: records shorter than an axis", withHead({{"fvar", fvarTable(1, 1, 12)}}),
         "truetype: invalid TrueType format: bad fvar axisSize: 12"},
        {"OS/2 without its vendor", withHead({{"OS/2", Bytes(60, 0)}}),
         "truetype: invalid TrueType format: bad OS/2 length: 60"},
        {"maxp without numGlyphs", withHead({{"maxp", Bytes(5, 0)}}),
         "truetype: invalid TrueType format: bad maxp length: 5"},
        {"name records beyond the table", withHead({{"name", Bytes{0, 0, 0, 5, 0, 6}}}),
         "EOF"},
    };
    for (const ErrorCase& c : cases) EXPECT_EQ(errorOf(c.file), c.error) << c.what;
}

// A cut may fail, but it may not succeed with fewer facts: whatever still reads must equal the
// whole file's facts. That rules out a reader that quietly returns an empty mapping or half a
// name.
TEST(ReadFaceFacts, ACutFileFailsOrGivesTheWholeFilesFacts) {
    testsupport::FontRecipe recipe;
    recipe.glyphs = {Bytes{}, testsupport::simpleGlyph({testsupport::box(0, 0, 100, 100)})};
    recipe.characters = {{U'A', 1}, {U'中', 1}};
    const Bytes whole = testsupport::trueTypeFont(recipe);
    auto full = facts(whole);
    ASSERT_TRUE(full) << full.error();
    ASSERT_EQ(full->size(), 1u);
    EXPECT_EQ((*full)[0].mapped, (Ranges{{U'A', U'A'}, {U'中', U'中'}}));
    EXPECT_EQ((*full)[0].familyEn, "Test");
    EXPECT_EQ((*full)[0].glyphs, 2u);
    std::size_t failed = 0;
    for (std::size_t length = 0; length < whole.size(); ++length) {
        // Each cut is a copy of its own, so that the sanitizer sees a read past it.
        const Bytes cut(whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(length));
        auto result = facts(cut);
        if (!result) {
            ++failed;
            continue;
        }
        ASSERT_EQ(result->size(), 1u) << length;
        EXPECT_EQ((*result)[0].mapped, (*full)[0].mapped) << length;
        EXPECT_EQ((*result)[0].familyEn, (*full)[0].familyEn) << length;
    }
    // Only cuts within the tables after `name`, the last one read, can succeed.
    EXPECT_GT(failed, whole.size() / 2);
}

// `collection` (of one font, two tables) with `fonts` offsets, all to its one directory.
Bytes facesOnOneDirectory(const Bytes& collection, std::uint32_t fonts) {
    // Each face after the first adds one 4-byte offset, which pushes everything behind the list
    // back: 2 faces shift it by 4 bytes, 200,000 by 799,996. `fonts` must be at least 1, as the
    // subtraction is unsigned.
    const std::uint32_t shift = 4 * (fonts - 1);
    Bytes out(collection.begin(), collection.begin() + 8);
    put32(out, fonts);
    for (std::uint32_t i = 0; i < fonts; ++i) put32(out, 16 + shift);
    const std::size_t directory = out.size();
    out.insert(out.end(), collection.begin() + 16, collection.end());
    // The directory's two table offsets move with it.
    for (std::size_t entry = 0; entry < 2; ++entry) {
        const std::size_t at = directory + 12 + 16 * entry + 8;
        std::uint32_t offset = 0;
        for (std::size_t i = 0; i < 4; ++i) offset = offset << 8 | out.at(at + i);
        // Table offsets count from the start of the file and not from the directory, so they are
        // read, raised by the shift and written back, high byte first.
        offset += shift;
        for (std::size_t i = 0; i < 4; ++i)
            out.at(at + i) = static_cast<std::uint8_t>(offset >> (24 - 8 * i));
    }
    return out;
}

TEST(ReadFaceFacts, ACollectionOfManyFacesOnOneDirectoryIsRefusedNotMultiplied) {
    // 200,000 faces all pointing at one directory whose cmap maps 32,768 separate code points:
    // read face by face it would hold 50 GB of ranges.
    std::vector<std::uint16_t> glyphs;
    // Alternating glyphs 1 and 0 keep neighbouring code points from joining: the 0x8000 entries
    // leave 0x4000 ranges of one code point each.
    for (int i = 0; i < 0x8000; ++i) glyphs.push_back(i % 2 ? 0 : 1);
    // Range offset 4 passes the two offset words and starts at the first glyph index. The subtable
    // comes to 65,568 bytes, which its 16-bit length cannot say: put16 writes 32. The ranges
    // expected below therefore need a reader that goes by the bytes of the table and not by that
    // field.
    const Bytes cmap = cmapTable({{3, 1, format4({{0x0000, 0x7FFF, 0, 4}, {0xFFFF, 0xFFFF, 1, 0}},
                                                 glyphs)}});
    auto one = font::readMappedRanges(cmap);
    ASSERT_TRUE(one) << one.error();
    EXPECT_EQ(one->size(), 0x4000u);

    const Bytes file =
        testsupport::collection({{{"head", testsupport::minimalHead()}, {"cmap", cmap}}});
    EXPECT_EQ(errorOf(facesOnOneDirectory(file, 200000)),
              "truetype: invalid TrueType format: the faces share more than the file's size allows");

    // Two faces on the one directory are well within bounds.
    const Bytes two = facesOnOneDirectory(file, 2);
    auto shared = facts(two);
    ASSERT_TRUE(shared) << shared.error();
    ASSERT_EQ(shared->size(), 2u);
    EXPECT_EQ((*shared)[1].mapped.size(), 0x4000u);
    EXPECT_EQ((*shared)[1].faceIndex, 1u);
}

TEST(ReadFaceFacts, ReadsEveryContainerAndNamesItsFormat) {
    const auto face = [](const std::string& family, bool cff) {
        std::vector<Table> tables = {
            {"head", testsupport::minimalHead()},
            {"name", testsupport::nameTable({{3, 1, 1033, 1, testsupport::utf16be(family)}})},
            {"cmap", cmapTable({{3, 1, format4({{0x41, 0x41, 0xFFC0, 0}, {0xFFFF, 0xFFFF, 1, 0}})}})}};
        if (cff) tables.push_back({"CFF ", Bytes(8, 0)});
        return tables;
    };
    struct ContainerCase {
        const char* what;
        Bytes file;
        std::vector<std::string> formats;
    };
    // A WOFF file is named after its container whatever outlines it holds, as the stored case with
    // a CFF table shows. Collections are named face by face, so one file can give both TTC and
    // OTC.
    const std::vector<ContainerCase> cases = {
        {"TrueType", testsupport::sfnt(face("F0", false)), {"TTF"}},
        {"CFF", testsupport::sfnt(face("F0", true), 0x4F54544F), {"OTF"}},
        {"WOFF 1.0", testsupport::woff(face("F0", false)), {"WOFF"}},
        {"WOFF 1.0 stored", testsupport::woff(face("F0", true), false), {"WOFF"}},
        {"WOFF 2.0", testsupport::woff2(face("F0", false)), {"WOFF2"}},
        {"collection 1.0", testsupport::collection({face("F0", false), face("F1", true)}),
         {"TTC", "OTC"}},
        {"collection 2.0",
         testsupport::collection({face("F0", true), face("F1", false), face("F2", true)},
                                 0x00020000),
         {"OTC", "TTC", "OTC"}},
    };
    for (const ContainerCase& c : cases) {
        auto result = facts(c.file);
        ASSERT_TRUE(result) << c.what << ": " << result.error();
        ASSERT_EQ(result->size(), c.formats.size()) << c.what;
        for (std::size_t i = 0; i < c.formats.size(); ++i) {
            const font::FaceFacts& f = (*result)[i];
            EXPECT_EQ(f.format, c.formats[i]) << c.what << " " << i;
            EXPECT_EQ(f.faceIndex, i) << c.what;
            // Families are numbered by position, so a reader that returned the first face again
            // for a later offset would be caught.
            EXPECT_EQ(f.familyEn, (std::vector<std::string>{"F0", "F1", "F2"}.at(i))) << c.what;
            EXPECT_EQ(f.mapped, (Ranges{{0x41, 0x41}})) << c.what;
        }
    }
}

// A buffer as long as `file` holding only `ranges` of it, the other bytes garbage: what the
// catalogue reads of a large font.
Bytes onlyTheRanges(const Bytes& file, const std::vector<font::FileRange>& ranges) {
    // Full length, so that the offsets in the directory still point to the same places and the end
    // of the file stays where it was. With garbage instead of zeros, a read outside the ranges is
    // likely to show up as different facts.
    Bytes sparse(file.size(), 0xA5);
    for (const font::FileRange& range : ranges) {
        EXPECT_LE(range.offset + range.length, file.size());
        std::copy_n(file.begin() + static_cast<std::ptrdiff_t>(range.offset), range.length,
                    sparse.begin() + static_cast<std::ptrdiff_t>(range.offset));
    }
    return sparse;
}

// A caller who loads just the ranges must get the same facts, or the same error, as one who loads
// the whole file. Where factRanges gives no ranges, the file has to be read whole.
TEST(FactRanges, TheRangesAloneGiveTheWholeFilesFactsOrItsError) {
    const auto face = [](const std::string& family, bool cff) {
        std::vector<Table> tables = {
            {"head", testsupport::minimalHead()},
            {"glyf", Bytes(3000, 0x5A)},  // never read: left out of the ranges
            {"name", testsupport::nameTable({{3, 1, 1033, 1, testsupport::utf16be(family)}})},
            {"OS/2", Bytes(78, 0)},
            {"cmap", cmapTable({{3, 1, format4({{0x41, 0x5A, 0xFFC0, 0}, {0xFFFF, 0xFFFF, 1, 0}})}})}};
        if (cff) tables.push_back({"CFF ", Bytes(8, 0)});
        return tables;
    };
    Bytes pastTheEnd = testsupport::sfnt(face("F0", false));
    pastTheEnd.resize(pastTheEnd.size() - 10);  // the last table now ends past the file
    const Bytes manyFaces = testsupport::collection({face("F0", false)});
    struct Case {
        const char* what;
        Bytes file;
    };
    const std::vector<Case> cases = {
        {"TrueType", testsupport::sfnt(face("F0", false))},
        {"CFF", testsupport::sfnt(face("F0", true), 0x4F54544F)},
        {"collection 1.0", testsupport::collection({face("F0", false), face("F1", true)})},
        {"collection 2.0", testsupport::collection({face("F0", true), face("F1", false)}, 0x00020000)},
        {"a table past the end", pastTheEnd},
        {"faces on one directory", facesOnOneDirectory(manyFaces, 3)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const auto ranges = font::factRanges(c.file, c.file.size());
        ASSERT_TRUE(ranges.has_value());
        std::uint64_t covered = 0;
        for (const font::FileRange& range : *ranges) covered += range.length;
        // The bound is 2000 although each glyf table has 3000 bytes, which leaves some room for
        // ranges that overlap, since their lengths are simply added.
        EXPECT_LT(covered, c.file.size() - 2000);  // the outlines are not among them
        const auto whole = facts(c.file);
        const auto fromRanges = facts(onlyTheRanges(c.file, *ranges));
        ASSERT_EQ(fromRanges.has_value(), whole.has_value());
        if (whole)
            EXPECT_TRUE(*fromRanges == *whole);
        else
            EXPECT_EQ(fromRanges.error(), whole.error());
    }

    // What is read whole: other formats, and a directory beyond the bytes at hand.
    const Bytes ttf = testsupport::sfnt(face("F0", false));
    const std::vector<Case> whole = {
        {"WOFF 1.0", testsupport::woff(face("F0", false))},
        {"WOFF 2.0", testsupport::woff2(face("F0", false))},
        {"not a font", Bytes(100, 0x20)},
        {"empty", Bytes{}},
        {"a directory cut", Bytes(ttf.begin(), ttf.begin() + 40)},
    };
    for (const Case& c : whole) {
        SCOPED_TRACE(c.what);
        EXPECT_FALSE(font::factRanges(c.file, ttf.size()).has_value());
    }
    // A collection of more faces than are worth finding one by one.
    EXPECT_FALSE(font::factRanges(facesOnOneDirectory(manyFaces, 5000), 1u << 20).has_value());
}

TEST(ReadFaceFacts, ReadsAWoff2CollectionFaceByFace) {
    const std::vector<Table> tables = {
        {"head", testsupport::minimalHead()},
        {"name", testsupport::nameTable({{3, 1, 1033, 1, testsupport::utf16be("Zero")}})},
        {"name", testsupport::nameTable({{3, 1, 1033, 1, testsupport::utf16be("One")}})},
        {"cmap", cmapTable({{3, 1, format4({{0x41, 0x41, 0xFFC0, 0}, {0xFFFF, 0xFFFF, 1, 0}})}})}};
    testsupport::Woff2Parts parts = testsupport::woff2Parts(tables);
    // The flavor makes it a collection. In the bytes below each font gives its table count, its
    // own four-byte flavor and then indices into the list above, counted from 0: 0, 1, 3 for the
    // first and 0, 2, 3 for the second.
    parts.flavor = 0x74746366;  // ttcf
    // Version 1, two fonts: head, name 1, cmap; then head, name 2, cmap.
    parts.collection = {0, 1, 0, 0, 2, 3, 0, 1, 0, 0, 0, 1, 3, 3, 0, 1, 0, 0, 0, 2, 3};
    auto result = facts(testsupport::assembleWoff2(parts));
    ASSERT_TRUE(result) << result.error();
    ASSERT_EQ(result->size(), 2u);
    EXPECT_EQ((*result)[0].familyEn, "Zero");
    EXPECT_EQ((*result)[1].familyEn, "One");
    EXPECT_EQ((*result)[1].faceIndex, 1u);
    EXPECT_EQ((*result)[1].format, "WOFF2");
    EXPECT_EQ((*result)[1].mapped, (Ranges{{0x41, 0x41}}));
}

TEST(ReadFaceNames, ChoosesFamiliesAsTyporinAndOtherNamesEnglishFirst) {
    using testsupport::utf16be;
    const Bytes name = testsupport::nameTable({
        {3, 1, 0x0804, 1, utf16be("宋体")},
        {3, 1, 0x0804, 1, utf16be("新宋体")},  // the last match wins, as Typorin renames
        {3, 1, 0x0C04, 1, utf16be("香港")},
        {3, 1, 0x0411, 1, utf16be("明朝")},
        {3, 1, 0x0412, 1, {}},                 // an empty last record wins too
        {3, 1, 0x0412, 1, utf16be("x")},
        {3, 1, 0x0412, 1, {}},
        {1, 0, 0, 4, testsupport::bytesOf("Caf\x8E Mac")},  // Mac Roman: é
        {3, 1, 0x0804, 4, utf16be("中文全名")},
        {3, 1, 0x0409, 4, utf16be("Full English")},
        {1, 0, 0, 6, testsupport::bytesOf("Mac-PS")},
        {1, 0, 0, 0, testsupport::bytesOf("\xA9 Someone")},
        {3, 1, 0x0804, 9, utf16be("设计师")},
    });
    auto names = font::readFaceNames(name);
    ASSERT_TRUE(names) << names.error();
    EXPECT_EQ(names->familyZhCn, "新宋体");
    EXPECT_EQ(names->familyZhTw, "香港");
    EXPECT_EQ(names->familyJa, "明朝");
    EXPECT_EQ(names->familyKo, "");
    EXPECT_EQ(names->familyEn, "");
    // The English record wins over the Mac and Chinese ones listed before it. The designer has no
    // English record, so the Chinese one is taken.
    EXPECT_EQ(names->fullName, "Full English");
    EXPECT_EQ(names->postscriptName, "Mac-PS");
    EXPECT_EQ(names->copyright, "© Someone");
    EXPECT_EQ(names->designer, "设计师");
    EXPECT_EQ(names->style, "");

    const Bytes both = testsupport::nameTable({{3, 1, 0x0C04, 1, utf16be("港")},
                                               {3, 1, 0x0404, 1, utf16be("臺")},
                                               {1, 0, 0, 4, testsupport::bytesOf("Caf\x8E")}});
    auto twFirst = font::readFaceNames(both);
    ASSERT_TRUE(twFirst) << twFirst.error();
    EXPECT_EQ(twFirst->familyZhTw, "臺");
    EXPECT_EQ(twFirst->fullName, "Café");
}

TEST(ReadOs2, ReadsVendorAndFsTypeOfEveryVersionsLength) {
    // The vendor ends at byte 62, so that is the shortest length tried; 60 bytes are refused among
    // the hostile files above.
    for (const std::size_t length : {62u, 68u, 78u, 86u, 96u, 100u}) {
        Bytes os2(length, 0);
        os2[9] = 0x04;
        os2[58] = 'A', os2[59] = 'B', os2[60] = ' ', os2[61] = 0;
        auto facts = font::readOs2(os2);
        ASSERT_TRUE(facts) << length << ": " << facts.error();
        EXPECT_EQ(facts->vendor, "AB") << length;
        EXPECT_EQ(facts->fsType, 4u) << length;
    }
    Bytes odd(78, 0);
    odd[58] = 0xE5, odd[59] = 'x', odd[60] = 0, odd[61] = ' ';
    EXPECT_EQ(font::readOs2(odd)->vendor, "?x");
}

TEST(EmbeddingInWords, NamesTheLeastRestrictivePermission) {
    // The low bits decide: 2 restricted, 4 preview and print, 8 editable, none of them
    // installable. With several set the more permissive wins, so 0x000C is editable and 0x0006
    // preview and print. The bits 0x0100 and 0x0200 change nothing, and a missing fsType gives an
    // empty text.
    const std::vector<std::pair<std::optional<std::uint16_t>, std::string>> cases = {
        {std::nullopt, ""},      {0x0000, "可安装"},       {0x0002, "受限"},
        {0x0004, "仅预览和打印"}, {0x0008, "可编辑"},       {0x000C, "可编辑"},
        {0x0006, "仅预览和打印"}, {0x0100, "可安装"},       {0x0302, "受限"},
    };
    for (const auto& [fsType, words] : cases)
        EXPECT_EQ(font::embeddingInWords(fsType), words) << (fsType ? *fsType : -1);
}

TEST(CountCovered, CountsTheSetsCodePointsInTheRanges) {
    const Ranges mapped = {{0x20, 0x7E}, {0x4E00, 0x4E05}, {0x4E10, 0x4E10}};
    // Values sit inside and just outside the ranges: 0x20, 0x7E, 0x4E00 and 0x4E10 count, while
    // 0x1F, 0x7F, 0x4E06 and 0x10FFFF do not.
    const std::vector<char32_t> set = {0x1F, 0x20, 0x7E, 0x7F, 0x4E00, 0x4E06, 0x4E10, 0x10FFFF};
    EXPECT_EQ(font::countCovered(mapped, set), 4u);
    EXPECT_EQ(font::countCovered({}, set), 0u);
    EXPECT_EQ(font::countCovered(mapped, {}), 0u);
}

}  // namespace
