#include "image/overlay.h"

#include <algorithm>
#include <cstdint>
#include <mutex>
#include <optional>
#include <utility>

#include "image/png_read.h"
#include "image/resample.h"
#include "platform/file.h"
#include "platform/file_stamp.h"
#include "platform/read_file.h"

namespace image {

namespace {

// The last overlay made, and the stamp of the file it came from. Decoding and scaling a badge
// costs far more than looking at its file's stamp, and the same badge is usually shown on every
// preview of a batch.
struct KeptOverlay {
    platform::FileStamp stamp;
    Image image;
};
std::mutex keptLock;
std::optional<KeptOverlay> kept;

std::optional<Image> keptFor(const platform::FileStamp& stamp) {
    std::lock_guard lock(keptLock);
    if (kept && kept->stamp == stamp) return kept->image;
    return std::nullopt;
}

}  // namespace

std::expected<std::optional<Image>, platform::Error> readOverlay(const std::string& path) {
    // Opened at every call, so that a file that is gone or closed to us is reported each time.
    auto file = platform::openForReading(path);
    if (!file) return std::unexpected(file.error());
    const auto stamp = platform::fileStamp(*file);
    return readOverlay(*file, stamp ? &*stamp : nullptr);
}

std::optional<Image> readOverlay(const platform::File& file, const platform::FileStamp* stamp) {
    if (stamp) {
        if (auto image = keptFor(*stamp)) return image;
    }

    platform::ByteBuffer bytes;
    // Its size is in the stamp: read in one go without asking for it again.
    const bool read = stamp ? platform::readWholeFile(
                                  file, kMaxOverlayFileBytes,
                                  static_cast<std::size_t>(std::min<std::uint64_t>(
                                      stamp->size, kMaxOverlayFileBytes)),
                                  bytes)
                                  .has_value()
                            : platform::readWholeFile(file, kMaxOverlayFileBytes, bytes).has_value();
    if (!read) return std::optional<Image>();
    auto decoded = decodePng(bytes);
    if (!decoded) return std::optional<Image>();
    // The row pass makes an intermediate image of kOverlaySize × the source height; a tall,
    // thin picture that decodes small must not make that one huge.
    if (std::uint64_t{kOverlaySize} * static_cast<std::uint64_t>(decoded->height) >
        kMaxDecodePixels) {
        return std::optional<Image>();
    }
    Image scaled = resampleLanczos3(*decoded, kOverlaySize, kOverlaySize);
    if (stamp) {
        std::lock_guard lock(keptLock);
        kept = KeptOverlay{*stamp, scaled};
    }
    return std::optional<Image>(std::move(scaled));
}

}  // namespace image
