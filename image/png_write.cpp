/*
 * Turns a picture into a PNG file handed piece by piece to a sink. Each row is converted to plain
 * RGB, RGBA or grey bytes, filtered by filterRow against the unfiltered row above, and laid in the
 * workspace's `filtered` buffer behind its filter byte. PngWorkspace then compresses that buffer,
 * writing long runs of repeated rows directly and leaving the rest to libdeflate, and writeChunks
 * wraps the result. Workspace buffers are reused between pictures, so a compressed span must be
 * written out before the workspace compresses again.
 */
#include "image/png_write.h"

#include <libdeflate.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <memory>
#include <utility>

#include "platform/byte_buffer.h"

namespace image {

PngWorkspace::PngWorkspace() = default;

PngWorkspace::~PngWorkspace() {
    if (compressor_) libdeflate_free_compressor(compressor_);
}

// A compressor is bound to its level, so it is kept while the level stays the same and replaced
// when it changes. After a failed allocation the pointer is null, and the next call tries again
// even for the same level.
bool PngWorkspace::useLevel(int level) {
    if (level_ != level || !compressor_) {
        if (compressor_) libdeflate_free_compressor(compressor_);
        compressor_ = libdeflate_alloc_compressor(level);
        level_ = level;
    }
    return compressor_ != nullptr;
}

// The span returned points into stream_: the next deflate or deflateRows on this workspace may
// overwrite or free it.
std::expected<std::span<const std::uint8_t>, std::string> PngWorkspace::deflate(
    std::span<const std::uint8_t> data, int level) {
    if (!useLevel(level))
        return std::unexpected("libdeflate: no compressor for level " + std::to_string(level));
    const std::size_t bound = libdeflate_zlib_compress_bound(compressor_, data.size());
    if (streamCapacity_ < bound) {
        stream_.reset();
        stream_ = std::make_unique_for_overwrite<std::uint8_t[]>(bound);
        streamCapacity_ = bound;
    }
    const std::size_t length =
        libdeflate_zlib_compress(compressor_, data.data(), data.size(), stream_.get(), bound);
    // libdeflate returns 0 when the output does not fit; a zlib stream is never empty, so 0 cannot
    // be a real length.
    if (length == 0) return std::unexpected(std::string("libdeflate: compression failed"));
    return std::span<const std::uint8_t>(stream_.get(), length);
}

namespace {

// filterRow tries Up first and keeps it on a tie, so a row equal to the one above it comes out as
// this byte followed by zeros.
constexpr std::uint8_t kBlankFilter = static_cast<std::uint8_t>(Filter::Up);
constexpr std::uint64_t kAdlerModulus = 65521;

bool allZero(std::span<const std::uint8_t> bytes) {
    std::size_t i = 0;
    // Eight words at a time, for one test of them.
    for (; i + 64 <= bytes.size(); i += 64) {
        std::uint64_t any = 0;
        for (std::size_t k = 0; k < 64; k += 8) {
            // memcpy reads the word wherever it lies, without requiring the bytes to be aligned.
            std::uint64_t word;
            std::memcpy(&word, bytes.data() + i + k, sizeof word);
            any |= word;
        }
        if (any != 0) return false;
    }
    for (; i < bytes.size(); ++i)
        if (bytes[i] != 0) return false;
    return true;
}

// A row filtered by Up to nothing but zeros: the same pixels as the row above.
bool isBlankRow(std::span<const std::uint8_t> row) {
    // The row must hold at least its filter byte; deflateRows ensures that by turning away a
    // stride of 0.
    return row[0] == kBlankFilter && allZero(row.subspan(1));
}

// Adler-32 after `rows` blank rows of `stride` bytes: each adds its filter byte to the sum of
// bytes, and that sum, once for each of its bytes, to the sum of sums.
std::uint32_t adlerOfBlankRows(std::uint32_t adler, std::size_t stride, std::size_t rows) {
    std::uint64_t a = adler & 0xffff, b = adler >> 16;
    // The sums count only modulo 65521, so the stride may be reduced first; both factors of length
    // * a then stay below 65521 and the product fits easily. Example: from adler 1 with stride 4,
    // one row 2 0 0 0 makes a = 3 and b = 4 * 3 = 12, the same as adding the four bytes singly.
    const std::uint64_t length = stride % kAdlerModulus;
    for (std::size_t row = 0; row < rows; ++row) {
        a = (a + kBlankFilter) % kAdlerModulus;
        b = (b + length * a) % kAdlerModulus;
    }
    return static_cast<std::uint32_t>(b << 16 | a);
}

}  // namespace

// The fewest rows that fill deflate's 32768-byte window, rounded up: a stride of 4000 gives 36767
// / 4000 = 9. Past a run this long, no match could reach back to the content before it, so
// compressing the two sides separately loses no such match.
std::size_t minBlankRun(std::size_t stride) {
    constexpr std::size_t kWindow = 32768;
    return stride == 0 ? 1 : (kWindow + stride - 1) / stride;
}

// Cuts the rows into segments of content and long blank runs, compresses each content segment by
// itself, and splices everything into one zlib stream with a single header and checksum. The span
// returned points into spliced_, or into stream_ where the work is passed to deflate, and lasts
// until the workspace compresses again.
std::expected<std::span<const std::uint8_t>, std::string> PngWorkspace::deflateRows(
    std::span<const std::uint8_t> data, std::size_t stride, int level) {
    // Reset before any return, so that the count is 0 when plain deflate does the work.
    blankRunsWritten_ = 0;
    if (stride == 0 || data.size() % stride != 0) return deflate(data, level);
    const std::size_t rows = data.size() / stride;
    const std::size_t minRun = minBlankRun(stride);
    const auto row = [&](std::size_t y) { return data.subspan(y * stride, stride); };
    segments_.clear();
    // contentStart is the first row not yet in a segment. largestContent is in bytes and sizes one
    // output buffer for all content segments.
    std::size_t contentStart = 0, largestContent = 0;
    const auto addContent = [&](std::size_t end) {
        // Nothing lies between the last segment and `end` when the data starts or ends with a
        // blank run; no empty segment is made.
        if (end == contentStart) return;
        segments_.push_back({contentStart, end - contentStart, false});
        largestContent = std::max(largestContent, (end - contentStart) * stride);
    };
    for (std::size_t y = 0; y < rows;) {
        if (!isBlankRow(row(y))) {
            ++y;
            continue;
        }
        std::size_t end = y + 1;
        while (end < rows && isBlankRow(row(end)))
            ++end;
        // A shorter run leaves contentStart alone and so stays inside the surrounding content.
        // Example with minRun 9: rows 5-7 and 10-29 of 31 are blank; the segments are rows 0-9 as
        // content, 10-29 as blank and 30 as content.
        if (end - y >= minRun) {
            addContent(y);
            segments_.push_back({y, end - y, true});
            contentStart = end;
        }
        y = end;
    }
    addContent(rows);
    // Also true for empty data, which has no segments; the loop below therefore has at least one,
    // and exactly one of them is the last.
    if (std::none_of(segments_.begin(), segments_.end(),
                     [](const Segment& segment) { return segment.blank; }))
        return deflate(data, level);

    if (!useLevel(level))
        return std::unexpected("libdeflate: no compressor for level " + std::to_string(level));
    const std::size_t bound = libdeflate_deflate_compress_bound(compressor_, largestContent);
    if (streamCapacity_ < bound) {
        stream_.reset();
        stream_ = std::make_unique_for_overwrite<std::uint8_t[]>(bound);
        streamCapacity_ = bound;
    }
    spliced_.clear();
    BitWriter out(spliced_);
    out.put(0x78, 8);  // zlib's header for deflate with a 32K window at the default level
    out.put(0x9c, 8);
    // Adler-32 starts at 1, not 0.
    std::uint32_t adler = 1;
    for (std::size_t i = 0; i < segments_.size(); ++i) {
        const Segment& segment = segments_[i];
        // Deflate marks its final block, and a decoder stops there, so only the last segment may
        // end the stream.
        const bool last = i + 1 == segments_.size();
        const auto bytes = data.subspan(segment.firstRow * stride, segment.rows * stride);
        if (segment.blank) {
            writeRepeatedRows(out, kBlankFilter, stride, segment.rows, last);
            adler = adlerOfBlankRows(adler, stride, segment.rows);
            ++blankRunsWritten_;
            continue;
        }
        // Raw deflate without zlib's wrapper, since header and checksum are written once for the
        // whole stream. stream_ is reused for the next segment, so its content must be appended
        // first.
        const std::size_t length = libdeflate_deflate_compress(
            compressor_, bytes.data(), bytes.size(), stream_.get(), streamCapacity_);
        if (length == 0) return std::unexpected(std::string("libdeflate: compression failed"));
        auto appended = appendDeflate(out, {stream_.get(), length}, last, blocks_);
        if (!appended) return std::unexpected("libdeflate's output: " + appended.error());
        // The count from appendDeflate must match the segment's uncompressed size; on a mismatch
        // no stream is returned.
        if (*appended != bytes.size())
            return std::unexpected(std::string("libdeflate's output: wrong length"));
        // The checksum covers the uncompressed bytes and runs on across both kinds of segment, so
        // it must be updated in row order.
        adler = libdeflate_adler32(adler, bytes.data(), bytes.size());
    }
    // zlib's checksum starts on a byte boundary after the deflate data, most significant byte
    // first.
    out.alignToByte();
    for (int shift = 24; shift >= 0; shift -= 8)
        out.put(adler >> shift & 0xff, 8);
    out.finish();
    return std::span<const std::uint8_t>(spliced_.data(), spliced_.size());
}

// The workspace ends with this call, so the stream is copied out of it.
std::expected<std::vector<std::uint8_t>, std::string> libdeflateDeflate(
    std::span<const std::uint8_t> data, int level) {
    PngWorkspace workspace;
    auto stream = workspace.deflate(data, level);
    if (!stream) return std::unexpected(stream.error());
    return std::vector<std::uint8_t>(stream->begin(), stream->end());
}

namespace {

std::array<std::uint8_t, 4> bigEndian(std::uint32_t value) {
    return {static_cast<std::uint8_t>(value >> 24), static_cast<std::uint8_t>(value >> 16),
            static_cast<std::uint8_t>(value >> 8), static_cast<std::uint8_t>(value)};
}

// The checksum covers the type and the data but not the length, hence the start at head + 4.
// `type` has room for a terminating null, which is not written. The first sink call that fails
// stops the rest.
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

namespace {

// Pixels checked between two looks at whether all were opaque: a trip count the compiler knows.
constexpr std::size_t kPixelBlock = 64;

// True when every pixel of these (four bytes each) has alpha 255.
bool allOpaque(std::span<const std::uint8_t> pixels) {
    const std::size_t count = pixels.size() / 4;
    std::size_t x = 0;
    for (; count - x >= kPixelBlock; x += kPixelBlock) {
        // The AND stays 255 only if every alpha in the block is 255; a single 254 clears a bit for
        // good.
        std::uint8_t alpha = 255;
        for (std::size_t k = x; k < x + kPixelBlock; ++k)
            alpha &= pixels[4 * k + 3];
        if (alpha != 255) return false;
    }
    for (; x < count; ++x)
        if (pixels[4 * x + 3] != 255) return false;
    return true;
}

// The colour of each pixel, alpha left out. Each pixel's four bytes are copied at once; the
// fourth lands where the next pixel's red goes, and is overwritten by it.
void rgbRow(std::span<const std::uint8_t> pixels, std::span<std::uint8_t> out) {
    const std::size_t width = pixels.size() / 4;
    // With no pixels, width - 1 below would wrap around.
    if (width == 0) return;
    std::size_t x = 0;
    // Strictly less, so that at least one pixel is left for the three-byte copy at the end. At
    // width 5 one turn writes bytes 0 to 12 of 15, and the last pixel then overwrites byte 12.
    for (; x + 4 < width; x += 4) {  // four pixels a turn, to share the loop's own cost
        std::memcpy(&out[3 * x], &pixels[4 * x], 4);
        std::memcpy(&out[3 * x + 3], &pixels[4 * x + 4], 4);
        std::memcpy(&out[3 * x + 6], &pixels[4 * x + 8], 4);
        std::memcpy(&out[3 * x + 9], &pixels[4 * x + 12], 4);
    }
    for (; x + 1 < width; ++x)
        std::memcpy(&out[3 * x], &pixels[4 * x], 4);
    // A four-byte copy here would write one byte past a row of 3 * width bytes.
    std::memcpy(&out[3 * (width - 1)], &pixels[4 * (width - 1)], 3);
}

// Each pixel with its colour divided back by alpha.
void rgbaRow(std::span<const std::uint8_t> pixels, std::span<std::uint8_t> out) {
    // Most rows of a picture with some transparency are opaque: nothing to divide.
    if (allOpaque(pixels)) {
        std::copy(pixels.begin(), pixels.end(), out.begin());
        return;
    }
    for (std::size_t i = 0; i + 4 <= pixels.size(); i += 4) {
        const unsigned a = pixels[i + 3];
        if (a == 255) {
            std::copy_n(&pixels[i], 4, &out[i]);
        } else if (a == 0) {
            // Handled apart because the division below would be by zero; the hidden colour is
            // written as 0.
            std::fill_n(&out[i], 4, 0);
        } else {
            // Back from premultiplied colour, rounded to the nearest value.
            for (std::size_t c = 0; c < 3; ++c) {
                // Example: 64 at alpha 128 gives (16320 + 64) / 128 = 128. A colour above its
                // alpha, such as 130 at 128, would give 259 and is capped at 255.
                const unsigned v = (pixels[i + c] * 255u + a / 2) / a;
                out[i + c] = static_cast<std::uint8_t>(v > 255 ? 255 : v);
            }
            out[i + 3] = static_cast<std::uint8_t>(a);
        }
    }
}

std::size_t filteredLength(const Canvas& canvas, bool opaque) {
    // The extra byte a row is its filter byte. Widening before multiplying keeps large pictures
    // from overflowing int.
    return (static_cast<std::size_t>(canvas.width) * (opaque ? 3 : 4) + 1) *
           static_cast<std::size_t>(canvas.height);
}

// Fills `out`, filteredLength() bytes long.
void filterImage(const Canvas& canvas, bool opaque, std::span<std::uint8_t> out) {
    const std::size_t bpp = opaque ? 3 : 4;
    const auto width = static_cast<std::size_t>(canvas.width);
    const std::size_t rowLength = width * bpp;
    // Two raw rows, swapped as the rows go by: nothing is allocated per row.
    std::vector<std::uint8_t> current(rowLength), previous(rowLength, 0), spare(rowLength);
    const std::span<const std::uint8_t> pixels = canvas.pixels;
    for (std::size_t y = 0; y < static_cast<std::size_t>(canvas.height); ++y) {
        const auto canvasRow = pixels.subspan(y * width * 4, width * 4);
        if (opaque)
            rgbRow(canvasRow, current);
        else
            rgbaRow(canvasRow, current);
        const auto outRow = out.subspan(y * (rowLength + 1), rowLength + 1);
        outRow[0] = static_cast<std::uint8_t>(
            filterRow(current, previous, static_cast<int>(bpp), outRow.subspan(1), spare));
        // The raw row just filtered becomes the row above for the next turn, and the older buffer
        // is refilled. `previous` starts as zeros because PNG takes the row above the first one as
        // zero.
        current.swap(previous);
    }
}

}  // namespace

bool isOpaque(const Canvas& canvas) {
    return allOpaque(canvas.pixels);
}

std::vector<std::uint8_t> filteredImageData(const Canvas& canvas) {
    // Decided once and passed on, because the length and the filtering must agree on three or four
    // bytes a pixel.
    const bool opaque = isOpaque(canvas);
    std::vector<std::uint8_t> out(filteredLength(canvas, opaque));
    filterImage(canvas, opaque, out);
    return out;
}

namespace {

// The file around the compressed image data: signature, IHDR (bit depth 8, `colourType`,
// deflate, adaptive filtering, no interlace), the data in IDAT chunks, IEND.
std::expected<void, std::string> writeChunks(int pictureWidth, int pictureHeight,
                                             std::uint8_t colourType,
                                             std::span<const std::uint8_t> data,
                                             const ByteSink& sink) {
    static constexpr std::array<std::uint8_t, 8> kSignature = {0x89, 'P',  'N',  'G',
                                                               '\r', '\n', 0x1a, '\n'};
    // Bytes 10 to 12 stay zero: the compression method, filter method and interlace fields.
    std::array<std::uint8_t, 13> header{};
    const auto width = bigEndian(static_cast<std::uint32_t>(pictureWidth));
    const auto height = bigEndian(static_cast<std::uint32_t>(pictureHeight));
    std::copy(width.begin(), width.end(), header.begin());
    std::copy(height.begin(), height.end(), header.begin() + 4);
    header[8] = 8;
    header[9] = colourType;

    const auto failed = [] { return std::unexpected(std::string("png: writing failed")); };
    if (!sink(kSignature) || !writeChunk(sink, "IHDR", header)) return failed();
    // Decoders join the IDAT chunks into one stream, so it may be cut at any byte; the last chunk
    // takes what remains.
    while (!data.empty()) {
        const std::size_t length = std::min(data.size(), kMaxIdatLength);
        if (!writeChunk(sink, "IDAT", data.first(length))) return failed();
        data = data.subspan(length);
    }
    if (!writeChunk(sink, "IEND", {})) return failed();
    return {};
}

}  // namespace

std::expected<void, std::string> writePng(const Canvas& canvas, const ByteSink& sink,
                                          PngWorkspace& workspace, Deflate deflate) {
    const bool opaque = isOpaque(canvas);
    const std::size_t filteredBytes = filteredLength(canvas, opaque);
    // The buffer grows but does not shrink, so it may be longer than this picture needs; just the
    // first filteredBytes are used.
    if (workspace.filtered.size() < filteredBytes) workspace.filtered.resize(filteredBytes);
    const auto filtered = std::span(workspace.filtered).first(filteredBytes);
    filterImage(canvas, opaque, filtered);
    // Declared outside the branch because `data` points into it until the chunks are written.
    std::vector<std::uint8_t> replaced;
    std::span<const std::uint8_t> data;
    if (deflate) {
        auto compressed = deflate(filtered, 6);
        if (!compressed) return std::unexpected(compressed.error());
        replaced = std::move(*compressed);
        data = replaced;
    } else {
        // The stride includes the filter byte, matching filteredLength, so that the data divides
        // into whole rows.
        auto compressed = workspace.deflateRows(
            filtered, static_cast<std::size_t>(canvas.width) * (opaque ? 3 : 4) + 1, 6);
        if (!compressed) return std::unexpected(compressed.error());
        data = *compressed;
    }

    // PNG colour type 2 is RGB and 6 is RGB with alpha; this must match the bytes a pixel chosen
    // above.
    return writeChunks(canvas.width, canvas.height, opaque ? 2 : 6, data, sink);
}

// Builds a compressor and buffers for one picture; a caller with many saves that by passing its
// own workspace.
std::expected<void, std::string> writePng(const Canvas& canvas, const ByteSink& sink,
                                          Deflate deflate) {
    PngWorkspace workspace;
    return writePng(canvas, sink, workspace, deflate);
}

std::expected<void, std::string> writeGreyPng(const GreyPicture& picture, const ByteSink& sink,
                                              PngWorkspace& workspace, int level) {
    const auto width = static_cast<std::size_t>(picture.width);
    const auto height = static_cast<std::size_t>(picture.height);
    // The signs are tested first, since a negative size turns huge when converted to size_t.
    if (picture.width <= 0 || picture.height <= 0 || picture.pixels.size() != width * height)
        return std::unexpected(std::string("png: the grey picture's size does not match its pixels"));
    const std::size_t stride = width + 1;
    if (workspace.filtered.size() < stride * height) workspace.filtered.resize(stride * height);
    const auto filtered = std::span(workspace.filtered).first(stride * height);
    // Stands in for the row above the first one. Later rows take theirs straight from the picture,
    // as grey pixels need no conversion.
    const std::vector<std::uint8_t> blank(width, 0);
    std::vector<std::uint8_t> spare(width);
    for (std::size_t y = 0; y < height; ++y) {
        const auto row = picture.pixels.subspan(y * width, width);
        const auto previous = y == 0 ? std::span<const std::uint8_t>(blank)
                                     : picture.pixels.subspan((y - 1) * width, width);
        const auto out = filtered.subspan(y * stride, stride);
        out[0] = static_cast<std::uint8_t>(filterRow(row, previous, 1, out.subspan(1), spare));
    }
    auto compressed = workspace.deflateRows(filtered, stride, level);
    if (!compressed) return std::unexpected(compressed.error());
    // Colour type 0 is grey, one byte a pixel, in line with the bpp of 1 given to filterRow.
    return writeChunks(picture.width, picture.height, 0, *compressed, sink);
}

}  // namespace image
