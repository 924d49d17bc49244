#include "image/png_read.h"

#include <png.h>

#include <csetjmp>
#include <cstddef>
#include <cstring>
#include <vector>

namespace image {

namespace {

// Everything that survives a jump out of libpng lives here, outside the frame that jumps.
struct Decoding {
    std::span<const std::uint8_t> bytes;
    std::size_t position = 0;
    std::string error;
    Format format = Format::Rgba8;
    std::uint32_t width = 0, height = 0;
    std::vector<std::uint8_t> rows;  // the transformed rows, as libpng lays them out
    std::vector<png_bytep> rowPointers;
};

void onError(png_structp png, png_const_charp message) {
    auto* d = static_cast<Decoding*>(png_get_error_ptr(png));
    if (d->error.empty()) d->error = std::string("png: ") + message;
    png_longjmp(png, 1);
}

// A decoding problem is the caller's to report; libpng's own warnings would only be noise.
void onWarning(png_structp, png_const_charp) {}

void readData(png_structp png, png_bytep out, png_size_t length) {
    auto* d = static_cast<Decoding*>(png_get_io_ptr(png));
    if (length > d->bytes.size() - d->position) png_error(png, "unexpected end of file");
    std::memcpy(out, d->bytes.data() + d->position, length);
    d->position += length;
}

// Sets up the transforms that turn every kind of PNG into one of our formats.
Format chooseFormat(png_structp png, png_infop info) {
    const int colourType = png_get_color_type(png, info);
    const int depth = png_get_bit_depth(png, info);
    const bool transparency = png_get_valid(png, info, PNG_INFO_tRNS) != 0;
    if (colourType == PNG_COLOR_TYPE_GRAY && !transparency) {
        if (depth < 8) png_set_expand_gray_1_2_4_to_8(png);
        return depth == 16 ? Format::Grey16 : Format::Grey8;
    }
    png_set_expand(png);  // palette to RGB, low-depth grey to 8 bits, tRNS to an alpha channel
    png_set_gray_to_rgb(png);
    png_set_add_alpha(png, 0xffff, PNG_FILLER_AFTER);  // only where no alpha exists
    if (colourType == PNG_COLOR_TYPE_PALETTE) {
        png_set_expand_16(png);
        return Format::Rgba16;
    }
    return depth == 16 ? Format::Rgba16 : Format::Rgba8;
}

// Only trivially destructible locals in here: libpng's errors jump back to the setjmp below.
bool decodeRows(Decoding& d) {
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, &d, onError, onWarning);
    if (png == nullptr) return false;
    png_infop info = png_create_info_struct(png);
    if (info == nullptr) {
        png_destroy_read_struct(&png, nullptr, nullptr);
        return false;
    }
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_read_struct(&png, &info, nullptr);
        return false;
    }
    png_set_read_fn(png, &d, readData);
    png_set_crc_action(png, PNG_CRC_ERROR_QUIT, PNG_CRC_ERROR_QUIT);
    // libpng buffers the text, profile, palette-suggestion and unknown chunks whole, zero-filled
    // at the length they claim, even past the file's end (only warning about it): 49 bytes
    // claiming a 2 GB tEXt chunk cost 2 GB and most of a minute. None of them shapes the
    // pixels, so they are skipped as they are read, their checksums still verified.
    static constexpr png_byte kSkipped[] = "eXIf\0iCCP\0iTXt\0pCAL\0sCAL\0sPLT\0tEXt\0zTXt";
    png_set_keep_unknown_chunks(png, PNG_HANDLE_CHUNK_NEVER, nullptr, 0);
    png_set_keep_unknown_chunks(png, PNG_HANDLE_CHUNK_NEVER, kSkipped, 8);
    png_read_info(png, info);

    d.width = png_get_image_width(png, info);
    d.height = png_get_image_height(png, info);
    if (std::uint64_t{d.width} * d.height > kMaxDecodePixels) {
        d.error = "png: " + std::to_string(d.width) + " x " + std::to_string(d.height) +
                  " pixels is more than the " + std::to_string(kMaxDecodePixels) +
                  " pixels this program decodes";
        png_destroy_read_struct(&png, &info, nullptr);
        return false;
    }
    d.format = chooseFormat(png, info);
    png_set_interlace_handling(png);
    png_read_update_info(png, info);

    const std::size_t expected = static_cast<std::size_t>(channels(d.format)) *
                                 (maxSample(d.format) == 255 ? 1 : 2) * d.width;
    const std::size_t rowBytes = png_get_rowbytes(png, info);
    if (rowBytes != expected) png_error(png, "unexpected row layout after transforms");
    d.rows.resize(rowBytes * d.height);
    d.rowPointers.resize(d.height);
    for (std::size_t y = 0; y < d.height; ++y)
        d.rowPointers[y] = d.rows.data() + y * rowBytes;
    png_read_image(png, d.rowPointers.data());
    png_read_end(png, nullptr);  // verifies the chunks after the image data up to IEND
    png_destroy_read_struct(&png, &info, nullptr);
    return true;
}

}  // namespace

std::expected<Image, std::string> decodePng(std::span<const std::uint8_t> bytes) {
    Decoding d;
    d.bytes = bytes;
    if (!decodeRows(d)) return std::unexpected(d.error.empty() ? "png: cannot decode" : d.error);

    const std::size_t n = static_cast<std::size_t>(channels(d.format));
    const std::size_t count = std::size_t{d.width} * d.height * n;
    Image out{static_cast<int>(d.width), static_cast<int>(d.height), d.format,
              std::vector<std::uint16_t>(count)};
    const bool wide = maxSample(d.format) == 65535;
    for (std::size_t i = 0; i < count; ++i) {
        out.samples[i] =
            wide ? static_cast<std::uint16_t>(d.rows[2 * i] << 8 | d.rows[2 * i + 1]) : d.rows[i];
    }
    if (n == 4) {
        const std::uint32_t max = maxSample(d.format);
        for (std::size_t i = 0; i < count; i += 4) {
            const std::uint32_t a = out.samples[i + 3];
            for (std::size_t c = 0; c < 3; ++c)
                out.samples[i + c] = static_cast<std::uint16_t>(out.samples[i + c] * a / max);
        }
    }
    return out;
}

}  // namespace image
