#include "tests/support/font_builder.h"

#include <brotli/encode.h>
#include <zlib.h>

#include <stdexcept>

namespace testsupport {

namespace {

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

void pad4(Bytes& out) {
    while (out.size() % 4 != 0)
        out.push_back(0);
}

void append(Bytes& out, const Bytes& more) {
    out.insert(out.end(), more.begin(), more.end());
}

std::uint16_t u16(std::size_t value) {
    return static_cast<std::uint16_t>(value);
}

Bytes zlibCompress(const Bytes& data) {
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

Bytes nameTable(const std::vector<NameEntry>& entries) {
    Bytes out;
    put16(out, 0);
    put16(out, u16(entries.size()));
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

Bytes minimalHead() {
    Bytes head(54, 0);
    head[1] = 1;                                                         // version 1.0
    head[12] = 0x5F, head[13] = 0x0F, head[14] = 0x3C, head[15] = 0xF5;  // magic number
    head[18] = 0x08;                                                     // 2048 units per em
    return head;
}

Bytes sfnt(const std::vector<Table>& tables, std::uint32_t version) {
    Bytes out;
    put32(out, version);
    put16(out, u16(tables.size()));
    put16(out, 0), put16(out, 0), put16(out, 0);  // search hints, unused by readers here
    std::uint32_t offset = static_cast<std::uint32_t>(12 + 16 * tables.size());
    for (const Table& t : tables) {
        putTag(out, t.tag);
        put32(out, 0);  // checksum
        put32(out, offset);
        put32(out, static_cast<std::uint32_t>(t.bytes.size()));
        offset += static_cast<std::uint32_t>((t.bytes.size() + 3) / 4 * 4);
    }
    for (const Table& t : tables) {
        append(out, t.bytes);
        pad4(out);
    }
    return out;
}

Bytes woff(const std::vector<Table>& tables, bool compress) {
    std::vector<Bytes> stored;
    for (const Table& t : tables) {
        Bytes packed = compress ? zlibCompress(t.bytes) : t.bytes;
        stored.push_back(packed.size() < t.bytes.size() ? packed : t.bytes);
    }
    Bytes body;
    std::vector<std::uint32_t> offsets;
    const std::size_t dataStart = 44 + 20 * tables.size();
    for (const Bytes& s : stored) {
        offsets.push_back(static_cast<std::uint32_t>(dataStart + body.size()));
        append(body, s);
        pad4(body);
    }
    Bytes out;
    putTag(out, "wOFF");
    put32(out, 0x00010000);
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

Bytes uintBase128(std::uint32_t value) {
    Bytes out;
    int groups = 1;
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
    out.resize(size);
    return out;
}

Woff2Parts woff2Parts(const std::vector<Table>& tables) {
    static const std::vector<std::string> known = {"cmap", "head", "hhea", "hmtx", "maxp", "name",
                                                   "OS/2", "post", "cvt ", "fpgm", "glyf", "loca"};
    Woff2Parts parts;
    parts.numTables = u16(tables.size());
    Bytes data;
    for (const Table& t : tables) {
        std::uint8_t flags = 63;
        for (std::size_t k = 0; k < known.size(); ++k)
            if (known[k] == t.tag) flags = static_cast<std::uint8_t>(k);
        if (t.tag == "glyf" || t.tag == "loca") flags |= 0xC0;  // version 3: not transformed
        parts.directory.push_back(flags);
        if ((flags & 0x3F) == 63) putTag(parts.directory, t.tag);
        append(parts.directory, uintBase128(static_cast<std::uint32_t>(t.bytes.size())));
        append(data, t.bytes);
    }
    parts.compressed = brotli(data);
    const std::size_t before = 48 + parts.directory.size() + parts.compressed.size();
    parts.trailing.assign((4 - before % 4) % 4, 0);
    return parts;
}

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

}  // namespace testsupport
