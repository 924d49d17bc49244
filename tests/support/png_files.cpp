/*
 * Encodes a described picture as PNG bytes in memory, and takes PNG data apart or builds it at
 * chunk level. encodePng() gathers the rows and palette that libpng will point into, then
 * encodeInto() makes the C calls, whose output comes back through appendData(). A libpng error
 * leaves encodeInto() as false and turns into an exception only in encodePng(). The chunk
 * functions work on raw bytes with zlib's CRC and use no libpng state.
 */
#include "tests/support/png_files.h"

#include <png.h>
#include <zlib.h>

#include <csetjmp>
#include <stdexcept>

namespace testsupport {

namespace {

void appendData(png_structp png, png_bytep data, png_size_t length) {
    auto* out = static_cast<std::vector<std::uint8_t>*>(png_get_io_ptr(png));
    out->insert(out->end(), data, data + length);
}

// Given because libpng's default flush would treat the io pointer, here a vector, as a FILE*.
void flushNothing(png_structp) {}

// Trivial locals only: libpng jumps back here on failure.
bool encodeInto(const PngFixture& fixture, std::vector<png_bytep>& rows,
                std::vector<png_color>& palette, std::vector<std::uint8_t>& out) {
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    if (png == nullptr) return false;
    png_infop info = png_create_info_struct(png);
    // Errors in the libpng calls below jump back to this setjmp, which then returns nonzero. Both
    // pointers are set before it, so their values still hold after the jump.
    if (info == nullptr || setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        return false;
    }
    png_set_write_fn(png, &out, appendData, flushNothing);
    // IHDR goes first, since libpng checks the palette against its colour type and bit depth.
    png_set_IHDR(png, info, static_cast<png_uint_32>(fixture.width),
                 static_cast<png_uint_32>(fixture.height), fixture.bitDepth, fixture.colourType,
                 fixture.interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    if (!palette.empty()) png_set_PLTE(png, info, palette.data(), static_cast<int>(palette.size()));
    if (!fixture.paletteAlpha.empty()) {
        png_set_tRNS(png, info, fixture.paletteAlpha.data(),
                     static_cast<int>(fixture.paletteAlpha.size()), nullptr);
    }
    if (fixture.transparentGrey) {
        png_color_16 colour{};
        colour.gray = *fixture.transparentGrey;
        png_set_tRNS(png, info, nullptr, 0, &colour);
    }
    if (!fixture.text.empty()) {
        png_text text{};
        text.compression = PNG_TEXT_COMPRESSION_NONE;
        text.key = const_cast<char*>("Comment");
        text.text = const_cast<char*>(fixture.text.c_str());
        png_set_text(png, info, &text, 1);
    }
    // libpng keeps only the row pointers, so the caller's rows must outlive the write. With Adam7
    // they are still full rows; libpng picks out each pass's pixels.
    png_set_rows(png, info, rows.data());
    png_write_png(png, info, PNG_TRANSFORM_IDENTITY, nullptr);
    png_destroy_write_struct(&png, &info);
    return true;
}

std::uint32_t bigEndian(const std::uint8_t* p) {
    // Widened before shifting, as a byte promoted to int could overflow at 24 bits. 00 00 01 02
    // gives 258.
    return std::uint32_t{p[0]} << 24 | std::uint32_t{p[1]} << 16 | std::uint32_t{p[2]} << 8 | p[3];
}

}  // namespace

std::vector<std::uint8_t> encodePng(const PngFixture& fixture) {
    // Only the number of rows is checked below. Each must hold all its packed bytes: 5 pixels of
    // 2-bit grey need 2.
    std::vector<png_bytep> rows;
    for (const auto& row : fixture.rows)
        rows.push_back(const_cast<png_bytep>(row.data()));
    std::vector<png_color> palette;
    for (const PaletteEntry& e : fixture.palette)
        palette.push_back(png_color{e.r, e.g, e.b});
    std::vector<std::uint8_t> out;
    if (static_cast<int>(rows.size()) != fixture.height || !encodeInto(fixture, rows, palette, out))
        throw std::runtime_error("cannot encode the test PNG");
    return out;
}

std::vector<PngChunk> pngChunks(const std::vector<std::uint8_t>& file) {
    if (file.size() < 8 || !std::equal(kPngSignature.begin(), kPngSignature.end(), file.begin()))
        throw std::runtime_error("no PNG signature");
    std::vector<PngChunk> chunks;
    std::size_t at = 8;
    while (at < file.size()) {
        if (file.size() - at < 12) throw std::runtime_error("truncated chunk");
        const std::size_t length = bigEndian(&file[at]);
        // Subtracting from the size, after the check for 12 bytes, cannot wrap, even for a length
        // field near 4 GB.
        if (file.size() - at - 12 < length) throw std::runtime_error("chunk beyond the end");
        PngChunk chunk;
        chunk.type.assign(file.begin() + static_cast<long>(at) + 4,
                          file.begin() + static_cast<long>(at) + 8);
        chunk.data.assign(file.begin() + static_cast<long>(at) + 8,
                          file.begin() + static_cast<long>(at + 8 + length));
        // The CRC covers type and data but not the length field. A mismatch is recorded, not
        // thrown, so damaged chunks can still be listed.
        const uLong crc = crc32(0, &file[at + 4], static_cast<uInt>(length + 4));
        chunk.crcValid = crc == bigEndian(&file[at + 8 + length]);
        chunks.push_back(std::move(chunk));
        // Length, type and CRC take 12 bytes: an IHDR at 8 with 13 data bytes puts the next chunk
        // at 33.
        at += 12 + length;
    }
    return chunks;
}

std::vector<std::uint8_t> makeChunk(const std::string& type,
                                    const std::vector<std::uint8_t>& data) {
    std::vector<std::uint8_t> out(12 + data.size());
    const auto put = [&](std::size_t at, std::uint32_t v) {
        for (std::size_t i = 0; i < 4; ++i)
            out[at + i] = static_cast<std::uint8_t>(v >> (24 - 8 * i));
    };
    put(0, static_cast<std::uint32_t>(data.size()));
    // A type shorter than four characters leaves zero bytes, a longer one is cut.
    for (std::size_t i = 0; i < 4 && i < type.size(); ++i)
        out[4 + i] = static_cast<std::uint8_t>(type[i]);
    std::copy(data.begin(), data.end(), out.begin() + 8);
    put(8 + data.size(),
        static_cast<std::uint32_t>(crc32(0, out.data() + 4, static_cast<uInt>(data.size() + 4))));
    return out;
}

}  // namespace testsupport
