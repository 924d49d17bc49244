// The PNG reader and the resampler, as the overlay file goes through them: the fuzzed bytes
// are the file "badge.png" would be; a decoded picture is scaled and pasted onto a canvas.
#include <cstddef>
#include <cstdint>

#include "image/image.h"
#include "image/overlay.h"
#include "image/png_read.h"
#include "tests/fuzz/memory_file.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // The decoder alone first: its result must keep the promises of Image.
    if (auto decoded = image::decodePng({data, size})) {
        const auto pixels = std::uint64_t(decoded->width) * std::uint64_t(decoded->height);
        if (pixels > image::kMaxDecodePixels) fuzzsupport::fail("picture beyond the cap");
        if (decoded->samples.size() != pixels * std::uint64_t(image::channels(decoded->format)))
            fuzzsupport::fail("sample count does not match the size");
        for (std::uint16_t sample : decoded->samples) {
            if (sample > image::maxSample(decoded->format)) fuzzsupport::fail("sample too large");
        }
    }
    const platform::File file = fuzzsupport::memoryFile({data, size});
    auto overlay = image::readOverlay(fuzzsupport::pathOf(file));
    if (!overlay) fuzzsupport::fail("a memory file could not be opened");
    if (!*overlay) return 0;
    const image::Image& img = **overlay;
    if (img.width != image::kOverlaySize || img.height != image::kOverlaySize)
        fuzzsupport::fail("overlay not scaled to its size");
    image::Canvas canvas = image::makeCanvas(300, 300);
    image::pasteSource(canvas, image::Rect{100, 100, 100 + img.width, 100 + img.height}, img,
                       image::Point{0, 0});
    return 0;
}
