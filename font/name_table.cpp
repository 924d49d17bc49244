#include "font/name_table.h"

#include <utility>

#include "font/byte_reader.h"

namespace font {

namespace {

std::unexpected<platform::Error> failure(std::string text) {
    return std::unexpected(platform::Error{std::move(text), 0});
}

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
constexpr std::size_t kRecordSize = 12;

}  // namespace

std::expected<std::vector<NameRecord>, platform::Error> readNameRecords(
    std::span<const std::uint8_t> table) {
    ByteReader reader(table);
    if (reader.remaining() < 6) return failure(reader.atEnd() ? "EOF" : "unexpected EOF");
    reader.skip(2);  // format: a format-1 table's language tags are not needed
    const std::uint16_t count = *reader.u16();
    const std::uint16_t storageOffset = *reader.u16();

    // All records are read before any string is looked for, so a table cut short reports the
    // cut rather than the strings it took away.
    struct Placement {
        std::size_t start;
        std::uint16_t length;
    };
    std::vector<NameRecord> records(count);
    std::vector<Placement> placements(count);
    for (std::uint16_t i = 0; i < count; ++i) {
        if (reader.remaining() < kRecordSize)
            return failure(reader.atEnd() ? "EOF" : "unexpected EOF");
        NameRecord& record = records[i];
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
        if (start > table.size() || length > table.size() - start) return failure("unexpected EOF");
        records[i].string = table.subspan(start, length);
    }
    return records;
}

std::string decodeUtf16BigEndian(std::span<const std::uint8_t> bytes) {
    std::string out;
    out.reserve(bytes.size() + bytes.size() / 2);
    const std::size_t units = bytes.size() / 2;
    auto unitAt = [&](std::size_t i) {
        return static_cast<std::uint32_t>(bytes[2 * i] << 8 | bytes[2 * i + 1]);
    };
    for (std::size_t i = 0; i < units; ++i) {
        const std::uint32_t unit = unitAt(i);
        if (unit >= 0xD800 && unit <= 0xDBFF && i + 1 < units) {
            const std::uint32_t next = unitAt(i + 1);
            if (next >= 0xDC00 && next <= 0xDFFF) {
                appendUtf8(out, 0x10000 + ((unit - 0xD800) << 10) + (next - 0xDC00));
                ++i;
                continue;
            }
        }
        const bool surrogate = unit >= 0xD800 && unit <= 0xDFFF;
        appendUtf8(out, surrogate ? kReplacement : unit);
    }
    if (bytes.size() % 2 != 0) appendUtf8(out, kReplacement);
    return out;
}

std::string recordText(const NameRecord& record) {
    if (record.encodingId == 1) return decodeUtf16BigEndian(record.string);
    return std::string(record.string.begin(), record.string.end());
}

}  // namespace font
