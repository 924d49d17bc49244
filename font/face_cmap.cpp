// The code points a `cmap` maps, as ranges, for counting how much of a character set a face
// covers. Unlike the rasteriser's lookup this walks a whole subtable, so every count in it is
// held against the bytes that it claims before any loop or allocation.
#include <algorithm>
#include <array>
#include <cstdint>
#include <utility>

#include "font/byte_reader.h"
#include "font/face_tables.h"
#include "font/truetype.h"

namespace font {

namespace {

const std::string kCmapCut = "cmap subtable runs past the end of the table";
constexpr char32_t kLastCodePoint = 0x10FFFF;

std::unexpected<std::string> bad(std::string_view detail) {
    return std::unexpected(malformed(detail));
}

// Collects ranges, merging each with the one before when they touch; ranges given out of
// order are sorted and merged at the end.
class RangeBuilder {
public:
    void add(std::uint32_t first, std::uint32_t last) {
        if (first > last || first > kLastCodePoint) return;
        last = std::min<std::uint32_t>(last, kLastCodePoint);
        if (!ranges_.empty()) {
            CodePointRange& back = ranges_.back();
            if (first >= back.first && first <= back.second + 1) {
                back.second = std::max(back.second, static_cast<char32_t>(last));
                return;
            }
            if (first < back.first) inOrder_ = false;
        }
        ranges_.emplace_back(static_cast<char32_t>(first), static_cast<char32_t>(last));
    }

    std::vector<CodePointRange> finish() && {
        if (inOrder_) return std::move(ranges_);
        std::sort(ranges_.begin(), ranges_.end());
        std::vector<CodePointRange> merged;
        for (const CodePointRange& range : ranges_) {
            if (!merged.empty() && range.first <= merged.back().second + 1)
                merged.back().second = std::max(merged.back().second, range.second);
            else
                merged.push_back(range);
        }
        return merged;
    }

private:
    std::vector<CodePointRange> ranges_;
    bool inOrder_ = true;
};

using Ranges = std::expected<std::vector<CodePointRange>, std::string>;

// Format 0: 256 one-byte glyph indices.
Ranges byteTable(std::span<const std::uint8_t> sub) {
    auto glyphs = ByteReader(sub, 6).take(256);
    if (!glyphs) return bad(kCmapCut);
    RangeBuilder ranges;
    for (std::uint32_t c = 0; c < 256; ++c)
        if ((*glyphs)[c] != 0) ranges.add(c, c);
    return std::move(ranges).finish();
}

// Format 4: segments of the BMP. Its 16-bit length overflows in large fonts, so the
// subtable is taken to run to the end of `cmap`, as the rasteriser takes it.
Ranges segments(std::span<const std::uint8_t> sub) {
    auto segCountX2 = ByteReader(sub, 6).u16();
    if (!segCountX2) return bad(kCmapCut);
    if (*segCountX2 % 2 == 1) return bad("bad segCountX2: " + std::to_string(*segCountX2));
    const std::size_t count = *segCountX2 / 2u;
    if (sub.size() < 14 + 8 * count + 2) return bad(kCmapCut);
    const std::size_t ends = 14, starts = ends + 2 * count + 2, deltas = starts + 2 * count,
                      rangeOffsets = deltas + 2 * count;
    auto at = [&](std::size_t offset) { return *ByteReader(sub, offset).u16(); };

    RangeBuilder ranges;
    // Segments must come in order; a part of one below an earlier end is not walked again,
    // which bounds the walk to the 65,536 code points of the BMP whatever the segments say.
    std::uint32_t walked = 0;  // code points below this have been seen
    for (std::size_t i = 0; i < count; ++i) {
        const std::uint32_t end = at(ends + 2 * i);
        const std::uint32_t start = std::max<std::uint32_t>(at(starts + 2 * i), walked);
        const std::uint16_t delta = at(deltas + 2 * i);
        const std::uint16_t rangeOffset = at(rangeOffsets + 2 * i);
        if (start > end) continue;
        walked = end + 1;
        const std::uint32_t first = at(starts + 2 * i);
        if (rangeOffset == 0) {
            // Glyph (c + delta) mod 65536: exactly one code point of the 65,536 gives glyph 0.
            const std::uint32_t toZero = (0x10000u - delta) & 0xFFFFu;
            if (toZero < start || toZero > end) {
                ranges.add(start, end);
            } else {
                if (toZero > start) ranges.add(start, toZero - 1);
                if (toZero < end) ranges.add(toZero + 1, end);
            }
            continue;
        }
        // The offset counts from its own place into the glyph index array after it. Where it
        // points beyond `cmap` the code points have no glyph, as the rasteriser finds them.
        const std::size_t base = rangeOffsets + 2 * i + rangeOffset;
        for (std::uint32_t c = start; c <= end; ++c) {
            const std::size_t place = base + 2 * std::size_t{c - first};
            if (place + 2 > sub.size()) break;
            const std::uint16_t glyph = at(place);
            if (glyph != 0 && static_cast<std::uint16_t>(glyph + delta) != 0) ranges.add(c, c);
        }
    }
    return std::move(ranges).finish();
}

// Formats 6 and 10: one glyph index each for a run of code points.
Ranges trimmedArray(std::span<const std::uint8_t> sub, bool wide) {
    ByteReader header(sub, wide ? 12 : 6);
    std::uint32_t firstCode, entries;
    if (wide) {
        auto a = header.u32(), b = header.u32();
        if (!a || !b) return bad(kCmapCut);
        firstCode = *a;
        entries = *b;
    } else {
        auto a = header.u16(), b = header.u16();
        if (!a || !b) return bad(kCmapCut);
        firstCode = *a;
        entries = *b;
    }
    if (header.remaining() / 2 < entries) return bad(kCmapCut);
    RangeBuilder ranges;
    for (std::uint32_t i = 0; i < entries; ++i) {
        if (*header.u16() != 0 && std::uint64_t{firstCode} + i <= kLastCodePoint)
            ranges.add(firstCode + i, firstCode + i);
    }
    return std::move(ranges).finish();
}

// Formats 12 and 13: groups of code points, each to consecutive glyphs (12) or one glyph (13).
Ranges groups(std::span<const std::uint8_t> sub, bool manyToOne) {
    ByteReader header(sub, 4);
    auto length = header.u32();
    auto language = header.u32();
    auto count = header.u32();
    if (!length || !language || !count) return bad(kCmapCut);
    if (*length < 16 || *length > sub.size()) return bad(kCmapCut);
    if (*count > (*length - 16) / 12) return bad("inconsistent cmap length");
    RangeBuilder ranges;
    for (std::uint32_t i = 0; i < *count; ++i) {
        const std::uint32_t start = *header.u32();
        const std::uint32_t end = *header.u32();
        const std::uint32_t glyph = *header.u32();
        if (glyph != 0)
            ranges.add(start, end);
        else if (!manyToOne && start < end)
            ranges.add(start + 1, end);  // only the first code point has glyph 0
    }
    return std::move(ranges).finish();
}

// Format 14: variation sequences. They name code points already mapped (or their glyphs), so
// they add none; the subtable is only checked to lie within the table.
std::expected<void, std::string> checkVariationSequences(std::span<const std::uint8_t> sub) {
    ByteReader header(sub, 2);
    auto length = header.u32();
    auto records = header.u32();
    if (!length || !records) return bad(kCmapCut);
    if (*length < 10 || *length > sub.size()) return bad(kCmapCut);
    const auto table = sub.first(*length);
    if (*records > (*length - 10) / 11) return bad(kCmapCut);
    ByteReader reader(table, 10);
    for (std::uint32_t i = 0; i < *records; ++i) {
        reader.skip(3);  // varSelector
        const std::uint32_t defaults = *reader.u32();
        const std::uint32_t nonDefaults = *reader.u32();
        // Default UVS: ranges of 4 bytes; non-default UVS: mappings of 5 bytes.
        for (const auto& [offset, size] : {std::pair{defaults, 4u}, std::pair{nonDefaults, 5u}}) {
            if (offset == 0) continue;
            auto entries = ByteReader(table, offset).u32();
            if (offset > table.size() || !entries) return bad(kCmapCut);
            if (*entries > (table.size() - offset - 4) / size) return bad(kCmapCut);
        }
    }
    return {};
}

// Encoding records by preference: Unicode full repertoire before BMP, Windows before Unicode
// platform where both say the same.
constexpr std::array<std::uint32_t, 8> kPreferred = {0x0003000A, 0x00000004, 0x00000006,
                                                     0x00030001, 0x00000003, 0x00000002,
                                                     0x00000001, 0x00000000};
constexpr std::uint32_t kVariationSequences = 0x00000005;

}  // namespace

std::expected<std::vector<CodePointRange>, std::string> readMappedRanges(
    std::span<const std::uint8_t> cmap) {
    ByteReader header(cmap);
    auto version = header.u16();
    auto records = header.u16();
    if (!version || !records) return bad("cmap too short");
    if (header.remaining() / 8 < *records) return bad("cmap too short");

    std::optional<std::size_t> best;  // index into kPreferred
    std::uint32_t chosen = 0;
    std::optional<std::uint32_t> variations;
    for (std::uint16_t i = 0; i < *records; ++i) {
        const std::uint32_t encoding = *header.u32();
        const std::uint32_t offset = *header.u32();
        if (encoding == kVariationSequences && !variations) variations = offset;
        const auto rank = std::find(kPreferred.begin(), kPreferred.end(), encoding);
        if (rank == kPreferred.end()) continue;
        const auto place = static_cast<std::size_t>(rank - kPreferred.begin());
        if (!best || place < *best) {
            best = place;
            chosen = offset;
        }
    }

    if (variations) {
        if (*variations == 0 || *variations >= cmap.size()) return bad("bad cmap offset");
        const auto sub = cmap.subspan(*variations);
        auto format = ByteReader(sub).u16();
        if (!format) return bad(kCmapCut);
        if (*format == 14) {
            if (auto checked = checkVariationSequences(sub); !checked)
                return std::unexpected(checked.error());
        }
    }

    if (!best) return std::vector<CodePointRange>{};
    if (chosen == 0 || chosen >= cmap.size()) return bad("bad cmap offset");
    const auto sub = cmap.subspan(chosen);
    auto format = ByteReader(sub).u16();
    if (!format) return bad(kCmapCut);
    switch (*format) {
        case 0: return byteTable(sub);
        case 4: return segments(sub);
        case 6: return trimmedArray(sub, false);
        case 10: return trimmedArray(sub, true);
        case 12: return groups(sub, false);
        case 13: return groups(sub, true);
        default: return std::unexpected(unsupported("cmap format: " + std::to_string(*format)));
    }
}

}  // namespace font
