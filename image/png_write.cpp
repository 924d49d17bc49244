#include "image/png_write.h"

#include <libdeflate.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <memory>
#include <utility>

namespace image {

std::expected<std::vector<std::uint8_t>, std::string> libdeflateDeflate(
    std::span<const std::uint8_t> data, int level) {
    const std::unique_ptr<libdeflate_compressor, decltype(&libdeflate_free_compressor)>
        compressor(libdeflate_alloc_compressor(level), libdeflate_free_compressor);
    if (!compressor)
        return std::unexpected("libdeflate: no compressor for level " + std::to_string(level));
    // The bound is about the size of the input, of which a preview needs a twentieth: left
    // uninitialised, the untouched rest costs nothing.
    const std::size_t bound = libdeflate_zlib_compress_bound(compressor.get(), data.size());
    const auto buffer = std::make_unique_for_overwrite<std::uint8_t[]>(bound);
    const std::size_t length =
        libdeflate_zlib_compress(compressor.get(), data.data(), data.size(), buffer.get(), bound);
    if (length == 0) return std::unexpected(std::string("libdeflate: compression failed"));
    return std::vector<std::uint8_t>(buffer.get(), buffer.get() + length);
}

namespace {

int paeth(int left, int up, int upLeft) {
    const int p = left + up - upLeft;
    const int pa = std::abs(p - left), pb = std::abs(p - up), pc = std::abs(p - upLeft);
    if (pa <= pb && pa <= pc) return left;
    if (pb <= pc) return up;
    return upLeft;
}

// Byte `raw` less what filter F predicts for it from its neighbours: the byte one pixel to the
// left, the byte above, and the byte above that left one (0 outside the picture).
template <Filter F>
inline std::uint8_t filterByte(int raw, int left, int up, int upLeft) {
    int predicted = 0;
    if constexpr (F == Filter::Sub) predicted = left;
    if constexpr (F == Filter::Up) predicted = up;
    if constexpr (F == Filter::Average) predicted = (left + up) / 2;
    if constexpr (F == Filter::Paeth) predicted = paeth(left, up, upLeft);
    return static_cast<std::uint8_t>(raw - predicted);
}

// Hands `emit` each byte of `row` filtered with F. One loop per filter, with the first pixel
// apart, keeps every test out of the inner loop.
template <Filter F, typename Emit>
inline void filterRow(std::span<const std::uint8_t> row, std::span<const std::uint8_t> previous,
                      std::size_t bpp, Emit&& emit) {
    const std::size_t length = row.size(), head = std::min(bpp, length);
    for (std::size_t i = 0; i < head; ++i)
        emit(i, filterByte<F>(row[i], 0, previous[i], 0));
    for (std::size_t i = head; i < length; ++i)
        emit(i, filterByte<F>(row[i], row[i - bpp], previous[i], previous[i - bpp]));
}

template <Filter F>
long signedSum(std::span<const std::uint8_t> row, std::span<const std::uint8_t> previous,
               std::size_t bpp) {
    long sum = 0;
    filterRow<F>(row, previous, bpp, [&sum](std::size_t, std::uint8_t b) {
        sum += std::abs(static_cast<std::int8_t>(b));
    });
    return sum;
}

// Writes `row` filtered with `filter` to `out`, which has room for the row.
void applyFilter(Filter filter, std::span<const std::uint8_t> row,
                 std::span<const std::uint8_t> previous, std::size_t bpp, std::uint8_t* out) {
    const auto put = [out](std::size_t i, std::uint8_t b) { out[i] = b; };
    switch (filter) {
        case Filter::None:
            return filterRow<Filter::None>(row, previous, bpp, put);
        case Filter::Sub:
            return filterRow<Filter::Sub>(row, previous, bpp, put);
        case Filter::Up:
            return filterRow<Filter::Up>(row, previous, bpp, put);
        case Filter::Average:
            return filterRow<Filter::Average>(row, previous, bpp, put);
        case Filter::Paeth:
            return filterRow<Filter::Paeth>(row, previous, bpp, put);
    }
}

std::array<std::uint8_t, 4> bigEndian(std::uint32_t value) {
    return {static_cast<std::uint8_t>(value >> 24), static_cast<std::uint8_t>(value >> 16),
            static_cast<std::uint8_t>(value >> 8), static_cast<std::uint8_t>(value)};
}

bool writeChunk(const ByteSink& sink, const char (&type)[5], std::span<const std::uint8_t> data) {
    const auto length = bigEndian(static_cast<std::uint32_t>(data.size()));
    std::array<std::uint8_t, 8> head{};
    std::copy(length.begin(), length.end(), head.begin());
    std::copy(type, type + 4, head.begin() + 4);
    std::uint32_t crc = libdeflate_crc32(0, head.data() + 4, 4);
    // A null buffer asks for the initial value, so empty data is skipped.
    if (!data.empty()) crc = libdeflate_crc32(crc, data.data(), data.size());
    return sink(head) && (data.empty() || sink(data)) && sink(bigEndian(crc));
}

}  // namespace

Filter chooseFilter(std::span<const std::uint8_t> row, std::span<const std::uint8_t> previous,
                    int bpp) {
    const auto step = static_cast<std::size_t>(bpp);
    const std::pair<Filter, long> tried[] = {
        {Filter::Up, signedSum<Filter::Up>(row, previous, step)},
        {Filter::Paeth, signedSum<Filter::Paeth>(row, previous, step)},
        {Filter::None, signedSum<Filter::None>(row, previous, step)},
        {Filter::Sub, signedSum<Filter::Sub>(row, previous, step)},
        {Filter::Average, signedSum<Filter::Average>(row, previous, step)},
    };
    std::pair<Filter, long> best = tried[0];
    for (const auto& t : tried)
        if (t.second < best.second) best = t;  // strictly less: a tie keeps the earlier
    return best.first;
}

bool isOpaque(const Canvas& canvas) {
    for (std::size_t i = 3; i < canvas.pixels.size(); i += 4)
        if (canvas.pixels[i] != 255) return false;
    return true;
}

std::vector<std::uint8_t> filteredImageData(const Canvas& canvas) {
    const bool opaque = isOpaque(canvas);
    const std::size_t bpp = opaque ? 3 : 4;
    const auto width = static_cast<std::size_t>(canvas.width);
    const std::size_t rowLength = width * bpp;
    std::vector<std::uint8_t> out((rowLength + 1) * static_cast<std::size_t>(canvas.height));
    std::uint8_t* next = out.data();
    // Two raw rows, swapped as the rows go by: nothing is allocated per row.
    std::vector<std::uint8_t> current(rowLength), previous(rowLength, 0);
    for (int y = 0; y < canvas.height; ++y) {
        const std::uint8_t* p = &canvas.pixels[static_cast<std::size_t>(y) * width * 4];
        for (std::size_t x = 0; x < width; ++x, p += 4) {
            std::uint8_t* q = &current[x * bpp];
            const unsigned a = p[3];
            if (opaque) {
                q[0] = p[0], q[1] = p[1], q[2] = p[2];
            } else if (a == 255) {
                // Most of a picture with some transparency is opaque: nothing to divide.
                q[0] = p[0], q[1] = p[1], q[2] = p[2], q[3] = 255;
            } else if (a == 0) {
                q[0] = q[1] = q[2] = q[3] = 0;
            } else {
                // Back from premultiplied colour, rounded to the nearest value.
                for (int c = 0; c < 3; ++c) {
                    const unsigned v = (p[c] * 255u + a / 2) / a;
                    q[c] = static_cast<std::uint8_t>(v > 255 ? 255 : v);
                }
                q[3] = static_cast<std::uint8_t>(a);
            }
        }
        const Filter filter = chooseFilter(current, previous, static_cast<int>(bpp));
        *next++ = static_cast<std::uint8_t>(filter);
        applyFilter(filter, current, previous, bpp, next);
        next += rowLength;
        current.swap(previous);
    }
    return out;
}

std::expected<void, std::string> writePng(const Canvas& canvas, const ByteSink& sink,
                                          Deflate deflate) {
    static constexpr std::array<std::uint8_t, 8> kSignature = {0x89, 'P',  'N',  'G',
                                                               '\r', '\n', 0x1a, '\n'};
    auto compressed = deflate(filteredImageData(canvas), 6);
    if (!compressed) return std::unexpected(compressed.error());

    // Width, height, bit depth 8, RGB or RGBA, deflate, adaptive filtering, no interlace.
    std::array<std::uint8_t, 13> header{};
    const auto width = bigEndian(static_cast<std::uint32_t>(canvas.width));
    const auto height = bigEndian(static_cast<std::uint32_t>(canvas.height));
    std::copy(width.begin(), width.end(), header.begin());
    std::copy(height.begin(), height.end(), header.begin() + 4);
    header[8] = 8;
    header[9] = isOpaque(canvas) ? 2 : 6;

    const auto failed = [] { return std::unexpected(std::string("png: writing failed")); };
    if (!sink(kSignature) || !writeChunk(sink, "IHDR", header)) return failed();
    std::span<const std::uint8_t> data = *compressed;
    while (!data.empty()) {
        const std::size_t length = std::min(data.size(), kMaxIdatLength);
        if (!writeChunk(sink, "IDAT", data.first(length))) return failed();
        data = data.subspan(length);
    }
    if (!writeChunk(sink, "IEND", {})) return failed();
    return {};
}

}  // namespace image
