#pragma once

#include <cstdint>
#include <expected>
#include <functional>
#include <span>
#include <string>
#include <vector>

#include "image/image.h"
#include "image/png_filter.h"

namespace image {

// Turns bytes into one zlib stream at a compression level (0 to 9). The PNG writer takes it
// as a parameter so that another compressor can stand in for libdeflate.
using Deflate = std::expected<std::vector<std::uint8_t>, std::string> (*)(
    std::span<const std::uint8_t> data, int level);

// libdeflate's zlib stream: at level 6 it writes the same header as zlib (78 9C) in about half
// of zlib's time, for a stream of about the same length.
std::expected<std::vector<std::uint8_t>, std::string> libdeflateDeflate(
    std::span<const std::uint8_t> data, int level);

// Receives the file piece by piece; returning false stops the writing.
using ByteSink = std::function<bool(std::span<const std::uint8_t>)>;

// True when every pixel has alpha 255: the picture is then written without alpha.
bool isOpaque(const Canvas& canvas);

// The image data before compression: each row as RGB (opaque canvas) or as RGBA with colour
// divided back by alpha, behind the byte of its chosen filter.
std::vector<std::uint8_t> filteredImageData(const Canvas& canvas);

// Writes the canvas as a PNG file: signature, IHDR (bit depth 8, colour type 2 when opaque,
// else 6, no interlace), the filtered data as one zlib stream at level 6 in IDAT chunks of at
// most 32768 bytes, IEND; nothing else.
std::expected<void, std::string> writePng(const Canvas& canvas, const ByteSink& sink,
                                          Deflate deflate = libdeflateDeflate);

inline constexpr std::size_t kMaxIdatLength = 32768;

}  // namespace image
