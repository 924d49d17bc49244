#pragma once

#include <cstdint>
#include <expected>
#include <span>
#include <string>

#include "image/image.h"

namespace image {

// Larger pictures are refused before any pixel memory is taken: a header alone must not be
// able to claim gigabytes.
inline constexpr std::uint64_t kMaxDecodePixels = 16 * 1024 * 1024;

// Decodes a whole PNG file: every colour type and bit depth, interlaced or not, palette and
// transparency chunks; every chunk checksum is verified. Grey of up to 8 bits without
// transparency gives Grey8, 16-bit grey without it Grey16; other pictures of up to 8 bits a
// channel give Rgba8; other 16-bit pictures and every palette picture give Rgba16, colour
// premultiplied by alpha. The error text says why there is no image.
std::expected<Image, std::string> decodePng(std::span<const std::uint8_t> bytes);

}  // namespace image
