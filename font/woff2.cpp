/*
 * Unpacks a WOFF 2.0 file into a table directory, the faces of a collection and one block of
 * decompressed table data. parseWoff2 drives a single ByteReader forward through header,
 * directory, collection directory, compressed stream and padding, so each step must leave it
 * exactly where the next begins. The directory lengths add up to running offsets, and their sum is
 * the size that decompress demands of the Brotli stream. Transformed tables stay in their
 * transformed form here. The first fault ends the parse and travels up as a platform::Error.
 */
#include "font/woff2.h"

#include <brotli/decode.h>

#include <array>
#include <string>
#include <utility>

namespace font {

namespace {

std::unexpected<platform::Error> failure(std::string text) {
    return std::unexpected(platform::Error{std::move(text), 0});
}

// Tags that the directory names by their index instead of spelling them out.
constexpr std::array<const char*, 63> kKnownTags = {
    "cmap", "head", "hhea", "hmtx", "maxp", "name", "OS/2", "post", "cvt ", "fpgm", "glyf",
    "loca", "prep", "CFF ", "VORG", "EBDT", "EBLC", "gasp", "hdmx", "kern", "LTSH", "PCLT",
    "VDMX", "vhea", "vmtx", "BASE", "GDEF", "GPOS", "GSUB", "EBSC", "JSTF", "MATH", "CBDT",
    "CBLC", "COLR", "CPAL", "SVG ", "sbix", "acnt", "avar", "bdat", "bloc", "bsln", "cvar",
    "fdsc", "feat", "fmtx", "fvar", "gvar", "hsty", "just", "lcar", "mort", "morx", "opbd",
    "prop", "trak", "Zapf", "Silf", "Glat", "Gloc", "Feat", "Sill"};

// Packs the four characters with the first in the top byte, so `cmap` becomes 0x636D6170. `index`
// must be below 63.
std::uint32_t knownTag(std::size_t index) {
    const char* text = kKnownTags[index];
    return static_cast<std::uint32_t>(static_cast<unsigned char>(text[0])) << 24 |
           static_cast<std::uint32_t>(static_cast<unsigned char>(text[1])) << 16 |
           static_cast<std::uint32_t>(static_cast<unsigned char>(text[2])) << 8 |
           static_cast<std::uint32_t>(static_cast<unsigned char>(text[3]));
}

constexpr std::size_t kHeaderSize = 48;

struct Header {
    std::uint32_t flavor;
    std::uint16_t numTables;
    std::uint32_t totalCompressedSize;
    std::uint32_t metaOffset, metaLength, privOffset, privLength;
};

// The reads are dereferenced unchecked: the caller must have seen kHeaderSize bytes remaining,
// which is just what the skips and reads here add up to.
Header readHeader(ByteReader& reader) {
    Header header{};
    reader.skip(4);  // signature, already matched
    header.flavor = *reader.u32();
    reader.skip(4);  // length
    header.numTables = *reader.u16();
    reader.skip(2 + 4);  // reserved, totalSfntSize
    header.totalCompressedSize = *reader.u32();
    reader.skip(2 + 2);  // major and minor version
    header.metaOffset = *reader.u32();
    header.metaLength = *reader.u32();
    reader.skip(4);  // metaOrigLength
    header.privOffset = *reader.u32();
    header.privLength = *reader.u32();
    return header;
}

// Where an entry's bytes end early, the directory is cut short: "EOF" exactly between entries,
// "unexpected EOF" inside one.
std::unexpected<platform::Error> truncated() {
    return failure("unexpected EOF");
}

// Decodes one directory entry: a flags byte with the tag index in its low six bits and the
// transform version in the top two, the tag itself if the index is 63, then one or two lengths.
// The offset is left for parseWoff2 to fill in.
std::expected<TableEntry, platform::Error> readTableEntry(ByteReader& reader) {
    if (reader.atEnd()) return failure("EOF");
    const std::uint8_t flags = *reader.u8();
    TableEntry entry;
    const std::size_t tagIndex = flags & 0x3F;
    if (tagIndex == 63) {
        auto spelled = reader.u32();
        if (!spelled) return truncated();
        entry.tag = *spelled;
    } else {
        entry.tag = knownTag(tagIndex);
    }
    auto originalLength = readUIntBase128(reader);
    if (!originalLength) return std::unexpected(originalLength.error());
    entry.length = *originalLength;

    // For glyf and loca version 0 is their transform and 3 none; for every other table 0 is
    // none.
    const unsigned version = flags >> 6;
    const bool glyfOrLoca = entry.tag == tag("glyf") || entry.tag == tag("loca");
    // Flags 0x0A mean `glyf` (index 10) with version 0, so a transform length follows; 0xCA is
    // `glyf` with version 3, and none does.
    const bool transformed = glyfOrLoca ? version != 3 : version != 0;
    if (transformed) {
        auto transformLength = readUIntBase128(reader);
        if (!transformLength) return std::unexpected(transformLength.error());
        // A transformed loca has no bytes of its own, since its offsets are rebuilt from the
        // transformed glyf data.
        if (entry.tag == tag("loca") && *transformLength != 0) {
            return failure(
                "woff2: table directory: the transformed loca table has transform "
                "length " +
                std::to_string(*transformLength) + ", not 0");
        }
        // The length that counts is the one the table occupies in the decompressed stream, because
        // parseWoff2 sums these lengths into offsets.
        entry.length = *transformLength;
    }
    entry.storedLength = entry.length;
    return entry;
}

// Each index read costs at least one byte of the file, so the faces kept are bounded by its size.
std::expected<std::vector<Woff2Face>, platform::Error> readCollectionDirectory(
    ByteReader& reader, std::size_t tableCount) {
    if (!reader.u32()) return truncated();  // version
    auto fonts = read255UInt16(reader);
    if (!fonts) return std::unexpected(fonts.error());
    std::vector<Woff2Face> faces;
    for (std::uint16_t font = 0; font < *fonts; ++font) {
        auto tables = read255UInt16(reader);
        if (!tables) return std::unexpected(tables.error());
        auto flavor = reader.u32();
        if (!flavor) return truncated();
        Woff2Face face;
        face.flavor = *flavor;
        for (std::uint16_t i = 0; i < *tables; ++i) {
            auto index = read255UInt16(reader);
            if (!index) return std::unexpected(index.error());
            // Checked here so that users of a face can index Woff2Font::tables directly. Repeated
            // indices pass, as the fonts of a collection may share tables.
            if (*index >= tableCount) {
                return failure("woff2: collection directory: font " + std::to_string(font) +
                               " names table index " + std::to_string(*index) + ", but there are " +
                               std::to_string(tableCount) + " tables");
            }
            face.tables.push_back(*index);
        }
        faces.push_back(std::move(face));
    }
    return faces;
}

std::expected<std::vector<std::uint8_t>, platform::Error> decompress(
    std::span<const std::uint8_t> compressed, std::uint64_t expected) {
    if (expected > kMaxTableBytes) {
        return failure("woff2: the tables claim " + std::to_string(expected) +
                       " bytes of font data, more than the " + std::to_string(kMaxTableBytes) +
                       " this reader accepts");
    }
    BrotliDecoderState* decoder = BrotliDecoderCreateInstance(nullptr, nullptr, nullptr);
    if (decoder == nullptr) return failure("woff2: brotli: cannot start the decoder");

    // The output grows with what the decoder produces, never past the claimed size.
    std::vector<std::uint8_t> out(static_cast<std::size_t>(std::min<std::uint64_t>(
        expected, std::max<std::uint64_t>(compressed.size() * 4, 1 << 16))));
    std::size_t availableIn = compressed.size();
    const std::uint8_t* nextIn = compressed.data();
    std::size_t produced = 0;
    BrotliDecoderResult result;
    // Each turn offers the unused tail of `out`; the decoder state and the input position carry
    // over, so a resize that moves the buffer does no harm. With 10,000 compressed bytes and
    // 200,000 expected, the buffer has 65,536 bytes, then 131,072, then 200,000.
    for (;;) {
        std::size_t availableOut = out.size() - produced;
        std::uint8_t* nextOut = out.data() + produced;
        result = BrotliDecoderDecompressStream(decoder, &availableIn, &nextIn, &availableOut,
                                               &nextOut, nullptr);
        produced = static_cast<std::size_t>(nextOut - out.data());
        if (result != BROTLI_DECODER_RESULT_NEEDS_MORE_OUTPUT) break;
        // Leaving with this result selects the "larger than" error below. It also ends the loop
        // when `expected` is 0, where doubling would get nowhere.
        if (out.size() == expected) break;  // more data than the tables hold
        out.resize(static_cast<std::size_t>(
            std::min<std::uint64_t>(expected, std::uint64_t{out.size()} * 2)));
    }
    // The code belongs to the decoder state, so it is read before the instance is destroyed.
    const BrotliDecoderErrorCode code = BrotliDecoderGetErrorCode(decoder);
    BrotliDecoderDestroyInstance(decoder);

    switch (result) {
        case BROTLI_DECODER_RESULT_ERROR:
            return failure(std::string("woff2: brotli: decoding failed: ") +
                           BrotliDecoderErrorString(code));
        case BROTLI_DECODER_RESULT_NEEDS_MORE_INPUT:
            return failure("woff2: brotli: the compressed data ends inside its stream");
        case BROTLI_DECODER_RESULT_NEEDS_MORE_OUTPUT:
            return failure("woff2: the decompressed data is larger than the " +
                           std::to_string(expected) + " bytes of its tables");
        case BROTLI_DECODER_RESULT_SUCCESS:
            break;
    }
    // A stream can end properly and still be too short, and the table offsets would then point
    // past the data.
    if (produced != expected) {
        return failure("woff2: the decompressed data has " + std::to_string(produced) +
                       " bytes, the tables " + std::to_string(expected));
    }
    out.resize(produced);
    return out;
}

}  // namespace

// Seven bits a byte, highest group first; a set top bit means that another byte follows. 0x81 0x00
// is 1 << 7, or 128.
std::expected<std::uint32_t, platform::Error> readUIntBase128(ByteReader& reader) {
    std::uint32_t value = 0;
    for (int i = 0; i < 5; ++i) {
        auto byte = reader.u8();
        if (!byte) return truncated();
        if (i == 0 && *byte == 0x80) return failure("leading zero is invalid");
        // Tested before the shift, which would push these bits out of the 32. After 8F FF FF FF
        // the value is 0x01FFFFFF, and a last 7F makes it 0xFFFFFFFF; after 90 80 80 80 it is
        // 0x02000000, and a fifth byte is refused.
        if (value & 0xFE000000u) return failure("top seven bits are set, about to overflow");
        value = value << 7 | (*byte & 0x7Fu);
        if ((*byte & 0x80) == 0) return value;
    }
    return failure("UIntBase128 sequence exceeds 5 bytes");
}

// Codes 0 to 252 are the value itself; 253 announces a 16-bit word, 255 and 254 one more byte on
// top of 253 or 506. So 255, 47 is 300 and 254, 94 is 600.
std::expected<std::uint16_t, platform::Error> read255UInt16(ByteReader& reader) {
    auto code = reader.u8();
    if (!code) return truncated();
    switch (*code) {
        case 253: {
            auto word = reader.u16();
            if (!word) return truncated();
            return *word;
        }
        case 254: {
            auto byte = reader.u8();
            if (!byte) return truncated();
            return static_cast<std::uint16_t>(*byte + 253 * 2);
        }
        case 255: {
            auto byte = reader.u8();
            if (!byte) return truncated();
            return static_cast<std::uint16_t>(*byte + 253);
        }
        default:
            return *code;
    }
}

// The caller has to have matched the signature, since readHeader skips it unread.
std::expected<Woff2Font, platform::Error> parseWoff2(std::span<const std::uint8_t> file) {
    ByteReader reader(file);
    if (reader.remaining() < kHeaderSize) return failure(file.empty() ? "EOF" : "unexpected EOF");
    const Header header = readHeader(reader);
    if (header.metaOffset != 0 || header.metaLength != 0)
        return failure("woff2: extended metadata is not supported");
    if (header.privOffset != 0 || header.privLength != 0)
        return failure("woff2: private data is not supported");

    Woff2Font font;
    font.tables.reserve(header.numTables);
    // 64 bits wide, so that even 65,535 lengths near 4 GiB add up without wrapping and decompress
    // compares the true total with its limit.
    std::uint64_t offset = 0;
    for (std::uint16_t i = 0; i < header.numTables; ++i) {
        auto entry = readTableEntry(reader);
        if (!entry) return std::unexpected(entry.error());
        entry->offset = offset;
        offset += entry->length;
        font.tables.push_back(*entry);
    }
    // Has to follow the table loop: the reader then stands at the collection directory, and the
    // table count that bounds the indices is final.
    if (header.flavor == tag("ttcf")) {
        auto collection = readCollectionDirectory(reader, font.tables.size());
        if (!collection) return std::unexpected(collection.error());
        font.faces = std::move(*collection);
    }

    auto compressed = reader.take(header.totalCompressedSize);
    if (!compressed) {
        return failure("woff2: compressed data: the file ends after " +
                       std::to_string(reader.remaining()) + " of its " +
                       std::to_string(header.totalCompressedSize) + " bytes");
    }
    // With metadata and private data refused above, only padding to a four-byte boundary can
    // remain.
    if (reader.remaining() > 3) {
        return failure("woff2: " + std::to_string(reader.remaining()) +
                       " bytes follow the compressed data, more than 3 bytes of padding");
    }
    while (auto padding = reader.u8()) {
        if (*padding != 0) return failure("woff2: a non-zero byte follows the compressed data");
    }

    // After the loop `offset` is the end of the last table, hence the size the stream must
    // decompress to.
    auto data = decompress(*compressed, offset);
    if (!data) return std::unexpected(data.error());
    font.data = std::move(*data);
    return font;
}

}  // namespace font
