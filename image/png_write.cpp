#include "image/png_write.h"

#include <zlib.h>

#include <array>
#include <cstdlib>

namespace image {

std::expected<std::vector<std::uint8_t>, std::string> zlibDeflate(
    std::span<const std::uint8_t> data, int level) {
    uLongf length = compressBound(static_cast<uLong>(data.size()));
    std::vector<std::uint8_t> out(length);
    const int result =
        compress2(out.data(), &length, data.data(), static_cast<uLong>(data.size()), level);
    if (result != Z_OK)
        return std::unexpected("zlib: compression failed (" + std::to_string(result) + ")");
    out.resize(length);
    return out;
}

namespace {

int paeth(int left, int up, int upLeft) {
    const int p = left + up - upLeft;
    const int pa = std::abs(p - left), pb = std::abs(p - up), pc = std::abs(p - upLeft);
    if (pa <= pb && pa <= pc) return left;
    if (pb <= pc) return up;
    return upLeft;
}

// The predictor that `filter` subtracts from byte `i`.
inline int predict(Filter filter, std::span<const std::uint8_t> row,
                   std::span<const std::uint8_t> previous, std::size_t i, std::size_t bpp) {
    const int left = i >= bpp ? row[i - bpp] : 0;
    const int up = previous[i];
    switch (filter) {
        case Filter::None:
            return 0;
        case Filter::Sub:
            return left;
        case Filter::Up:
            return up;
        case Filter::Average:
            return (left + up) / 2;
        case Filter::Paeth:
            return paeth(left, up, i >= bpp ? previous[i - bpp] : 0);
    }
    return 0;
}

inline std::uint8_t filtered(Filter filter, std::span<const std::uint8_t> row,
                             std::span<const std::uint8_t> previous, std::size_t i,
                             std::size_t bpp) {
    return static_cast<std::uint8_t>(row[i] - predict(filter, row, previous, i, bpp));
}

void appendBigEndian(std::vector<std::uint8_t>& out, std::uint32_t value) {
    for (int shift = 24; shift >= 0; shift -= 8)
        out.push_back(static_cast<std::uint8_t>(value >> shift));
}

bool writeChunk(const ByteSink& sink, const char (&type)[5], std::span<const std::uint8_t> data) {
    std::vector<std::uint8_t> head;
    appendBigEndian(head, static_cast<std::uint32_t>(data.size()));
    head.insert(head.end(), type, type + 4);
    uLong crc = crc32(0, head.data() + 4, 4);
    // zlib takes a null buffer as a request for the initial value, so skip empty data.
    if (!data.empty()) crc = crc32(crc, data.data(), static_cast<uInt>(data.size()));
    std::vector<std::uint8_t> tail;
    appendBigEndian(tail, static_cast<std::uint32_t>(crc));
    return sink(head) && (data.empty() || sink(data)) && sink(tail);
}

}  // namespace

Filter chooseFilter(std::span<const std::uint8_t> row, std::span<const std::uint8_t> previous,
                    int bpp) {
    const auto step = static_cast<std::size_t>(bpp);
    Filter best = Filter::Up;
    long bestSum = -1;
    for (Filter filter : {Filter::Up, Filter::Paeth, Filter::None, Filter::Sub, Filter::Average}) {
        long sum = 0;
        for (std::size_t i = 0; i < row.size(); ++i)
            sum += std::abs(static_cast<std::int8_t>(filtered(filter, row, previous, i, step)));
        if (bestSum < 0 || sum < bestSum) best = filter, bestSum = sum;
    }
    return best;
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
    std::vector<std::uint8_t> out;
    out.reserve((rowLength + 1) * static_cast<std::size_t>(canvas.height));
    // Two raw rows, swapped as the rows go by: nothing is allocated per row.
    std::vector<std::uint8_t> current(rowLength), previous(rowLength, 0);
    for (int y = 0; y < canvas.height; ++y) {
        const std::uint8_t* p = &canvas.pixels[static_cast<std::size_t>(y) * width * 4];
        for (std::size_t x = 0; x < width; ++x, p += 4) {
            std::uint8_t* q = &current[x * bpp];
            const unsigned a = p[3];
            if (opaque) {
                q[0] = p[0], q[1] = p[1], q[2] = p[2];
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
        out.push_back(static_cast<std::uint8_t>(filter));
        for (std::size_t i = 0; i < rowLength; ++i)
            out.push_back(filtered(filter, current, previous, i, bpp));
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

    std::vector<std::uint8_t> header;
    appendBigEndian(header, static_cast<std::uint32_t>(canvas.width));
    appendBigEndian(header, static_cast<std::uint32_t>(canvas.height));
    header.push_back(8);                         // bit depth
    header.push_back(isOpaque(canvas) ? 2 : 6);  // RGB or RGBA
    header.push_back(0);                         // deflate
    header.push_back(0);                         // adaptive filtering
    header.push_back(0);                         // no interlace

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
