#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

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

// UTF-8 text as UTF-16 big-endian code units.
Bytes utf16be(std::string_view utf8);

// A `name` table holding `entries` in the order given, strings stored one after another.
Bytes nameTable(const std::vector<NameEntry>& entries);

// A `head` table of the right size with the magic number set; enough for a table reader.
Bytes minimalHead();

// A font file in the plain table layout (version 00 01 00 00, "OTTO", "true", ...).
Bytes sfnt(const std::vector<Table>& tables, std::uint32_t version = 0x00010000);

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

}  // namespace testsupport
