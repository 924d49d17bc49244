#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/byte_buffer.h"

namespace testsupport {

using Bytes = std::vector<std::uint8_t>;

struct Table {
    std::string tag;  // four bytes
    Bytes bytes;
};

struct NameEntry {
    std::uint16_t platformId = 3;
    std::uint16_t encodingId = 1;
    std::uint16_t languageId = 1033;
    std::uint16_t nameId = 1;
    Bytes string;
};

Bytes bytesOf(std::string_view text);
std::string textOf(const Bytes& bytes);

// The bytes in the buffer that a font read from a file arrives in.
inline platform::ByteBuffer bufferOf(const Bytes& bytes) {
    return platform::ByteBuffer(bytes.begin(), bytes.end());
}

// UTF-8 text as UTF-16 big-endian code units.
Bytes utf16be(std::string_view utf8);

// A `name` table holding `entries` in the order given, strings stored one after another.
Bytes nameTable(const std::vector<NameEntry>& entries);

// A `name` table of 65,535 records, 786 KB: record 0 carries `family` (at most six UTF-16
// units) in its first fields, records 1 to 65,532 name the family in Chinese and English in
// turn, each pointing at the same 64 KiB string (the table's first 65,535 bytes), and the last
// two name it `family` in both languages. Decoding every match would decode 4 GB.
Bytes nameTableOfSharedStrings(std::u16string_view family);

// A `head` table of the right size with the magic number set; enough for a table reader.
Bytes minimalHead();

// A font file in the plain table layout (version 00 01 00 00, "OTTO", "true", ...), tables in
// the order given, each with its checksum (`head` summed with checkSumAdjustment as zero, which
// is left as the table has it).
Bytes sfnt(const std::vector<Table>& tables, std::uint32_t version = 0x00010000);

// A TrueType collection (`ttcf` version 1.0, or 2.0 with no DSIG) of fonts with these tables:
// the header, every font's directory, then every font's tables, none shared.
Bytes collection(const std::vector<std::vector<Table>>& fonts, std::uint32_t version = 0x00010000);

// The same tables wrapped as WOFF 1.0, each compressed with zlib where that makes it smaller
// (`compress` false stores them all as they are).
Bytes woff(const std::vector<Table>& tables, bool compress = true);

// The pieces of a WOFF 2.0 file, so that a test can spoil any one of them.
struct Woff2Parts {
    std::uint32_t flavor = 0x00010000;
    std::uint16_t numTables = 0;
    Bytes directory;   // table directory entries
    Bytes collection;  // collection directory, for the flavor "ttcf"
    Bytes compressed;  // the Brotli stream
    Bytes trailing;    // after the compressed data
    std::uint32_t metaOffset = 0, metaLength = 0, privOffset = 0, privLength = 0;
};

// Directory and Brotli stream for `tables` with no transforms, padding to four bytes.
Woff2Parts woff2Parts(const std::vector<Table>& tables);
Bytes assembleWoff2(const Woff2Parts& parts);
Bytes woff2(const std::vector<Table>& tables);

// A UIntBase128 number as the shortest encoding.
Bytes uintBase128(std::uint32_t value);
Bytes brotli(const Bytes& data);

// A font whose `name` table declares these family names (Chinese PRC, US English) in that
// order, each only when given.
std::vector<Table> familyNameTables(const std::optional<std::string>& chinese,
                                    const std::optional<std::string>& english);
Bytes fontWithFamilyNames(const std::optional<std::string>& chinese,
                          const std::optional<std::string>& english);

// Glyph outlines, in font units, y upward.
struct Point16 {
    std::int16_t x = 0, y = 0;
    bool onCurve = true;
};
using Contour = std::vector<Point16>;

// `glyf` data of a simple glyph: header (bounds from the points), end points, instructions, one
// flag byte a point and 16-bit x and y deltas. Throws when a delta does not fit 16 bits.
Bytes simpleGlyph(const std::vector<Contour>& contours, const Bytes& instructions = {});

// A clockwise rectangle x0..x1, y0..y1 as one contour, starting at (x0, y0).
Contour box(std::int16_t x0, std::int16_t y0, std::int16_t x1, std::int16_t y1);

// Component flags, for `extraFlags`.
inline constexpr std::uint16_t kRoundXYToGrid = 0x0004;
inline constexpr std::uint16_t kWeHaveAScale = 0x0008;        // transform: one F2Dot14
inline constexpr std::uint16_t kWeHaveAnXAndYScale = 0x0040;  // two F2Dot14
inline constexpr std::uint16_t kWeHaveATwoByTwo = 0x0080;     // four F2Dot14
inline constexpr std::uint16_t kWeHaveInstructions = 0x0100;
inline constexpr std::uint16_t kUseMyMetrics = 0x0200;

struct Component {
    std::uint16_t glyph = 0;
    std::int16_t dx = 0, dy = 0;  // point numbers (parent, child) when `clearXYValues`
    // Flags beyond ARG_1_AND_2_ARE_WORDS | ARGS_ARE_XY_VALUES | MORE_COMPONENTS, which the
    // builder sets; `clearXYValues` leaves ARGS_ARE_XY_VALUES off (point matching).
    std::uint16_t extraFlags = 0;
    bool clearXYValues = false;
    Bytes transform = {};  // the scale / x-y scale / 2x2 bytes that extraFlags announce, if any
};

// `glyf` data of a composite glyph (contour count -1, bounds as given). Instructions announced by
// kWeHaveInstructions on the last component are appended by the caller (length, then bytes).
Bytes compositeGlyph(const std::vector<Component>& components, std::int16_t xMin = 0,
                     std::int16_t yMin = 0, std::int16_t xMax = 0, std::int16_t yMax = 0);

struct KernPair {
    std::uint16_t left = 0, right = 0;
    std::int16_t value = 0;
};

struct HdmxRecord {
    std::uint8_t pixelSize = 0;
    std::vector<std::uint8_t> widths;  // one width a glyph; missing entries are 0
};

// What a test font holds; trueTypeTables() lays it out as tables.
struct FontRecipe {
    std::uint16_t unitsPerEm = 1000;
    std::int16_t ascender = 800, descender = -200;
    std::vector<Bytes> glyphs = {Bytes{}};  // glyf data per glyph; glyph 0 first; empty = none
    std::vector<std::uint16_t> advances;    // hmtx advance per glyph; missing = unitsPerEm
    std::vector<std::pair<char32_t, std::uint16_t>> characters;  // character -> glyph
    int cmapFormat = 4;                                          // 4 (BMP only) or 12
    std::vector<KernPair> kerning;                               // none = no kern table
    std::vector<HdmxRecord> hdmx;                                // none = no hdmx table
    bool longLoca = false;                                       // indexToLocFormat 1
    Bytes fpgm, prep, cvt;                                       // each added only when not empty
    std::vector<Table> extraTables;  // e.g. a name table; each replaces a built one of its tag
};

// The tables of a small but complete TrueType font, in tag order, so that a test can replace or
// drop one before sfnt(): head, hhea, maxp, hmtx, loca, glyf (glyphs padded to even lengths for
// short loca), cmap (one subtable: 3/1 format 4 or 3/10 format 12), kern (format 0, pairs sorted),
// hdmx, OS/2 (version 4), post (version 3), name (family "Test"), fpgm, prep, cvt.
// hmtx gives each glyph's xMin as its left side bearing. maxp counts points, contours and
// components from the glyphs (composites resolved); maxSizeOfInstructions is the longest glyph
// program, fpgm or prep; the other program limits cover what the programs could need: 2 zones,
// 16 twilight points, 64 storage cells, at least 64 function definitions, the IDEFs found, and a
// stack of 256 or, when more, every value fpgm, prep and the longest-pushing glyph program push.
// Throws std::invalid_argument for what the tables cannot hold (format 4 above U+FFFF, a
// character twice, short loca past 128 KiB, an unknown cmap format).
std::vector<Table> trueTypeTables(const FontRecipe& recipe);
Bytes trueTypeFont(const FontRecipe& recipe);  // sfnt(trueTypeTables(recipe))

// Replaces the table with `tag`, or inserts it before the first table with a later tag.
void replaceTable(std::vector<Table>& tables, const std::string& tag, Bytes bytes);
void dropTable(std::vector<Table>& tables, const std::string& tag);

}  // namespace testsupport
