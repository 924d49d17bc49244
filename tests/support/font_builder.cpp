/*
 * Builds font files in memory, big-endian and byte by byte, for tests. Glyph bytes are made first;
 * from a recipe, facts are read back out of those bytes, and head, hhea, maxp and hmtx are derived
 * from them, so the metrics follow even a spoiled glyph. The result is a list of tagged tables
 * that a test may alter before it is wrapped as a plain sfnt, a collection, WOFF or WOFF2. The
 * wrappers write tables in the order they are given and work out offsets before or while the data
 * is laid down. Nothing changeable is kept between calls.
 */
#include "tests/support/font_builder.h"

#include <brotli/encode.h>
#include <zlib.h>

#include <algorithm>
#include <limits>
#include <map>
#include <stdexcept>

namespace testsupport {

namespace {

// Keeps only the low 16 bits, so 0x12345 is written as 23 45. The signed writer and the modulo
// arithmetic of cmap format 4 both rely on this.
void put16(Bytes& out, std::uint32_t value) {
    out.push_back(static_cast<std::uint8_t>(value >> 8));
    out.push_back(static_cast<std::uint8_t>(value));
}

void put32(Bytes& out, std::uint32_t value) {
    put16(out, value >> 16);
    put16(out, value & 0xFFFF);
}

void putTag(Bytes& out, const std::string& tag) {
    if (tag.size() != 4) throw std::invalid_argument("a tag has four bytes: " + tag);
    out.insert(out.end(), tag.begin(), tag.end());
}

// Aligns against the start of `out`, not of the file, so a buffer padded on its own must later
// land at a file offset that is itself a multiple of four.
void pad4(Bytes& out) {
    while (out.size() % 4 != 0)
        out.push_back(0);
}

void append(Bytes& out, const Bytes& more) {
    out.insert(out.end(), more.begin(), more.end());
}

// Wraps silently: 65536 becomes 0. Callers that need an error for a large value must check before
// they get here.
std::uint16_t u16(std::size_t value) {
    return static_cast<std::uint16_t>(value);
}

struct SearchHints {
    std::uint16_t range = 0, selector = 0, shift = 0;
};

// searchRange, entrySelector and rangeShift for `count` entries of `size` bytes.
SearchHints searchHints(std::size_t count, std::size_t size) {
    SearchHints hints;
    std::size_t power = 1;
    // Finds the largest power of two not above `count`. Ten entries of 16 bytes give power 8, so
    // selector 3, range 128 and shift 160 - 128 = 32.
    while (power * 2 <= count) {
        power *= 2;
        ++hints.selector;
    }
    // With no entries the loop leaves power at 1, which would give a range of one entry and a
    // negative shift; zero makes all three hints zero.
    if (count == 0) power = 0;
    hints.range = u16(power * size);
    hints.shift = u16(count * size - power * size);
    return hints;
}

// Adds the table up as big-endian 32-bit words, modulo 2^32. A short last word counts as if filled
// with zeros, which matches the padding written after the table: bytes 00 01 02 sum to 0x00010200.
std::uint32_t tableChecksum(const Table& table) {
    std::uint32_t sum = 0;
    for (std::size_t i = 0; i < table.bytes.size(); ++i) {
        // head's checkSumAdjustment (bytes 8 to 11) counts as zero.
        if (table.tag == "head" && i >= 8 && i < 12) continue;
        sum += static_cast<std::uint32_t>(table.bytes[i]) << (24 - 8 * (i % 4));
    }
    return sum;
}

Bytes zlibCompress(const Bytes& data) {
    // compressBound gives the worst case for the buffer; compress2 then overwrites `size` with the
    // length really used, and the buffer is cut down to it.
    uLongf size = compressBound(static_cast<uLong>(data.size()));
    Bytes out(size);
    if (compress2(out.data(), &size, data.data(), static_cast<uLong>(data.size()), 9) != Z_OK)
        throw std::runtime_error("zlib compress failed");
    out.resize(size);
    return out;
}

}  // namespace

Bytes bytesOf(std::string_view text) {
    return Bytes(text.begin(), text.end());
}
std::string textOf(const Bytes& bytes) {
    return std::string(bytes.begin(), bytes.end());
}

// Takes the sequence length from the lead byte alone and expects well-formed UTF-8. Text that ends
// inside a sequence makes at() throw std::out_of_range.
Bytes utf16be(std::string_view utf8) {
    Bytes out;
    for (std::size_t i = 0; i < utf8.size();) {
        const auto lead = static_cast<unsigned char>(utf8[i]);
        std::uint32_t cp;
        std::size_t length;
        if (lead < 0x80)
            cp = lead, length = 1;
        else if (lead < 0xE0)
            cp = lead & 0x1Fu, length = 2;
        else if (lead < 0xF0)
            cp = lead & 0x0Fu, length = 3;
        else
            cp = lead & 0x07u, length = 4;
        for (std::size_t k = 1; k < length; ++k)
            cp = cp << 6 | (static_cast<unsigned char>(utf8.at(i + k)) & 0x3Fu);
        i += length;
        // Characters beyond the BMP become a surrogate pair. U+1F600 leaves 0xF600 after the
        // subtraction, whose upper and lower ten bits, 0x3D and 0x200, give D83D DE00.
        if (cp >= 0x10000) {
            cp -= 0x10000;
            put16(out, 0xD800 + (cp >> 10));
            put16(out, 0xDC00 + (cp & 0x3FF));
        } else {
            put16(out, cp);
        }
    }
    return out;
}

// Writes the records in the order given, without sorting them, and stores each string separately
// even when two are equal.
Bytes nameTable(const std::vector<NameEntry>& entries) {
    Bytes out;
    put16(out, 0);
    put16(out, u16(entries.size()));
    // Strings start right behind the 6-byte header and the 12-byte records, and each record's
    // offset counts from there. Two strings of 4 and 10 bytes start at byte 30 with offsets 0 and
    // 4.
    put16(out, u16(6 + 12 * entries.size()));
    Bytes storage;
    for (const NameEntry& e : entries) {
        put16(out, e.platformId);
        put16(out, e.encodingId);
        put16(out, e.languageId);
        put16(out, e.nameId);
        put16(out, u16(e.string.size()));
        put16(out, u16(storage.size()));
        append(storage, e.string);
    }
    append(out, storage);
    return out;
}

// The fields not set here stay zero, among them the bounding box and the loca format. It suits
// fonts that carry no outlines.
Bytes minimalHead() {
    Bytes head(54, 0);
    head[1] = 1;                                                         // version 1.0
    head[12] = 0x5F, head[13] = 0x0F, head[14] = 0x3C, head[15] = 0xF5;  // magic number
    head[18] = 0x08;                                                     // 2048 units per em
    return head;
}

// Writes the whole directory first and the data second, so offsets are computed ahead of the bytes
// they point to. Both loops must visit the tables in the same order.
Bytes sfnt(const std::vector<Table>& tables, std::uint32_t version) {
    Bytes out;
    put32(out, version);
    put16(out, u16(tables.size()));
    const SearchHints hints = searchHints(tables.size(), 16);
    put16(out, hints.range), put16(out, hints.selector), put16(out, hints.shift);
    std::uint32_t offset = static_cast<std::uint32_t>(12 + 16 * tables.size());
    for (const Table& t : tables) {
        putTag(out, t.tag);
        put32(out, tableChecksum(t));
        put32(out, offset);
        put32(out, static_cast<std::uint32_t>(t.bytes.size()));
        // The directory keeps the true length, while the offset moves on by the length rounded up
        // to four, exactly as pad4 does below. With two tables, the first 54 bytes long, data
        // starts at 44 and the second table at 100.
        offset += static_cast<std::uint32_t>((t.bytes.size() + 3) / 4 * 4);
    }
    for (const Table& t : tables) {
        append(out, t.bytes);
        pad4(out);
    }
    return out;
}

// Puts the header and every font's directory ahead of all table data. Tables are not shared: equal
// tables in two fonts are written twice.
Bytes collection(const std::vector<std::vector<Table>>& fonts, std::uint32_t version) {
    Bytes out;
    putTag(out, "ttcf");
    put32(out, version);
    put32(out, static_cast<std::uint32_t>(fonts.size()));
    // Runs through the positions of the directories, starting behind the header, one offset per
    // font and, from version 2, three DSIG fields. Two fonts of two tables each in version 1 have
    // directories at 20 and 64, and the data begins at 108.
    std::size_t directories = 12 + 4 * fonts.size() + (version >= 0x00020000 ? 12 : 0);
    std::vector<std::uint32_t> starts;
    for (const auto& tables : fonts) {
        starts.push_back(static_cast<std::uint32_t>(directories));
        directories += 12 + 16 * tables.size();
    }
    for (const std::uint32_t start : starts) put32(out, start);
    if (version >= 0x00020000) put32(out, 0), put32(out, 0), put32(out, 0);  // no DSIG
    // Table offsets in a collection count from the start of the whole file, so this one offset
    // runs on across all the fonts instead of restarting for each.
    std::uint32_t offset = static_cast<std::uint32_t>((directories + 3) / 4 * 4);
    for (const auto& tables : fonts) {
        // `version` belongs to the collection header; each font inside has its own version field,
        // here the one for TrueType outlines.
        put32(out, 0x00010000);
        put16(out, u16(tables.size()));
        const SearchHints hints = searchHints(tables.size(), 16);
        put16(out, hints.range), put16(out, hints.selector), put16(out, hints.shift);
        for (const Table& t : tables) {
            putTag(out, t.tag);
            put32(out, tableChecksum(t));
            put32(out, offset);
            put32(out, static_cast<std::uint32_t>(t.bytes.size()));
            offset += static_cast<std::uint32_t>((t.bytes.size() + 3) / 4 * 4);
        }
    }
    pad4(out);
    for (const auto& tables : fonts) {
        for (const Table& t : tables) {
            append(out, t.bytes);
            pad4(out);
        }
    }
    return out;
}

Bytes woff(const std::vector<Table>& tables, bool compress) {
    std::vector<Bytes> stored;
    for (const Table& t : tables) {
        Bytes packed = compress ? zlibCompress(t.bytes) : t.bytes;
        // WOFF marks a table as uncompressed by equal stored and original lengths, so the packed
        // form is used only when it is strictly smaller. Short tables often grow under zlib and
        // then go in as they are.
        stored.push_back(packed.size() < t.bytes.size() ? packed : t.bytes);
    }
    Bytes body;
    std::vector<std::uint32_t> offsets;
    // A 44-byte header and 20 bytes per entry is a multiple of four, so padding `body` from its
    // own start also aligns the tables in the file.
    const std::size_t dataStart = 44 + 20 * tables.size();
    for (const Bytes& s : stored) {
        offsets.push_back(static_cast<std::uint32_t>(dataStart + body.size()));
        append(body, s);
        pad4(body);
    }
    Bytes out;
    putTag(out, "wOFF");
    put32(out, 0x00010000);
    // The header holds the total length, which is why the body is packed and padded before any of
    // the output is written.
    put32(out, static_cast<std::uint32_t>(dataStart + body.size()));
    put16(out, u16(tables.size()));
    put16(out, 0);
    put32(out, 0);                 // totalSfntSize, not needed
    put16(out, 1), put16(out, 0);  // version
    put32(out, 0), put32(out, 0), put32(out, 0), put32(out, 0), put32(out, 0);  // meta, priv
    for (std::size_t i = 0; i < tables.size(); ++i) {
        putTag(out, tables[i].tag);
        put32(out, offsets[i]);
        put32(out, static_cast<std::uint32_t>(stored[i].size()));
        put32(out, static_cast<std::uint32_t>(tables[i].bytes.size()));
        put32(out, 0);
    }
    append(out, body);
    return out;
}

// Writes seven bits per byte, highest group first, with the top bit set on all but the last byte.
// 300 becomes 82 2C, since 300 = 2 * 128 + 44. The shortest form is used because WOFF2 forbids
// leading zero groups.
Bytes uintBase128(std::uint32_t value) {
    Bytes out;
    int groups = 1;
    // Five groups cover 32 bits. The limit is tested first because a shift by 35 would be
    // undefined for this type.
    while (groups < 5 && (value >> (7 * groups)) != 0)
        ++groups;
    for (int g = groups - 1; g >= 0; --g) {
        auto part = static_cast<std::uint8_t>((value >> (7 * g)) & 0x7F);
        out.push_back(g == 0 ? part : static_cast<std::uint8_t>(part | 0x80));
    }
    return out;
}

Bytes brotli(const Bytes& data) {
    std::size_t size = BrotliEncoderMaxCompressedSize(data.size());
    if (size == 0) size = 16;
    Bytes out(size);
    if (!BrotliEncoderCompress(BROTLI_DEFAULT_QUALITY, BROTLI_DEFAULT_WINDOW, BROTLI_MODE_FONT,
                               data.size(), data.data(), &size, out.data()))
        throw std::runtime_error("brotli compress failed");
    // The encoder has replaced `size`, which went in as the room available, with the number of
    // bytes it wrote.
    out.resize(size);
    return out;
}

// Returns the pieces of a WOFF2 file instead of the file, so that a test can change one of them
// before assembleWoff2 joins them.
Woff2Parts woff2Parts(const std::vector<Table>& tables) {
    // The position in this list is the number WOFF2 gives the tag, so the order must not change
    // and new tags may only be added as the format numbers them.
    static const std::vector<std::string> known = {"cmap", "head", "hhea", "hmtx", "maxp", "name",
                                                   "OS/2", "post", "cvt ", "fpgm", "glyf", "loca"};
    Woff2Parts parts;
    parts.numTables = u16(tables.size());
    Bytes data;
    for (const Table& t : tables) {
        // 63 means that the tag is spelled out in the four bytes after the flags; it stays when
        // the tag is not in the list.
        std::uint8_t flags = 63;
        for (std::size_t k = 0; k < known.size(); ++k)
            if (known[k] == t.tag) flags = static_cast<std::uint8_t>(k);
        // The top two bits hold the transform version. For glyf and loca version 0 would mean
        // transformed data, so plain glyf is written as 10 | 0xC0 = 0xCA; for the other tables 0
        // already means plain.
        if (t.tag == "glyf" || t.tag == "loca") flags |= 0xC0;  // version 3: not transformed
        parts.directory.push_back(flags);
        if ((flags & 0x3F) == 63) putTag(parts.directory, t.tag);
        append(parts.directory, uintBase128(static_cast<std::uint32_t>(t.bytes.size())));
        append(data, t.bytes);
    }
    // All tables go into one Brotli stream, back to back without padding. A reader can split them
    // only by the lengths in the directory, so both must keep the same table order.
    parts.compressed = brotli(data);
    const std::size_t before = 48 + parts.directory.size() + parts.compressed.size();
    // Fills the file up to a multiple of four, counting the 48-byte header. A size of 101 needs 3
    // bytes; the outer remainder turns 4 into 0 when the size already fits.
    parts.trailing.assign((4 - before % 4) % 4, 0);
    return parts;
}

// Both the file length and the compressed length are measured from the pieces here, so they stay
// right after a test has altered a piece. The table count and the metadata and private block
// fields are written as they stand in `parts`.
Bytes assembleWoff2(const Woff2Parts& parts) {
    Bytes out;
    putTag(out, "wOF2");
    put32(out, parts.flavor);
    put32(out, static_cast<std::uint32_t>(48 + parts.directory.size() + parts.collection.size() +
                                          parts.compressed.size() + parts.trailing.size()));
    put16(out, parts.numTables);
    put16(out, 0);
    put32(out, 0);  // totalSfntSize, not needed
    put32(out, static_cast<std::uint32_t>(parts.compressed.size()));
    put16(out, 1), put16(out, 0);
    put32(out, parts.metaOffset), put32(out, parts.metaLength), put32(out, 0);
    put32(out, parts.privOffset), put32(out, parts.privLength);
    append(out, parts.directory);
    append(out, parts.collection);
    append(out, parts.compressed);
    append(out, parts.trailing);
    return out;
}

Bytes woff2(const std::vector<Table>& tables) {
    return assembleWoff2(woff2Parts(tables));
}

// Makes family name records (name id 1) for Windows in Simplified Chinese (2052) and US English
// (1033). An absent name gets no record, while an empty one gets a record of length zero; with
// both absent the name table is just its 6-byte header.
std::vector<Table> familyNameTables(const std::optional<std::string>& chinese,
                                    const std::optional<std::string>& english) {
    std::vector<NameEntry> entries;
    if (chinese) entries.push_back({3, 1, 2052, 1, utf16be(*chinese)});
    if (english) entries.push_back({3, 1, 1033, 1, utf16be(*english)});
    return {{"head", minimalHead()}, {"name", nameTable(entries)}};
}

Bytes fontWithFamilyNames(const std::optional<std::string>& chinese,
                          const std::optional<std::string>& english) {
    return sfnt(familyNameTables(chinese, english));
}

namespace {

// Two 16-bit coordinates can lie up to 65535 apart, which a 16-bit delta cannot hold: going from
// -20000 to 20000 needs 40000 and throws. Without this check putS16 would wrap the delta and move
// the point.
std::int32_t toInt16Delta(std::int32_t delta) {
    if (delta < std::numeric_limits<std::int16_t>::min() ||
        delta > std::numeric_limits<std::int16_t>::max())
        throw std::invalid_argument("a glyph point is too far from the one before it");
    return delta;
}

void putS16(Bytes& out, std::int32_t value) {
    put16(out, static_cast<std::uint16_t>(value));
}

// What the tables around `glyf` need to know about one glyph's data, read leniently so that a
// test may hand in spoiled glyphs: anything unreadable counts as absent.
struct GlyphFacts {
    bool outline = false;  // has a header
    std::int16_t contours = 0;
    std::int16_t xMin = 0, yMin = 0, xMax = 0, yMax = 0;
    std::size_t points = 0;  // simple glyphs
    // The length the glyph declares. `program` holds only the bytes that are really there, so it
    // can be shorter in a truncated glyph.
    std::size_t instructions = 0;
    // Glyph indices in the order the composite names them, neither checked for range nor for
    // loops; resolve() deals with both.
    std::vector<std::uint16_t> components;
    Bytes program;
};

// Past the end this gives 0, the same as a stored zero, so a truncated glyph reads as having no
// flags, no points and no instructions instead of failing.
std::size_t read16(const Bytes& b, std::size_t at) {
    if (at + 2 > b.size()) return 0;
    return static_cast<std::size_t>(b[at]) << 8 | b[at + 1];
}

std::int16_t readS16(const Bytes& b, std::size_t at) {
    return static_cast<std::int16_t>(read16(b, at));
}

GlyphFacts glyphFacts(const Bytes& data) {
    GlyphFacts facts;
    // Anything shorter than the 10-byte header counts as an empty glyph, such as a space. It keeps
    // `outline` false and so stays out of the bounding box and side bearings.
    if (data.size() < 10) return facts;
    facts.outline = true;
    facts.contours = readS16(data, 0);
    facts.xMin = readS16(data, 2), facts.yMin = readS16(data, 4);
    facts.xMax = readS16(data, 6), facts.yMax = readS16(data, 8);
    std::size_t at = 10;
    if (facts.contours >= 0) {
        const auto count = static_cast<std::size_t>(facts.contours);
        // The last entry of the end point array is the index of the glyph's last point, so one
        // more is the count: end points 3 and 7 mean eight points.
        if (count > 0) facts.points = read16(data, at + 2 * (count - 1)) + 1;
        at += 2 * count;
        facts.instructions = read16(data, at);
        at += 2;
    } else {
        std::size_t flags = 0;
        do {
            flags = read16(data, at);
            facts.components.push_back(static_cast<std::uint16_t>(read16(data, at + 2)));
            // A component takes two bytes of flags and two of glyph index, then its two arguments
            // as words (4 bytes) or bytes (2). The scale bits below add whatever transform
            // follows.
            at += 4 + ((flags & 0x0001) != 0 ? 4 : 2);
            if ((flags & kWeHaveAScale) != 0) at += 2;
            if ((flags & kWeHaveAnXAndYScale) != 0) at += 4;
            if ((flags & kWeHaveATwoByTwo) != 0) at += 8;
        } while ((flags & 0x0020) != 0 && at < data.size());
        if ((flags & kWeHaveInstructions) != 0) {
            facts.instructions = read16(data, at);
            at += 2;
        }
    }
    // `at` may have run beyond the data of a truncated glyph, so both ends are clamped before the
    // iterators are formed. The program is then cut short or empty.
    const std::size_t begin = std::min(at, data.size());
    const std::size_t end = std::min(at + facts.instructions, data.size());
    facts.program.assign(data.begin() + static_cast<std::ptrdiff_t>(begin),
                         data.begin() + static_cast<std::ptrdiff_t>(end));
    return facts;
}

// Points and contours of a glyph with its components resolved, and its nesting depth.
struct Resolved {
    std::size_t points = 0, contours = 0, depth = 0;
};

// Adds up a composite's parts recursively. `depth` counts down from the starting glyph and only
// limits the recursion; the depth returned counts up from the simple glyphs, which have 0. A
// composite of two boxes gives 8 points, 2 contours and depth 1, and a glyph whose sole component
// is itself stops with depth 17 and no points.
Resolved resolve(const std::vector<GlyphFacts>& glyphs, std::size_t index, std::size_t depth) {
    Resolved r;
    if (index >= glyphs.size() || depth > 16) return r;  // a loop or a missing glyph
    const GlyphFacts& g = glyphs[index];
    if (g.contours >= 0) return {g.points, static_cast<std::size_t>(g.contours), 0};
    for (std::uint16_t c : g.components) {
        const Resolved part = resolve(glyphs, c, depth + 1);
        r.points += part.points;
        r.contours += part.contours;
        r.depth = std::max(r.depth, part.depth + 1);
    }
    return r;
}

// An upper bound on the values a program pushes (ignoring loops), and its definitions.
struct ProgramFacts {
    std::size_t pushes = 0, functionDefs = 0, instructionDefs = 0;
};

// Reads the code once from front to back without running it, so jumps, calls and loops have no
// effect on the counts.
ProgramFacts programFacts(const Bytes& code) {
    ProgramFacts facts;
    for (std::size_t i = 0; i < code.size();) {
        const std::uint8_t op = code[i++];
        // An opcode that none of the branches below picks out counts as one push and has no inline
        // data.
        std::size_t count = 1, width = 0;
        if (op == 0x40 || op == 0x41) {  // NPUSHB, NPUSHW
            // The number of values stands in the byte after the opcode; if the code ends there, it
            // counts as zero.
            count = i < code.size() ? code[i++] : 0;
            width = op == 0x40 ? 1 : 2;
        } else if (op >= 0xB0 && op <= 0xB7) {  // PUSHB[n]
            // The opcode itself carries the count: 0xB0 pushes one byte and 0xB7 eight.
            count = op - 0xAFu, width = 1;
        } else if (op >= 0xB8) {  // PUSHW[n]
            count = op - 0xB7u, width = 2;
        }
        // Steps over the pushed data so that it is not taken for opcodes. The bytes 40 02 2C 2C
        // count as two pushes and no function definition, although 2C alone would be one.
        i += count * width;
        facts.pushes += count;
        if (op == 0x2C) ++facts.functionDefs;
        if (op == 0x89) ++facts.instructionDefs;
    }
    return facts;
}

Bytes headTable(const FontRecipe& recipe, const std::vector<GlyphFacts>& glyphs) {
    std::int16_t xMin = 0, yMin = 0, xMax = 0, yMax = 0;
    // The first outline sets the box. Starting from zero instead would always draw the origin in,
    // and a font whose leftmost point is at 100 would report xMin 0.
    bool first = true;
    for (const GlyphFacts& g : glyphs) {
        if (!g.outline) continue;
        xMin = first ? g.xMin : std::min(xMin, g.xMin);
        yMin = first ? g.yMin : std::min(yMin, g.yMin);
        xMax = first ? g.xMax : std::max(xMax, g.xMax);
        yMax = first ? g.yMax : std::max(yMax, g.yMax);
        first = false;
    }
    Bytes out;
    put32(out, 0x00010000);  // version
    put32(out, 0x00010000);  // fontRevision
    put32(out, 0);           // checkSumAdjustment
    put32(out, 0x5F0F3CF5);  // magic number
    put16(out, 0x0009);      // baseline at y 0, integer ppem
    put16(out, recipe.unitsPerEm);
    put32(out, 0), put32(out, 0);  // created
    put32(out, 0), put32(out, 0);  // modified
    putS16(out, xMin), putS16(out, yMin), putS16(out, xMax), putS16(out, yMax);
    put16(out, 0);  // macStyle
    put16(out, 8);  // lowestRecPPEM
    put16(out, 2);  // fontDirectionHint
    // Must agree with the entry size trueTypeTables chooses for loca from the same flag, or
    // readers would find every glyph at the wrong place.
    put16(out, recipe.longLoca ? 1 : 0);
    put16(out, 0);  // glyphDataFormat
    return out;
}

// Glyphs beyond the end of the list are one em wide, so a recipe may give fewer advances than
// glyphs. hhea, hmtx and OS/2 all ask here and therefore agree.
std::uint16_t advanceOf(const FontRecipe& recipe, std::size_t glyph) {
    return glyph < recipe.advances.size() ? recipe.advances[glyph] : recipe.unitsPerEm;
}

Bytes hheaTable(const FontRecipe& recipe, const std::vector<GlyphFacts>& glyphs) {
    std::int32_t advanceMax = 0, minLsb = 0, minRsb = 0, extentMax = 0;
    bool first = true;
    for (std::size_t i = 0; i < glyphs.size(); ++i) {
        const std::int32_t advance = advanceOf(recipe, i);
        advanceMax = std::max(advanceMax, advance);
        const GlyphFacts& g = glyphs[i];
        // An empty glyph still counts towards the largest advance above, but it has no side
        // bearings or extent to contribute.
        if (!g.outline) continue;
        const std::int32_t lsb = g.xMin, width = g.xMax - g.xMin;
        // With advance 1000, xMin 100 and xMax 700, the width is 600, the right side bearing 300
        // and the extent 700.
        const std::int32_t rsb = advance - lsb - width, extent = lsb + width;
        minLsb = first ? lsb : std::min(minLsb, lsb);
        minRsb = first ? rsb : std::min(minRsb, rsb);
        extentMax = first ? extent : std::max(extentMax, extent);
        first = false;
    }
    Bytes out;
    put32(out, 0x00010000);
    putS16(out, recipe.ascender), putS16(out, recipe.descender), putS16(out, 0);  // lineGap
    put16(out, static_cast<std::uint16_t>(advanceMax));
    putS16(out, minLsb), putS16(out, minRsb), putS16(out, extentMax);
    put16(out, 1), put16(out, 0), put16(out, 0);  // caret slope rise, run, offset
    for (int i = 0; i < 4; ++i)
        put16(out, 0);
    put16(out, 0);  // metricDataFormat
    // The number of full metrics equals the glyph count, so hmtxTable has to write an advance and
    // a bearing for every glyph.
    put16(out, u16(glyphs.size()));
    return out;
}

Bytes maxpTable(const FontRecipe& recipe, const std::vector<GlyphFacts>& glyphs) {
    std::size_t points = 0, contours = 0, compositePoints = 0, compositeContours = 0;
    std::size_t elements = 0, depth = 0, instructions = 0, glyphPushes = 0;
    std::size_t functionDefs = 0, instructionDefs = 0;
    for (std::size_t i = 0; i < glyphs.size(); ++i) {
        const GlyphFacts& g = glyphs[i];
        instructions = std::max(instructions, g.program.size());
        const ProgramFacts program = programFacts(g.program);
        glyphPushes = std::max(glyphPushes, program.pushes);
        // Simple and empty glyphs feed only the simple maxima. Composites are left to the code
        // below, which measures them with their components resolved.
        if (g.contours >= 0) {
            points = std::max(points, g.points);
            contours = std::max(contours, static_cast<std::size_t>(g.contours));
            continue;
        }
        const Resolved r = resolve(glyphs, i, 0);
        compositePoints = std::max(compositePoints, r.points);
        compositeContours = std::max(compositeContours, r.contours);
        // Counts the components named directly by the glyph; nesting shows up in `depth` alone.
        elements = std::max(elements, g.components.size());
        depth = std::max(depth, r.depth);
    }
    // The stack estimate is the busiest glyph program plus all pushes of fpgm and prep, not the
    // sum over all glyphs, since glyph programs run one at a time.
    std::size_t pushes = glyphPushes;
    for (const Bytes* code : {&recipe.fpgm, &recipe.prep}) {
        const ProgramFacts program = programFacts(*code);
        pushes += program.pushes;
        functionDefs += program.functionDefs;
        instructionDefs += program.instructionDefs;
        instructions = std::max(instructions, code->size());
    }
    Bytes out;
    put32(out, 0x00010000);
    put16(out, u16(glyphs.size()));
    put16(out, u16(points)), put16(out, u16(contours));
    put16(out, u16(compositePoints)), put16(out, u16(compositeContours));
    put16(out, 2);   // maxZones: the twilight zone is used
    put16(out, 16);  // maxTwilightPoints
    put16(out, 64);  // maxStorage
    // Function numbers are pushed values, so leave room beyond the count of definitions.
    put16(out, u16(std::max<std::size_t>(functionDefs, 64)));
    put16(out, u16(instructionDefs));
    // Held between 256 and what the field can store: 40 pushes give 256, and 70000 give 65535
    // where plain truncation would give 4464.
    put16(out, u16(std::min<std::size_t>(std::max<std::size_t>(pushes, 256), 0xFFFF)));
    put16(out, u16(instructions));
    put16(out, u16(elements)), put16(out, u16(depth));
    return out;
}

Bytes hmtxTable(const FontRecipe& recipe, const std::vector<GlyphFacts>& glyphs) {
    Bytes out;
    for (std::size_t i = 0; i < glyphs.size(); ++i) {
        put16(out, advanceOf(recipe, i));
        // The left side bearing equals xMin, so outlines are placed without a shift. An empty
        // glyph gets 0.
        putS16(out, glyphs[i].outline ? glyphs[i].xMin : 0);
    }
    return out;
}

// A run of characters mapped to consecutive glyphs.
struct Run {
    // Both ends belong to the run, and `glyph` is the one for `first`: character c maps to glyph +
    // (c - first).
    char32_t first = 0, last = 0;
    std::uint16_t glyph = 0;
};

// The map sorts the characters, so the runs come out ascending and without overlap, as both cmap
// formats require. A character given twice throws even if both entries name the same glyph.
std::vector<Run> runsOf(const FontRecipe& recipe) {
    std::map<char32_t, std::uint16_t> sorted;
    for (const auto& [c, glyph] : recipe.characters)
        if (!sorted.emplace(c, glyph).second)
            throw std::invalid_argument("a character mapped twice");
    std::vector<Run> runs;
    for (const auto& [c, glyph] : sorted) {
        // A run grows only when both the character and the glyph follow on. A, B and C mapped to
        // 1, 2 and 5 give one run for A to B and another for C.
        if (!runs.empty() && runs.back().last + 1 == c &&
            runs.back().glyph + (c - runs.back().first) == glyph)
            runs.back().last = c;
        else
            runs.push_back({c, c, glyph});
    }
    return runs;
}

Bytes cmapFormat4(const std::vector<Run>& runs) {
    std::vector<Run> segments = runs;
    // U+FFFF is kept for the closing segment that format 4 requires, so a run reaching it is
    // refused, as is anything beyond the BMP.
    for (const Run& r : segments)
        if (r.last >= 0xFFFF) throw std::invalid_argument("format 4 maps only U+0000..U+FFFE");
    segments.push_back({0xFFFF, 0xFFFF, 0});
    const std::size_t count = segments.size();
    const SearchHints hints = searchHints(count, 2);
    Bytes out;
    put16(out, 4);
    // Fourteen bytes of header, two of padding and four arrays with two bytes per segment: one run
    // plus the closing segment makes 32 bytes.
    put16(out, u16(16 + 8 * count));
    put16(out, 0);  // language
    put16(out, u16(2 * count));
    put16(out, hints.range), put16(out, hints.selector), put16(out, hints.shift);
    for (const Run& r : segments)
        put16(out, static_cast<std::uint32_t>(r.last));
    put16(out, 0);  // reservedPad
    for (const Run& r : segments)
        put16(out, static_cast<std::uint32_t>(r.first));
    // One delta serves a whole segment because its glyphs are consecutive. For A (65) mapped to
    // glyph 1 it is 1 - 65, stored as 0xFFC0, and B (66) then wraps round to glyph 2.
    for (const Run& r : segments)  // idDelta, modulo 65536; the last segment maps to glyph 0
        put16(out, r.last == 0xFFFF ? 1u : (r.glyph - static_cast<std::uint32_t>(r.first)));
    // Zero tells the reader to take the glyph from idDelta alone, so no glyph index array follows.
    for (std::size_t i = 0; i < count; ++i)
        put16(out, 0);  // idRangeOffset
    return out;
}

// Each run becomes one 12-byte group unchanged. Characters are 32 bits wide here, so those beyond
// the BMP fit.
Bytes cmapFormat12(const std::vector<Run>& runs) {
    Bytes out;
    put16(out, 12), put16(out, 0);
    put32(out, static_cast<std::uint32_t>(16 + 12 * runs.size()));
    put32(out, 0);  // language
    put32(out, static_cast<std::uint32_t>(runs.size()));
    for (const Run& r : runs) {
        put32(out, static_cast<std::uint32_t>(r.first));
        put32(out, static_cast<std::uint32_t>(r.last));
        put32(out, r.glyph);
    }
    return out;
}

Bytes cmapTable(const FontRecipe& recipe) {
    if (recipe.cmapFormat != 4 && recipe.cmapFormat != 12)
        throw std::invalid_argument("cmap format 4 or 12");
    const std::vector<Run> runs = runsOf(recipe);
    Bytes out;
    put16(out, 0), put16(out, 1);                                // version, one encoding record
    put16(out, 3), put16(out, recipe.cmapFormat == 4 ? 1 : 10);  // Windows, BMP or full Unicode
    // The subtable starts behind the 4-byte header and the single 8-byte encoding record.
    put32(out, 12);
    append(out, recipe.cmapFormat == 4 ? cmapFormat4(runs) : cmapFormat12(runs));
    return out;
}

// Takes the pairs by value so that it can sort them. Readers search by left and then right glyph,
// and the hints written below assume that order; repeated pairs are kept in the order given.
Bytes kernTable(std::vector<KernPair> pairs) {
    std::stable_sort(pairs.begin(), pairs.end(), [](const KernPair& a, const KernPair& b) {
        return std::pair(a.left, a.right) < std::pair(b.left, b.right);
    });
    const SearchHints hints = searchHints(pairs.size(), 6);
    Bytes out;
    put16(out, 0), put16(out, 1);  // version, one subtable
    put16(out, 0);                 // subtable version
    put16(out, u16(14 + 6 * pairs.size()));
    put16(out, 0x0001);  // horizontal, format 0
    put16(out, u16(pairs.size()));
    put16(out, hints.range), put16(out, hints.selector), put16(out, hints.shift);
    for (const KernPair& p : pairs) {
        put16(out, p.left), put16(out, p.right);
        putS16(out, p.value);
    }
    return out;
}

Bytes hdmxTable(std::vector<HdmxRecord> records, std::size_t glyphCount) {
    std::stable_sort(records.begin(), records.end(), [](const HdmxRecord& a, const HdmxRecord& b) {
        return a.pixelSize < b.pixelSize;
    });
    // A record is the pixel size, the largest width and one width per glyph, rounded up to four
    // bytes. Five glyphs need 7 bytes and take 8.
    const std::size_t size = (2 + glyphCount + 3) / 4 * 4;
    Bytes out;
    put16(out, 0);
    put16(out, u16(records.size()));
    put32(out, static_cast<std::uint32_t>(size));
    for (const HdmxRecord& r : records) {
        std::vector<std::uint8_t> widths = r.widths;
        // Every record must have exactly one width per glyph: a short list is filled with zeros
        // and a long one cut. This comes before the maximum is taken, so a dropped width does not
        // count.
        widths.resize(glyphCount, 0);
        out.push_back(r.pixelSize);
        out.push_back(widths.empty() ? 0 : *std::max_element(widths.begin(), widths.end()));
        append(out, widths);
        out.resize(out.size() + size - 2 - glyphCount, 0);
    }
    return out;
}

Bytes os2Table(const FontRecipe& recipe) {
    std::uint32_t advanceSum = 0, advanceCount = 0;
    // The average leaves out glyphs with zero advance; the division below is guarded for a font
    // that has no others.
    for (std::size_t i = 0; i < recipe.glyphs.size(); ++i)
        if (advanceOf(recipe, i) != 0) advanceSum += advanceOf(recipe, i), ++advanceCount;
    // The start values are the opposite extremes, so any character up to U+FFFF replaces them.
    // Larger ones are capped to 0xFFFF when written, and a font without characters reports 0 for
    // both.
    char32_t firstChar = 0xFFFF, lastChar = 0;
    for (const auto& [c, glyph] : recipe.characters)
        firstChar = std::min(firstChar, c), lastChar = std::max(lastChar, c);
    if (recipe.characters.empty()) firstChar = 0;
    const std::int32_t em = recipe.unitsPerEm;
    Bytes out;
    put16(out, 4);
    put16(out, advanceCount == 0 ? 0 : advanceSum / advanceCount);  // xAvgCharWidth
    put16(out, 400), put16(out, 5), put16(out, 0);  // regular weight, normal width, installable
    // Subscript and superscript sizes and offsets scale with the em in whole numbers, rounded
    // down: 65 percent of 2048 is 1331.
    putS16(out, em * 65 / 100), putS16(out, em * 60 / 100), putS16(out, 0),
        putS16(out, em * 7 / 100);
    putS16(out, em * 65 / 100), putS16(out, em * 60 / 100), putS16(out, 0),
        putS16(out, em * 48 / 100);
    putS16(out, em * 5 / 100), putS16(out, em * 26 / 100);       // strikeout size, position
    put16(out, 0);                                               // sFamilyClass
    out.resize(out.size() + 10, 0);                              // PANOSE: any
    put32(out, 1), put32(out, 0), put32(out, 0), put32(out, 0);  // Basic Latin
    putTag(out, "NONE");
    put16(out, 0x0040);  // REGULAR
    put16(out, static_cast<std::uint32_t>(std::min<char32_t>(firstChar, 0xFFFF)));
    put16(out, static_cast<std::uint32_t>(std::min<char32_t>(lastChar, 0xFFFF)));
    putS16(out, recipe.ascender), putS16(out, recipe.descender), putS16(out, 0);
    put16(out, static_cast<std::uint16_t>(std::max(0, static_cast<int>(recipe.ascender))));
    // The Windows descent is unsigned and measured downwards, so a descender of -200 is written as
    // 200, and one above the baseline as 0.
    put16(out, static_cast<std::uint16_t>(std::max(0, -static_cast<int>(recipe.descender))));
    put32(out, 1), put32(out, 0);                   // Latin 1
    putS16(out, em / 2), putS16(out, em * 7 / 10);  // sxHeight, sCapHeight
    put16(out, 0), put16(out, ' '), put16(out, 1);  // default char, break char, max context
    return out;
}

Bytes postTable() {
    Bytes out;
    // Version 3 carries no glyph names, so the table ends after its fixed 32 bytes.
    put32(out, 0x00030000);
    put32(out, 0);                       // italicAngle
    put16(out, 0xFF9C), put16(out, 50);  // underline position -100, thickness
    put32(out, 0);                       // proportional
    for (int i = 0; i < 4; ++i)
        put32(out, 0);  // memory use
    return out;
}

}  // namespace

// Stores flags and coordinates in their plainest form, one flag byte per point and 16-bit deltas
// throughout, so nothing is packed. The result may have an odd length; trueTypeTables pads it when
// short offsets need that.
Bytes simpleGlyph(const std::vector<Contour>& contours, const Bytes& instructions) {
    std::int16_t xMin = 0, yMin = 0, xMax = 0, yMax = 0;
    bool first = true;
    // Control points off the curve widen the box as well.
    for (const Contour& c : contours)
        for (const Point16& p : c) {
            xMin = first ? p.x : std::min(xMin, p.x), yMin = first ? p.y : std::min(yMin, p.y);
            xMax = first ? p.x : std::max(xMax, p.x), yMax = first ? p.y : std::max(yMax, p.y);
            first = false;
        }
    Bytes out;
    putS16(out, static_cast<std::int32_t>(contours.size()));
    putS16(out, xMin), putS16(out, yMin), putS16(out, xMax), putS16(out, yMax);
    std::size_t end = 0;
    for (const Contour& c : contours) {
        end += c.size();
        // The format wants the index of each contour's last point, counted through the whole
        // glyph: two boxes give 3 and 7. A contour therefore needs at least one point.
        put16(out, static_cast<std::uint32_t>(end - 1));
    }
    put16(out, u16(instructions.size()));
    append(out, instructions);
    for (const Contour& c : contours)
        for (const Point16& p : c)
            out.push_back(p.onCurve ? 0x01 : 0x00);  // 16-bit deltas follow for x and y
    // All x deltas come before all y deltas. `last` restarts at zero for each axis but carries on
    // from one contour to the next, as readers do: x values 100, 100, 700 are written as 100, 0,
    // 600.
    for (bool isX : {true, false}) {
        std::int32_t last = 0;
        for (const Contour& c : contours)
            for (const Point16& p : c) {
                const std::int32_t value = isX ? p.x : p.y;
                putS16(out, toInt16Delta(value - last));
                last = value;
            }
    }
    return out;
}

// With x0 < x1 and y0 < y1 the corners run clockwise, the direction TrueType uses for filled
// outlines.
Contour box(std::int16_t x0, std::int16_t y0, std::int16_t x1, std::int16_t y1) {
    return {{x0, y0}, {x0, y1}, {x1, y1}, {x1, y0}};
}

// The bounding box is written as the caller gives it and not worked out from the components.
Bytes compositeGlyph(const std::vector<Component>& components, std::int16_t xMin, std::int16_t yMin,
                     std::int16_t xMax, std::int16_t yMax) {
    Bytes out;
    putS16(out, -1);
    putS16(out, xMin), putS16(out, yMin), putS16(out, xMax), putS16(out, yMax);
    for (std::size_t i = 0; i < components.size(); ++i) {
        const Component& c = components[i];
        // The caller's extra flags must announce the scale bits that fit the length of
        // `transform`, since readers find the next component by them.
        std::uint16_t flags = c.extraFlags | 0x0001;  // ARG_1_AND_2_ARE_WORDS
        // With this bit the two arguments are offsets; without it they are read as point numbers
        // to be matched.
        if (!c.clearXYValues) flags |= 0x0002;
        // Set on every component but the last, because this bit is how a reader knows that another
        // one follows.
        if (i + 1 < components.size()) flags |= 0x0020;
        put16(out, flags);
        put16(out, c.glyph);
        putS16(out, c.dx), putS16(out, c.dy);
        append(out, c.transform);
    }
    return out;
}

std::vector<Table> trueTypeTables(const FontRecipe& recipe) {
    std::vector<GlyphFacts> facts;
    for (const Bytes& g : recipe.glyphs)
        facts.push_back(glyphFacts(g));

    Bytes glyf, loca;
    for (const Bytes& g : recipe.glyphs) {
        if (recipe.longLoca)
            put32(loca, static_cast<std::uint32_t>(glyf.size()));
        else
            put16(loca, static_cast<std::uint32_t>(glyf.size() / 2));
        append(glyf, g);
        if (!recipe.longLoca && glyf.size() % 2 != 0) glyf.push_back(0);
    }
    // 0x1FFFE is twice 65535, the largest offset a short entry can express. A longer glyf would
    // make the entries wrap.
    if (!recipe.longLoca && glyf.size() > 0x1FFFE)
        throw std::invalid_argument("glyf too long for short loca");
    // One entry more than there are glyphs: it marks the end of the last one. A glyph's length is
    // the difference of two neighbours, so an empty glyph shows as two equal offsets.
    if (recipe.longLoca)
        put32(loca, static_cast<std::uint32_t>(glyf.size()));
    else
        put16(loca, static_cast<std::uint32_t>(glyf.size() / 2));

    // Every standard table is built even if an extra table will replace it, so an unusable cmap
    // format or a character mapped twice throws regardless.
    std::vector<Table> tables = {
        {"head", headTable(recipe, facts)},
        {"hhea", hheaTable(recipe, facts)},
        {"maxp", maxpTable(recipe, facts)},
        {"hmtx", hmtxTable(recipe, facts)},
        {"loca", loca},
        {"glyf", glyf},
        {"cmap", cmapTable(recipe)},
        {"OS/2", os2Table(recipe)},
        {"post", postTable()},
        {"name", nameTable({{3, 1, 1033, 1, utf16be("Test")}})},
    };
    if (!recipe.kerning.empty()) tables.push_back({"kern", kernTable(recipe.kerning)});
    if (!recipe.hdmx.empty())
        tables.push_back({"hdmx", hdmxTable(recipe.hdmx, recipe.glyphs.size())});
    // The tag "cvt " needs its trailing space, since putTag accepts only four bytes. Empty
    // programs get no table at all.
    for (const auto& [tag, bytes] : {std::pair<const char*, const Bytes&>{"fpgm", recipe.fpgm},
                                     {"prep", recipe.prep},
                                     {"cvt ", recipe.cvt}})
        if (!bytes.empty()) tables.push_back({tag, bytes});
    // An extra table takes the place of the generated one with the same tag. The old one has to go
    // first, or the directory would list the tag twice.
    std::erase_if(tables, [&](const Table& t) {
        return std::ranges::any_of(recipe.extraTables,
                                   [&](const Table& extra) { return extra.tag == t.tag; });
    });
    tables.insert(tables.end(), recipe.extraTables.begin(), recipe.extraTables.end());
    // The directory must be ordered by tag bytes, which puts capitals first, so OS/2 comes before
    // cmap. Extra tables that share a tag keep their given order.
    std::stable_sort(tables.begin(), tables.end(),
                     [](const Table& a, const Table& b) { return a.tag < b.tag; });
    return tables;
}

Bytes trueTypeFont(const FontRecipe& recipe) {
    return sfnt(trueTypeTables(recipe));
}

// Changes the first table with the tag, or inserts a new one before the first greater tag. A
// sorted list therefore stays sorted, and a tag greater than all others goes to the end.
void replaceTable(std::vector<Table>& tables, const std::string& tag, Bytes bytes) {
    for (Table& t : tables)
        if (t.tag == tag) {
            t.bytes = std::move(bytes);
            return;
        }
    const auto later = std::ranges::find_if(tables, [&](const Table& t) { return t.tag > tag; });
    tables.insert(later, {tag, std::move(bytes)});
}

// Removes every table with the tag and does nothing if there is none.
void dropTable(std::vector<Table>& tables, const std::string& tag) {
    std::erase_if(tables, [&](const Table& t) { return t.tag == tag; });
}

// Makes a name table of 786,426 bytes whose records claim about 4.29 billion bytes of text,
// because nearly all of them point at the same 65535 bytes. Reading every string would cost far
// more than the table's size suggests.
Bytes nameTableOfSharedStrings(std::u16string_view family) {
    constexpr std::size_t kRecords = 0xFFFF;
    constexpr std::size_t kRecordUnits = 6;  // a record is six 16-bit fields
    Bytes table;
    auto put16 = [&](std::size_t value) {
        table.push_back(static_cast<std::uint8_t>(value >> 8));
        table.push_back(static_cast<std::uint8_t>(value));
    };
    // A storage offset of zero makes string offsets count from the start of the table, so the
    // strings overlap the records themselves.
    put16(0), put16(kRecords), put16(0);  // format, count, storage offset
    // The first record's twelve bytes hold the family name instead of real fields. It is cut after
    // six UTF-16 units, and a shorter name is filled up with zeros.
    for (std::size_t i = 0; i < kRecordUnits; ++i)
        put16(i < family.size() ? family[i] : 0);
    const std::size_t familyBytes = 2 * std::min(family.size(), kRecordUnits);
    for (std::size_t i = 1; i < kRecords; ++i) {
        // Only the last two records, 65533 in English and 65534 in Chinese, point at the family
        // name, at byte 6 just behind the header. A reader has to get through all the others to
        // find it.
        const bool winner = i >= kRecords - 2;
        put16(3), put16(1), put16(i % 2 == 0 ? 2052 : 1033), put16(1);
        put16(winner ? familyBytes : 0xFFFF), put16(winner ? 6 : 0);
    }
    return table;
}

}  // namespace testsupport
