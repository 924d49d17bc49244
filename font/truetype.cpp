/*
 * Parses a TrueType file held in memory and maps characters to glyph indices. parseTrueType runs a
 * fixed chain of steps that record table positions, then counts and formats, in the font; the
 * first failure ends the parse with its text. The directory keeps offsets into the font's own
 * bytes, and table turns them into views on request. glyphIndex later relies on the bounds that
 * the parse has measured, so a change to a check there affects the lookups here.
 */
#include "font/truetype.h"

#include <cstdio>
#include <optional>
#include <utility>

#include "font/byte_reader.h"

namespace font {

namespace {

struct KeptTag {
    std::uint32_t tag;
    Kept which;
};

// Tables with other tags are passed over, and their offsets are not looked at.
constexpr KeptTag kKeptTags[] = {
    {tag("cmap"), Kept::cmap}, {tag("cvt "), Kept::cvt},  {tag("fpgm"), Kept::fpgm},
    {tag("glyf"), Kept::glyf}, {tag("hdmx"), Kept::hdmx}, {tag("head"), Kept::head},
    {tag("hhea"), Kept::hhea}, {tag("hmtx"), Kept::hmtx}, {tag("kern"), Kept::kern},
    {tag("loca"), Kept::loca}, {tag("maxp"), Kept::maxp}, {tag("name"), Kept::name},
    {tag("OS/2"), Kept::os2},  {tag("prep"), Kept::prep}, {tag("vmtx"), Kept::vmtx},
};

constexpr std::uint32_t kTrueTypeVersion = 0x00010000;
constexpr std::uint32_t kCollectionTag = tag("ttcf");

// Callers dereference the result straight away where an earlier size check covers the offset, and
// test it where none does.
std::optional<std::uint16_t> u16At(std::span<const std::uint8_t> bytes, std::size_t offset) {
    return ByteReader(bytes, offset).u16();
}

std::optional<std::uint32_t> u32At(std::span<const std::uint8_t> bytes, std::size_t offset) {
    if (offset > bytes.size()) return std::nullopt;
    return ByteReader(bytes, offset).u32();
}

template <typename... Args>
std::string format(const char* pattern, Args... args) {
    char text[128];
    std::snprintf(text, sizeof text, pattern, args...);
    return text;
}

using Check = std::expected<void, std::string>;

// The table directory of the font that starts at `start`; a collection gives its first font.
Check readDirectory(TrueTypeFont& font, std::size_t start) {
    const std::span<const std::uint8_t> data = font.bytes;
    // The first comparison keeps the subtraction from wrapping. Twelve bytes cover both the plain
    // font header and the fixed part of a collection header, so the reads up to offset 8 need no
    // test.
    if (data.size() < start || data.size() - start < 12)
        return std::unexpected(malformed("TTF data is too short"));
    const std::uint32_t version = *u32At(data, start);
    if (version == kCollectionTag) {
        // The call below passes a non-zero start, so a collection that points at another
        // collection stops here and the recursion goes one level deep at most.
        if (start != 0) return std::unexpected(malformed("recursive TTC"));
        const std::uint32_t collectionVersion = *u32At(data, 4);
        if (collectionVersion != 0x00010000 && collectionVersion != 0x00020000)
            return std::unexpected(malformed("bad TTC version"));
        const std::uint32_t fonts = *u32At(data, 8);
        if (fonts == 0) return std::unexpected(malformed("bad number of TTC fonts"));
        // Dividing the space instead of multiplying the count avoids overflow; with at least one
        // font declared, the offset at byte 12 is then present.
        if ((data.size() - 12) / 4 < fonts)
            return std::unexpected(malformed("TTC offset table is too short"));
        const std::uint32_t first = *u32At(data, 12);
        if (first == 0 || first > data.size()) return std::unexpected(malformed("bad TTC offset"));
        return readDirectory(font, first);
    }
    if (version != kTrueTypeVersion) return std::unexpected(malformed("bad TTF version"));

    const std::uint16_t tables = *u16At(data, start + 4);
    const std::size_t directory = start + 12;
    if (data.size() < directory + 16 * std::size_t{tables})
        return std::unexpected(malformed("TTF data is too short"));
    for (std::size_t i = 0; i < tables; ++i) {
        const std::size_t entry = directory + 16 * i;
        const std::uint32_t entryTag = *u32At(data, entry);
        for (const KeptTag& kept : kKeptTags) {
            if (kept.tag != entryTag) continue;
            // Offsets count from the start of the file, also within a collection. Both numbers are
            // widened to 64 bits so that their sum cannot wrap and slip under the size.
            const std::uint64_t offset = *u32At(data, entry + 8);
            const std::uint64_t length = *u32At(data, entry + 12);
            if (offset + length > data.size())
                return std::unexpected(
                    malformed(format("offset + length too large: %llu",
                                     static_cast<unsigned long long>(offset + length))));
            // A repeated tag: the later entry wins.
            font.tables[static_cast<std::size_t>(kept.which)] =
                TableSpan{static_cast<std::size_t>(offset), static_cast<std::size_t>(length)};
        }
    }
    return {};
}

Check readHead(TrueTypeFont& font) {
    const auto head = table(font, Kept::head);
    // The exact length also means the fixed offsets below lie inside the table.
    if (head.size() != 54)
        return std::unexpected(malformed(format("bad head length: %zu", head.size())));
    font.unitsPerEm = *u16At(head, 18);
    font.indexToLocFormat = *u16At(head, 50);
    if (font.indexToLocFormat > 1)
        return std::unexpected(
            malformed(format("bad indexToLocFormat: %u", unsigned{font.indexToLocFormat})));
    return {};
}

Check readMaxp(TrueTypeFont& font) {
    const auto maxp = table(font, Kept::maxp);
    if (maxp.size() != 32)
        return std::unexpected(malformed(format("bad maxp length: %zu", maxp.size())));
    font.numGlyphs = *u16At(maxp, 4);
    return {};
}

const std::string kCmapCut = "cmap subtable runs past the end of the table";

Check readCmap(TrueTypeFont& font) {
    const auto cmap = table(font, Kept::cmap);
    if (cmap.size() < 4) return std::unexpected(malformed("cmap too short"));
    const std::uint16_t records = *u16At(cmap, 2);
    if (cmap.size() < 8 * std::size_t{records} + 4)
        return std::unexpected(malformed("cmap too short"));

    // The first Unicode record of the BMP or the full repertoire wins; failing that, the last
    // Microsoft symbol, UCS-2 or UCS-4 record.
    std::optional<std::uint32_t> chosen;
    for (std::size_t i = 0; i < records; ++i) {
        // Platform and encoding are read as one number: platform 3 with encoding 1 gives
        // 0x00030001.
        const std::uint32_t encoding = *u32At(cmap, 4 + 8 * i);
        const std::uint32_t offset = *u32At(cmap, 8 + 8 * i);
        if (encoding == 0x00000003 || encoding == 0x00000004) {
            chosen = offset;
            break;
        }
        if (encoding == 0x00030000 || encoding == 0x00030001 || encoding == 0x0003000a)
            chosen = offset;
    }
    if (!chosen) return std::unexpected(unsupported("cmap encoding"));
    const std::size_t subtable = *chosen;
    if (subtable == 0 || subtable >= cmap.size())
        return std::unexpected(malformed("bad cmap offset"));

    const auto formatNumber = u16At(cmap, subtable);
    if (!formatNumber) return std::unexpected(malformed(kCmapCut));
    if (*formatNumber == 4) {
        // Each field is checked as soon as it is read, so that a cut subtable still gets the
        // text of the first check its data fails.
        const auto language = u16At(cmap, subtable + 4);
        if (!language) return std::unexpected(malformed(kCmapCut));
        if (*language != 0)
            return std::unexpected(unsupported(format("language: %u", unsigned{*language})));
        const auto segCountX2 = u16At(cmap, subtable + 6);
        if (!segCountX2) return std::unexpected(malformed(kCmapCut));
        if (*segCountX2 % 2 == 1)
            return std::unexpected(malformed(format("bad segCountX2: %u", unsigned{*segCountX2})));
        // For segCountX2 = 8 that is 4 segments and at least 14 + 32 + 2 = 48 bytes. The glyph
        // index array behind them is not measured here, so glyphIndex tests its reads there.
        const std::size_t segments = *segCountX2 / 2u;
        // Header, four arrays of one 16-bit value a segment, and the pad after the end codes.
        if (cmap.size() - subtable < 14 + 8 * segments + 2)
            return std::unexpected(malformed(kCmapCut));
        font.characterMap = {CharacterMap::Format::Segments, subtable,
                             static_cast<std::uint32_t>(segments)};
        return {};
    }
    if (*formatNumber == 12) {
        ByteReader header(cmap, subtable);
        // The first two bytes repeat the format number just read; the other two must be zero for
        // the format to be exactly 12.
        const auto start = header.take(4);
        if (!start) return std::unexpected(malformed(kCmapCut));
        const auto& h = *start;
        if (h[2] != 0 || h[3] != 0)
            return std::unexpected(
                malformed(format("cmap format: %02x %02x %02x %02x", h[0], h[1], h[2], h[3])));
        const auto length = header.u32();
        const auto language = header.u32();
        if (!length || !language) return std::unexpected(malformed(kCmapCut));
        if (*language != 0)
            return std::unexpected(unsupported(format("language: %u", unsigned{*language})));
        const auto groups = header.u32();
        if (!groups) return std::unexpected(malformed(kCmapCut));
        // The sum is formed in 64 bits because 12 times a large group count exceeds 32 bits. Two
        // groups need a length of 16 + 24 = 40.
        if (std::uint64_t{*length} != 16 + 12 * std::uint64_t{*groups})
            return std::unexpected(malformed("inconsistent cmap length"));
        // Together with the length equation this places each group inside the table, which
        // glyphIndex relies on when it dereferences.
        if (cmap.size() - subtable < *length) return std::unexpected(malformed(kCmapCut));
        font.characterMap = {CharacterMap::Format::Groups, subtable, *groups};
        return {};
    }
    return std::unexpected(unsupported(format("cmap format: %u", unsigned{*formatNumber})));
}

Check readKern(TrueTypeFont& font) {
    const auto kern = table(font, Kept::kern);
    // Kerning is optional: a font without the table passes, and kernPairs is left as it was.
    if (kern.empty()) return {};
    if (kern.size() < 18) return std::unexpected(malformed("kern data too short"));
    const std::uint16_t version = *u16At(kern, 0);
    if (version != 0)
        return std::unexpected(unsupported(format("kern version: %u", unsigned{version})));
    if (*u16At(kern, 2) == 0) return std::unexpected(unsupported("kern nTables: 0"));
    // Only the first subtable is used.
    const std::uint16_t length = *u16At(kern, 6);
    const std::uint16_t coverage = *u16At(kern, 8);
    if (coverage != 0x0001)
        return std::unexpected(unsupported(format("kern coverage: 0x%04x", unsigned{coverage})));
    const std::uint16_t pairs = *u16At(kern, 10);
    // The subtable length counts its own 14-byte header: 3 pairs of 6 bytes need 32. Signed
    // arithmetic lets a length below 14 fail the comparison instead of wrapping.
    if (6 * long{pairs} != long{length} - 14)
        return std::unexpected(malformed("bad kern table length"));
    if (kern.size() < 18 + 6 * std::size_t{pairs})
        return std::unexpected(malformed("kern pairs run past the end of the table"));
    // Set last, so kerning searches only pairs known to lie inside the table.
    font.kernPairs = pairs;
    return {};
}

Check readHorizontalMetrics(TrueTypeFont& font) {
    const auto hhea = table(font, Kept::hhea);
    if (hhea.size() != 36)
        return std::unexpected(malformed(format("bad hhea length: %zu", hhea.size())));
    font.numberOfHMetrics = *u16At(hhea, 34);
    // A long metric takes 4 bytes, a remaining glyph 2: 10 glyphs with 4 long metrics need 16 + 12
    // = 28.
    const long expected =
        4 * long{font.numberOfHMetrics} + 2 * (long{font.numGlyphs} - font.numberOfHMetrics);
    const auto hmtx = table(font, Kept::hmtx);
    if (static_cast<long>(hmtx.size()) != expected)
        return std::unexpected(malformed(format("bad hmtx length: %zu", hmtx.size())));
    return {};
}

}  // namespace

std::span<const std::uint8_t> table(const TrueTypeFont& font, Kept which) {
    // Spans are stored as offsets, not pointers, so they need no adjusting when the font is moved.
    // The view returned lasts no longer than the font's bytes.
    const TableSpan span = font.tables[static_cast<std::size_t>(which)];
    return std::span(font.bytes).subspan(span.offset, span.length);
}

std::string malformed(std::string_view detail) {
    return std::string(kRasteriserTag) + ": invalid TrueType format: " + std::string(detail);
}

std::string unsupported(std::string_view detail) {
    return std::string(kRasteriserTag) + ": unsupported TrueType feature: " + std::string(detail);
}

std::string glyphName(std::uint16_t glyph) {
    return "glyph " + std::to_string(glyph);
}

// Takes over the buffer and runs the steps in an order that matters: the directory first, since
// the others look tables up through it, and maxp before the horizontal metrics, which need the
// glyph count. The order also decides which fault is reported for a font with several.
std::expected<TrueTypeFont, std::string> parseTrueType(platform::ByteBuffer bytes) {
    TrueTypeFont font;
    font.bytes = std::move(bytes);
    for (Check (*step)(TrueTypeFont&) :
         {+[](TrueTypeFont& f) { return readDirectory(f, 0); }, &readHead, &readMaxp, &readCmap,
          &readKern, &readHorizontalMetrics}) {
        if (auto checked = step(font); !checked) return std::unexpected(checked.error());
    }
    // Every length in the font is scaled by size / unitsPerEm.
    if (font.unitsPerEm == 0) return std::unexpected(malformed("bad unitsPerEm: 0"));
    return font;
}

std::uint16_t glyphIndex(const TrueTypeFont& font, char32_t character) {
    const auto cmap = table(font, Kept::cmap);
    const CharacterMap& map = font.characterMap;
    if (map.format == CharacterMap::Format::Groups) {
        // Groups are sorted by start code: find the first whose end is not below the character.
        std::uint32_t low = 0, high = map.count;
        // The groups follow a 16-byte header, 12 bytes each: start code, end code, first glyph.
        const std::size_t groups = map.subtable + 16;
        while (low < high) {
            const std::uint32_t middle = low + (high - low) / 2;
            const std::size_t at = groups + 12 * std::size_t{middle};
            const std::uint32_t start = *u32At(cmap, at);
            const std::uint32_t end = *u32At(cmap, at + 4);
            if (character < start) {
                high = middle;
            } else if (character > end) {
                low = middle + 1;
            } else {
                const std::uint32_t first = *u32At(cmap, at + 8);
                // A group maps a run of characters onto consecutive glyphs: with start 0x4E00 and
                // first glyph 100, 0x4E05 gives 105.
                return static_cast<std::uint16_t>(first + (character - start));
            }
        }
        return 0;
    }

    if (character > 0xFFFF) return 0;
    const std::size_t segments = map.count;
    const std::size_t ends = map.subtable + 14;
    // The extra 2 skips the pad after the end codes. With 4 segments the arrays begin 14, 24, 32
    // and 40 bytes into the subtable.
    const std::size_t starts = ends + 2 * segments + 2;
    const std::size_t deltas = starts + 2 * segments;
    const std::size_t rangeOffsets = deltas + 2 * segments;
    // Segments are sorted by end code: the first whose end is not below the character.
    std::size_t low = 0, high = segments;
    while (low < high) {
        const std::size_t middle = low + (high - low) / 2;
        if (*u16At(cmap, ends + 2 * middle) < character)
            low = middle + 1;
        else
            high = middle;
    }
    if (low == segments) return 0;
    const std::uint16_t start = *u16At(cmap, starts + 2 * low);
    // The character falls in a gap before this segment, so the font has no glyph for it.
    if (character < start) return 0;
    const std::uint16_t delta = *u16At(cmap, deltas + 2 * low);
    const std::uint16_t rangeOffset = *u16At(cmap, rangeOffsets + 2 * low);
    // The cast keeps the sum modulo 65,536: character 0x41 with delta 0xFFE0 gives glyph 0x21.
    if (rangeOffset == 0) return static_cast<std::uint16_t>(character + delta);
    // The offset counts from its own place in the array into the glyph index array after it.
    const std::size_t at = rangeOffsets + 2 * low + rangeOffset + 2 * (character - start);
    // With a range offset of 8 and a character 3 past the start, this reads 8 + 6 = 14 bytes
    // beyond the offset's own place. That may lie outside the table, which counts as no glyph.
    const auto glyph = u16At(cmap, at);
    // A stored 0 means no glyph and must leave before the delta is added, or it would turn into
    // some other glyph.
    if (!glyph || *glyph == 0) return 0;
    return static_cast<std::uint16_t>(*glyph + delta);
}

}  // namespace font
