#pragma once

#include <cstdint>
#include <expected>
#include <span>
#include <vector>

#include "font/byte_reader.h"
#include "font/font_file.h"
#include "platform/error.h"

namespace font {

// A WOFF 2.0 file is read whole; more than this is refused rather than loaded.
inline constexpr std::uint64_t kMaxWoff2FileBytes = 256u << 20;

// One font of a WOFF 2.0 collection: its sfnt version and the indices of its tables.
struct Woff2Face {
    std::uint32_t flavor = 0;
    std::vector<std::uint16_t> tables;  // into Woff2Font::tables, each checked in range
};

struct Woff2Font {
    std::vector<TableEntry> tables;  // offsets into `data`, in directory order
    std::vector<Woff2Face> faces;    // a collection's fonts, in order; empty for one font
    std::vector<std::uint8_t> data;  // the decompressed font data
};

// Parses a whole WOFF 2.0 file: header, table directory, collection directory, and the Brotli
// stream, decompressed.
std::expected<Woff2Font, platform::Error> parseWoff2(std::span<const std::uint8_t> file);

// Variable-length numbers of the format, exposed for their tests.
std::expected<std::uint32_t, platform::Error> readUIntBase128(ByteReader& reader);
std::expected<std::uint16_t, platform::Error> read255UInt16(ByteReader& reader);

}  // namespace font
