#include "image/overlay.h"

#include <cstdint>

#include "image/png_read.h"
#include "image/resample.h"
#include "platform/read_file.h"

namespace image {

std::expected<std::optional<Image>, platform::Error> readOverlay(const std::string& path) {
    auto bytes = platform::readWholeFile(path, kMaxOverlayFileBytes);
    if (!bytes) {
        if (bytes.error().step == platform::ReadStep::Open)
            return std::unexpected(bytes.error().error);
        return std::optional<Image>();
    }
    auto decoded = decodePng(*bytes);
    if (!decoded) return std::optional<Image>();
    // The row pass makes an intermediate image of kOverlaySize × the source height; a tall,
    // thin picture that decodes small must not make that one huge.
    if (std::uint64_t{kOverlaySize} * static_cast<std::uint64_t>(decoded->height) >
        kMaxDecodePixels) {
        return std::optional<Image>();
    }
    return std::optional<Image>(resampleLanczos3(*decoded, kOverlaySize, kOverlaySize));
}

}  // namespace image
