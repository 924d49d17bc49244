#include "image/overlay.h"

#include <algorithm>
#include <cstdint>
#include <utility>
#include <vector>

#include "image/png_read.h"
#include "image/resample.h"
#include "platform/file.h"
#include "platform/file_stamp.h"

namespace image {

namespace {

// The last overlay this thread made, and the stamp of the file it came from. Decoding and
// scaling a badge costs far more than looking at its file's stamp, and the same badge is
// usually shown on every preview of a batch.
struct KeptOverlay {
    platform::FileStamp stamp;
    Image image;
};
thread_local std::optional<KeptOverlay> kept;

// The whole open file, unless it cannot be read or holds more than `limit` bytes.
std::optional<std::vector<std::uint8_t>> readAll(const platform::File& file,
                                                 std::size_t limit) {
    std::size_t expected = 0;
    if (auto size = platform::fileSize(file))
        expected = static_cast<std::size_t>(std::min<std::uint64_t>(*size, limit));
    // One byte more than expected tells whether the file grew meanwhile.
    std::vector<std::uint8_t> bytes(expected + 1);
    for (std::size_t done = 0;;) {
        auto got = platform::readAt(file, done, std::span(bytes).subspan(done));
        if (!got) return std::nullopt;
        done += *got;
        if (done > limit) return std::nullopt;
        if (done < bytes.size()) {
            bytes.resize(done);
            return bytes;
        }
        bytes.resize(std::min(bytes.size() * 2, limit + 1));
    }
}

}  // namespace

std::expected<std::optional<Image>, platform::Error> readOverlay(const std::string& path) {
    // Opened at every call, so that a file that is gone or closed to us is reported each time.
    auto file = platform::openForReading(path);
    if (!file) return std::unexpected(file.error());
    auto stamp = platform::fileStamp(*file);
    if (stamp && kept && kept->stamp == *stamp) return std::optional<Image>(kept->image);

    auto bytes = readAll(*file, kMaxOverlayFileBytes);
    if (!bytes) return std::optional<Image>();
    auto decoded = decodePng(*bytes);
    if (!decoded) return std::optional<Image>();
    // The row pass makes an intermediate image of kOverlaySize × the source height; a tall,
    // thin picture that decodes small must not make that one huge.
    if (std::uint64_t{kOverlaySize} * static_cast<std::uint64_t>(decoded->height) >
        kMaxDecodePixels) {
        return std::optional<Image>();
    }
    Image scaled = resampleLanczos3(*decoded, kOverlaySize, kOverlaySize);
    if (stamp) kept = KeptOverlay{*stamp, scaled};
    return std::optional<Image>(std::move(scaled));
}

}  // namespace image
