#pragma once

#include <cstddef>
#include <expected>
#include <optional>
#include <string>

#include "image/image.h"
#include "platform/error.h"
#include "platform/file.h"
#include "platform/file_stamp.h"

namespace image {

// The overlay is always scaled to this size, whatever its own size and aspect ratio.
inline constexpr int kOverlaySize = 150;

// A badge is small; a larger file is taken for something that is no badge.
inline constexpr std::size_t kMaxOverlayFileBytes = 64 * 1024 * 1024;

// Reads the PNG file at `path` and scales it to kOverlaySize × kOverlaySize with the Lanczos-3
// filter. The error is the failure to open the file; nullopt means the file is no PNG that the
// decoder accepts (or could not be read once open).
std::expected<std::optional<Image>, platform::Error> readOverlay(const std::string& path);

// The same from the file open as `file`, whose stamp the caller has taken (null: none could be).
std::optional<Image> readOverlay(const platform::File& file, const platform::FileStamp* stamp);

}  // namespace image
