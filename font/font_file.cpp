/*
 * Turns an open font file into a FontFile and later hands out single tables from it. parseFont
 * picks the layout from the first four bytes: sfnt and WOFF 1.0 files go through readDirectory
 * with the sizes that suit them, while a WOFF 2.0 file is read and decompressed whole at parse
 * time. readTable then works from the directory, cutting WOFF 2.0 tables out of the data held in
 * memory and reading the others from the open file, inflating a WOFF 1.0 table that was stored
 * compressed. For the layouts read from the file, a table's range is tested against the file size
 * in readTable, not while parsing.
 */
#include "font/font_file.h"

#include <zlib.h>

#include <algorithm>
#include <array>
#include <limits>
#include <string>
#include <utility>

#include "font/byte_reader.h"
#include "font/quote.h"
#include "font/woff2.h"

namespace font {

namespace {

// Code 0 marks a refusal worded here; readTable relies on it to tell a short read in readFull from
// an error the system reported.
std::unexpected<platform::Error> failure(std::string text) {
    return std::unexpected(platform::Error{std::move(text), 0});
}

// Reads exactly `count` bytes: "EOF" when the file ends before the first of them, "unexpected
// EOF" when it ends among them.
std::expected<std::vector<std::uint8_t>, platform::Error> readFull(const platform::File& file,
                                                                   std::uint64_t offset,
                                                                   std::size_t count) {
    // The buffer is allocated in full before the read, so `count` must already be bounded:
    // parseWoff2File tests it against a cap, readTable against the file size. A count of 0 gives
    // an empty vector, not "EOF".
    std::vector<std::uint8_t> bytes(count);
    auto got = platform::readAt(file, offset, bytes);
    if (!got) return std::unexpected(got.error());
    if (*got == count) return bytes;
    return failure(*got == 0 ? "EOF" : "unexpected EOF");
}

// Unpacks a tag from its high byte down, for error texts: 0x68656164 gives "head". The length is
// passed explicitly because the array has no terminator and a tag from a file may hold zero bytes.
std::string tagText(std::uint32_t tagValue) {
    const char text[4] = {static_cast<char>(tagValue >> 24), static_cast<char>(tagValue >> 16),
                          static_cast<char>(tagValue >> 8), static_cast<char>(tagValue)};
    return std::string(text, 4);
}

// The sizes in which the sfnt and WOFF 1.0 directories differ, so that one loop can read both.
struct DirectoryShape {
    std::size_t headerSize;
    std::size_t countOffset;  // of the 16-bit table count within the header
    std::size_t entrySize;
};

constexpr DirectoryShape kSfntShape{12, 4, 16};
// With 10 tables, for example, a WOFF directory is the 200 bytes from offset 44, an sfnt one the
// 160 bytes from offset 12.
constexpr DirectoryShape kWoffShape{44, 12, 20};

// The directory that follows `header`, the file's first bytes as far as they go (at least the
// four of the signature).
std::expected<std::vector<TableEntry>, platform::Error> readDirectory(
    const platform::File& file, std::span<const std::uint8_t> header, Layout layout,
    const DirectoryShape& shape) {
    // A small file may give fewer than the 44 bytes asked for, and an sfnt needs only 12 of them.
    // Past this test the count lies within `header`, so it can be read without a check of its own.
    if (header.size() < shape.headerSize) return failure("unexpected EOF");
    const std::uint16_t count = *ByteReader(header, shape.countOffset).u16();

    // A 16-bit count keeps this to at most 65535 * 20 = 1310700 bytes, whatever the header claims,
    // so allocating before the read is affordable.
    const std::size_t wanted = std::size_t{count} * shape.entrySize;
    std::vector<std::uint8_t> directory(wanted);
    auto got = platform::readAt(file, shape.headerSize, directory);
    if (!got) return std::unexpected(got.error());

    std::vector<TableEntry> tables;
    tables.reserve(count);
    // Limited to the bytes really read; otherwise the zeros left in the rest of the buffer would
    // be taken for entries.
    ByteReader reader(std::span<const std::uint8_t>(directory).first(*got));
    for (std::uint16_t i = 0; i < count; ++i) {
        // Covers all the reads of one entry below, which are dereferenced without further tests.
        if (reader.remaining() < shape.entrySize)
            return failure(reader.atEnd() ? "EOF" : "unexpected EOF");
        TableEntry entry;
        entry.tag = *reader.u32();
        if (layout == Layout::Sfnt) {
            reader.skip(4);  // checksum, not tested
            entry.offset = *reader.u32();
            entry.storedLength = *reader.u32();
            entry.length = entry.storedLength;
        } else {
            entry.offset = *reader.u32();
            entry.storedLength = *reader.u32();
            entry.length = *reader.u32();
            reader.skip(4);  // original checksum, not tested
        }
        const bool repeated = std::any_of(tables.begin(), tables.end(),
                                          [&](const TableEntry& t) { return t.tag == entry.tag; });
        if (repeated) return failure("found multiple " + quoted(tagText(entry.tag)) + " tables");
        tables.push_back(entry);
    }
    // This also refuses a directory of no tables, which passes the loop above without an error.
    const bool hasHead = std::any_of(tables.begin(), tables.end(),
                                     [](const TableEntry& t) { return t.tag == tag("head"); });
    if (!hasHead) return failure("missing head table in font");
    return tables;
}

std::expected<FontFile, platform::Error> parseWoff2File(platform::File file, std::uint64_t size) {
    // Must come before readFull, which allocates the whole size at once.
    if (size > kMaxWoff2FileBytes) {
        return failure("woff2: the file has " + std::to_string(size) + " bytes, more than the " +
                       std::to_string(kMaxWoff2FileBytes) + " this reader accepts");
    }
    auto bytes = readFull(file, 0, static_cast<std::size_t>(size));
    if (!bytes) return std::unexpected(bytes.error());
    auto parsed = parseWoff2(*bytes);
    if (!parsed) return std::unexpected(parsed.error());
    FontFile font;
    font.layout = Layout::Woff2;
    // These offsets count from the start of the decompressed data, so `tables` is of use only
    // together with the `woff2Data` moved in below.
    font.tables = std::move(parsed->tables);
    font.woff2Data = std::move(parsed->data);
    font.file = std::move(file);
    font.fileSize = size;
    return font;
}

// Inflates a compressed WOFF 1.0 table to its original length. The output grows with what the
// inflater actually produces, so a false original length costs no memory.
std::expected<std::vector<std::uint8_t>, platform::Error> inflateTable(
    std::span<const std::uint8_t> stored, std::uint32_t length) {
    // The zeroed fields make zlib use its default allocator and start with no input.
    z_stream stream{};
    if (inflateInit(&stream) != Z_OK) return failure("zlib: cannot start the inflater");
    std::vector<std::uint8_t> out;
    // Starts at four times the stored size, but at least 64 KiB and never above `length`. For 1000
    // stored bytes and a length of 200000 the buffer is 65536 bytes, then 131072, then 200000,
    // each step taken only once the one before is full.
    out.resize(std::min<std::size_t>(length, std::max<std::size_t>(stored.size() * 4, 1 << 16)));
    // zlib declares its input pointer non-const, but inflate only reads through it.
    stream.next_in = const_cast<Bytef*>(stored.data());
    stream.avail_in = static_cast<uInt>(stored.size());
    std::size_t produced = 0;
    int status = Z_OK;
    while (produced < length) {
        if (produced == out.size()) out.resize(std::min<std::size_t>(length, out.size() * 2));
        // Set again on each round, because growing the vector may have moved its storage.
        stream.next_out = out.data() + produced;
        stream.avail_out = static_cast<uInt>(out.size() - produced);
        // Z_OK may also mean that all input was taken without reaching the end of the stream. The
        // loop then calls once more, and the lack of progress comes back as Z_BUF_ERROR.
        status = inflate(&stream, Z_NO_FLUSH);
        produced = out.size() - stream.avail_out;
        if (status == Z_STREAM_END) break;
        if (status == Z_BUF_ERROR && stream.avail_in == 0) break;  // input ran out
        if (status != Z_OK) break;
    }
    // Taken before inflateEnd, so that nothing is read from the stream once it has been released.
    const std::string message = stream.msg ? stream.msg : "";
    inflateEnd(&stream);
    // Z_BUF_ERROR is left out on purpose: input that ran out is reported by the length test below
    // as an end of file, not as invalid data.
    if (status == Z_DATA_ERROR || status == Z_NEED_DICT || status == Z_MEM_ERROR ||
        status == Z_STREAM_ERROR) {
        if (status == Z_NEED_DICT) return failure("zlib: a preset dictionary is needed");
        return failure("zlib: " + (message.empty() ? std::string("invalid data") : message));
    }
    // Also catches a stream that ends properly but holds fewer bytes than the directory promised.
    if (produced < length) return failure(produced == 0 ? "EOF" : "unexpected EOF");
    out.resize(length);
    return out;
}

}  // namespace

// Applies no cap to `length`; readTable, by contrast, tests kMaxTableBytes before it inflates.
std::expected<std::vector<std::uint8_t>, platform::Error> inflateWoffTable(
    std::span<const std::uint8_t> stored, std::uint32_t length) {
    return inflateTable(stored, length);
}

// The size is asked for first because the other overload takes the file over.
std::expected<FontFile, platform::Error> parseFont(platform::File file) {
    auto size = platform::fileSize(file);
    if (!size) return std::unexpected(size.error());
    return parseFont(std::move(file), *size);
}

std::expected<FontFile, platform::Error> parseFont(platform::File file, std::uint64_t size) {
    // One read brings the signature and the longest header with it.
    std::array<std::uint8_t, kWoffShape.headerSize> start{};
    auto got = platform::readAt(file, 0, start);
    if (!got) return std::unexpected(got.error());
    // Cut to what was read, so that the zero padding of `start` in a short file is not mistaken
    // for header bytes.
    const auto header = std::span<const std::uint8_t>(start).first(*got);
    if (header.size() < 4) return failure(header.empty() ? "EOF" : "unexpected EOF");
    const std::uint32_t signature = *ByteReader(header).u32();

    Layout layout;
    if (signature == 0x00010000 || signature == tag("OTTO") || signature == tag("true") ||
        signature == tag("typ1")) {
        layout = Layout::Sfnt;
    } else if (signature == tag("wOFF")) {
        layout = Layout::Woff;
    } else if (signature == tag("wOF2")) {
        // Leaves early because parseWoff2 reads the directory of this layout itself; `file` has
        // only been borrowed so far and can still be moved.
        return parseWoff2File(std::move(file), size);
    } else {
        return failure("unsupported font format");
    }

    auto tables =
        readDirectory(file, header, layout, layout == Layout::Sfnt ? kSfntShape : kWoffShape);
    if (!tables) return std::unexpected(tables.error());
    FontFile font;
    font.layout = layout;
    font.tables = std::move(*tables);
    // Moved only after readDirectory has finished reading through it. The FontFile then owns the
    // open file, which readTable needs for later reads.
    font.file = std::move(file);
    font.fileSize = size;
    return font;
}

std::expected<std::optional<std::vector<std::uint8_t>>, platform::Error> readTable(
    const FontFile& font, std::uint32_t tagValue) {
    // WOFF 2.0 lets a repeated tag count with its later entry; the other layouts refuse
    // repeats at parse time, so searching from the back is right for all of them.
    auto found = std::find_if(font.tables.rbegin(), font.tables.rend(),
                              [&](const TableEntry& t) { return t.tag == tagValue; });
    // A missing table is not a failure: callers get an empty optional, distinct from a table of
    // zero bytes.
    if (found == font.tables.rend()) return std::nullopt;
    const TableEntry& entry = *found;

    if (font.layout == Layout::Woff2) {
        // The parse laid every table inside the data it decompressed.
        auto bytes = std::span(font.woff2Data).subspan(entry.offset, entry.length);
        return std::vector<std::uint8_t>(bytes.begin(), bytes.end());
    }

    // A WOFF 1.0 table counts as compressed only when its stored form is the smaller: 600 stored
    // bytes for a length of 1000 are inflated, while 1000 for 1000 are returned as read.
    const bool compressed =
        font.layout == Layout::Woff && entry.storedLength != 0 && entry.storedLength < entry.length;
    const std::uint32_t stored = compressed ? entry.storedLength : entry.length;
    // Stored bytes are only allocated once they are known to lie within the file; only an
    // inflated table can claim more than the file holds, and that claim is capped.
    if (entry.offset + stored > font.fileSize) return failure("EOF");
    // Tables stored plainly need no such cap, since the test above already holds them to the
    // file's size.
    if (compressed && entry.length > kMaxTableBytes) {
        return failure("table " + quoted(tagText(entry.tag)) + " claims " +
                       std::to_string(entry.length) + " bytes, more than the " +
                       std::to_string(kMaxTableBytes) + " this reader accepts");
    }
    auto bytes = readFull(font.file, entry.offset, stored);
    if (!bytes) {
        if (bytes.error().code == 0) return failure("EOF");  // the file shrank meanwhile
        return std::unexpected(bytes.error());
    }
    if (!compressed) return std::optional(std::move(*bytes));
    auto inflated = inflateTable(*bytes, entry.length);
    if (!inflated) return std::unexpected(inflated.error());
    return std::optional(std::move(*inflated));
}

}  // namespace font
