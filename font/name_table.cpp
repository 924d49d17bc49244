/*
 * Reads the records of a `name` table and turns their strings into UTF-8. readNameRecords checks
 * the whole table first and hands out views into its bytes, so the table must outlive the records.
 * windowsFamilyRecord then picks one of them, and recordText or the two decoders produce the text.
 * The decoders share appendUtf8 and have no failure result, whereas the reader gives up at the
 * first fault.
 */
#include "font/name_table.h"

#include <utility>

#include "font/byte_reader.h"

namespace font {

namespace {

std::unexpected<platform::Error> failure(std::string text) {
    return std::unexpected(platform::Error{std::move(text), 0});
}

// Writes one code point in one to four bytes, the lead byte carrying the top bits and each later
// byte six more: U+00E9 becomes C3 A9. It does not test for surrogates or values above U+10FFFF,
// so callers must pass neither.
void appendUtf8(std::string& out, std::uint32_t codePoint) {
    if (codePoint < 0x80) {
        out += static_cast<char>(codePoint);
    } else if (codePoint < 0x800) {
        out += static_cast<char>(0xC0 | codePoint >> 6);
        out += static_cast<char>(0x80 | (codePoint & 0x3F));
    } else if (codePoint < 0x10000) {
        out += static_cast<char>(0xE0 | codePoint >> 12);
        out += static_cast<char>(0x80 | (codePoint >> 6 & 0x3F));
        out += static_cast<char>(0x80 | (codePoint & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | codePoint >> 18);
        out += static_cast<char>(0x80 | (codePoint >> 12 & 0x3F));
        out += static_cast<char>(0x80 | (codePoint >> 6 & 0x3F));
        out += static_cast<char>(0x80 | (codePoint & 0x3F));
    }
}

constexpr std::uint32_t kReplacement = 0xFFFD;
constexpr std::uint16_t kPlatformWindows = 3;
constexpr std::uint16_t kFamilyName = 1;

// The upper half of Macintosh Roman; the lower half is ASCII.
constexpr std::uint16_t kMacRomanHigh[128] = {
    0x00C4, 0x00C5, 0x00C7, 0x00C9, 0x00D1, 0x00D6, 0x00DC, 0x00E1, 0x00E0, 0x00E2, 0x00E4,
    0x00E3, 0x00E5, 0x00E7, 0x00E9, 0x00E8, 0x00EA, 0x00EB, 0x00ED, 0x00EC, 0x00EE, 0x00EF,
    0x00F1, 0x00F3, 0x00F2, 0x00F4, 0x00F6, 0x00F5, 0x00FA, 0x00F9, 0x00FB, 0x00FC, 0x2020,
    0x00B0, 0x00A2, 0x00A3, 0x00A7, 0x2022, 0x00B6, 0x00DF, 0x00AE, 0x00A9, 0x2122, 0x00B4,
    0x00A8, 0x2260, 0x00C6, 0x00D8, 0x221E, 0x00B1, 0x2264, 0x2265, 0x00A5, 0x00B5, 0x2202,
    0x2211, 0x220F, 0x03C0, 0x222B, 0x00AA, 0x00BA, 0x03A9, 0x00E6, 0x00F8, 0x00BF, 0x00A1,
    0x00AC, 0x221A, 0x0192, 0x2248, 0x2206, 0x00AB, 0x00BB, 0x2026, 0x00A0, 0x00C0, 0x00C3,
    0x00D5, 0x0152, 0x0153, 0x2013, 0x2014, 0x201C, 0x201D, 0x2018, 0x2019, 0x00F7, 0x25CA,
    0x00FF, 0x0178, 0x2044, 0x20AC, 0x2039, 0x203A, 0xFB01, 0xFB02, 0x2021, 0x00B7, 0x201A,
    0x201E, 0x2030, 0x00C2, 0x00CA, 0x00C1, 0x00CB, 0x00C8, 0x00CD, 0x00CE, 0x00CF, 0x00CC,
    0x00D3, 0x00D4, 0xF8FF, 0x00D2, 0x00DA, 0x00DB, 0x00D9, 0x0131, 0x02C6, 0x02DC, 0x00AF,
    0x02D8, 0x02D9, 0x02DA, 0x00B8, 0x02DD, 0x02DB, 0x02C7};
// Six 16-bit fields. If two records are declared, 12 bytes left end on a record boundary and give
// "EOF", while 20 bytes left give "unexpected EOF".
constexpr std::size_t kRecordSize = 12;

}  // namespace

std::expected<std::vector<NameRecord>, platform::Error> readNameRecords(
    std::span<const std::uint8_t> table) {
    ByteReader reader(table);
    if (reader.remaining() < 6) return failure(reader.atEnd() ? "EOF" : "unexpected EOF");
    reader.skip(2);  // format: a format-1 table's language tags are not needed
    // The size test above covers the six header bytes, so these reads cannot come back empty.
    const std::uint16_t count = *reader.u16();
    const std::uint16_t storageOffset = *reader.u16();

    // All records are read before any string is looked for, so a table cut short reports the
    // cut rather than the strings it took away.
    struct Placement {
        std::size_t start;
        std::uint16_t length;
    };
    // The records must fit in the table before anything is sized by their declared count; the
    // reason is the one reading them one by one would stop at.
    if (reader.remaining() < std::size_t{count} * kRecordSize)
        return failure(reader.remaining() % kRecordSize == 0 ? "EOF" : "unexpected EOF");
    std::vector<NameRecord> records(count);
    std::vector<Placement> placements(count);
    for (std::uint16_t i = 0; i < count; ++i) {
        NameRecord& record = records[i];
        // The reads follow the field order in the file, so their order must not change.
        record.platformId = *reader.u16();
        record.encodingId = *reader.u16();
        record.languageId = *reader.u16();
        record.nameId = *reader.u16();
        placements[i].length = *reader.u16();
        // Both offsets are 16-bit, but their sum is not cut back to 16 bits: large tables
        // keep strings beyond 65,535.
        placements[i].start = std::size_t{storageOffset} + *reader.u16();
    }
    for (std::uint16_t i = 0; i < count; ++i) {
        const auto [start, length] = placements[i];
        // Comparing start first keeps the subtraction from wrapping. An empty string may start
        // exactly at the end of the table.
        if (start > table.size() || length > table.size() - start) return failure("unexpected EOF");
        records[i].string = table.subspan(start, length);
    }
    return records;
}

std::string decodeUtf16BigEndian(std::span<const std::uint8_t> bytes) {
    std::string out;
    // Three output bytes per 16-bit unit, the most a single unit needs in UTF-8.
    out.reserve(bytes.size() + bytes.size() / 2);
    const std::size_t units = bytes.size() / 2;
    auto unitAt = [&](std::size_t i) {
        return static_cast<std::uint32_t>(bytes[2 * i] << 8 | bytes[2 * i + 1]);
    };
    for (std::size_t i = 0; i < units; ++i) {
        const std::uint32_t unit = unitAt(i);
        // A high surrogate in the last unit has no partner to read, so the index test comes before
        // the look ahead.
        if (unit >= 0xD800 && unit <= 0xDBFF && i + 1 < units) {
            const std::uint32_t next = unitAt(i + 1);
            if (next >= 0xDC00 && next <= 0xDFFF) {
                // Each half supplies ten bits: D83D DE00 gives 0x10000 + 0xF400 + 0x200 = U+1F600.
                appendUtf8(out, 0x10000 + ((unit - 0xD800) << 10) + (next - 0xDC00));
                // The pair's second unit is used up here; without this step it would come out
                // again as U+FFFD.
                ++i;
                continue;
            }
        }
        // A high surrogate with no valid partner is replaced alone, and the unit after it is still
        // decoded in its own right.
        const bool surrogate = unit >= 0xD800 && unit <= 0xDFFF;
        appendUtf8(out, surrogate ? kReplacement : unit);
    }
    if (bytes.size() % 2 != 0) appendUtf8(out, kReplacement);
    return out;
}

const NameRecord* windowsFamilyRecord(std::span<const NameRecord> records,
                                      std::uint16_t languageId) {
    // Every match overwrites the one before: the last record in table order wins.
    const NameRecord* found = nullptr;
    for (const NameRecord& record : records) {
        if (record.platformId == kPlatformWindows && record.nameId == kFamilyName &&
            record.languageId == languageId)
            found = &record;
    }
    // Points into the caller's records, so it lasts no longer than they do.
    return found;
}

std::string decodeMacRoman(std::span<const std::uint8_t> bytes) {
    std::string out;
    out.reserve(bytes.size() * 2);
    for (const std::uint8_t byte : bytes)
        appendUtf8(out, byte < 0x80 ? std::uint32_t{byte} : std::uint32_t{kMacRomanHigh[byte - 0x80]});
    return out;
}

std::string recordText(const NameRecord& record) {
    if (record.encodingId == 1) return decodeUtf16BigEndian(record.string);
    return std::string(record.string.begin(), record.string.end());
}

}  // namespace font
