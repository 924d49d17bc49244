#pragma once

#include <cstdint>
#include <expected>
#include <span>
#include <string>
#include <vector>

#include "platform/error.h"

namespace font {

struct NameRecord {
    std::uint16_t platformId = 0;
    std::uint16_t encodingId = 0;
    std::uint16_t languageId = 0;
    std::uint16_t nameId = 0;
    std::span<const std::uint8_t> string;  // inside the table the records were read from
};

// The name records of a `name` table, in table order. Every record's string must lie within
// the table, whatever platform it belongs to.
std::expected<std::vector<NameRecord>, platform::Error> readNameRecords(
    std::span<const std::uint8_t> table);

// A record's text as UTF-8: Unicode BMP strings (encoding 1) decoded, all others raw bytes.
std::string recordText(const NameRecord& record);

// The record that names the family (name ID 1) for a language of the Windows platform, as
// Typorin names fonts: the last matching record in table order wins, also an empty one; null
// when the table has none.
const NameRecord* windowsFamilyRecord(std::span<const NameRecord> records,
                                      std::uint16_t languageId);

// Macintosh Roman bytes (platform 1, encoding 0) to UTF-8. Never fails.
std::string decodeMacRoman(std::span<const std::uint8_t> bytes);

// UTF-16 big-endian to UTF-8. A byte-order mark is an ordinary character; unpaired surrogates
// and an odd last byte become U+FFFD. Never fails.
std::string decodeUtf16BigEndian(std::span<const std::uint8_t> bytes);

}  // namespace font
