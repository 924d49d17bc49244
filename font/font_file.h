#pragma once

#include <cstdint>
#include <expected>
#include <optional>
#include <span>
#include <vector>

#include "platform/error.h"
#include "platform/file.h"

namespace font {

enum class Layout { Sfnt, Woff, Woff2 };

// One entry of a font's table directory.
struct TableEntry {
    std::uint32_t tag = 0;
    std::uint64_t offset = 0;        // in the file; in the decompressed data for WOFF 2.0
    std::uint32_t storedLength = 0;  // bytes at `offset`
    std::uint32_t length = 0;        // bytes once decompressed (WOFF 1.0), else storedLength
};

// A parsed font: its directory, and the file or data its tables are read from on demand.
struct FontFile {
    Layout layout = Layout::Sfnt;
    std::vector<TableEntry> tables;
    platform::File file;  // still open: tables are read when asked for
    std::uint64_t fileSize = 0;
    std::vector<std::uint8_t> woff2Data;  // WOFF 2.0 only: the whole font data, decompressed
};

// No table, decompressed or not, is accepted beyond this size; a crafted header must not be
// able to make the reader allocate gigabytes.
inline constexpr std::uint64_t kMaxTableBytes = 256u << 20;

// Reads the header and table directory of an open font file (for WOFF 2.0, the whole file,
// decompressing its font data). Takes the file over; failures carry the reader's texts.
std::expected<FontFile, platform::Error> parseFont(platform::File file);

// The same for a file whose size the caller has just asked the system for.
std::expected<FontFile, platform::Error> parseFont(platform::File file, std::uint64_t size);

// A compressed WOFF 1.0 table inflated to its original `length`; the output grows only with
// what zlib produces, so a false length costs no memory. Callers cap `length` first.
std::expected<std::vector<std::uint8_t>, platform::Error> inflateWoffTable(
    std::span<const std::uint8_t> stored, std::uint32_t length);

// The bytes of the table with `tag`, or nullopt when the font has none.
std::expected<std::optional<std::vector<std::uint8_t>>, platform::Error> readTable(
    const FontFile& font, std::uint32_t tag);

}  // namespace font
