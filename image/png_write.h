#pragma once

#include <cstdint>
#include <expected>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "image/deflate_blocks.h"
#include "image/image.h"
#include "image/png_filter.h"
#include "platform/byte_buffer.h"

struct libdeflate_compressor;

namespace image {

// What a thread keeps from one picture to the next: libdeflate's compressor with its tables,
// and the buffers of the filtered rows and of the stream. A preview needs some megabytes of
// them, which would otherwise come fresh from the system, page by page, for every picture.
// Each thread that writes pictures has its own.
class PngWorkspace {
  public:
    PngWorkspace();
    ~PngWorkspace();
    PngWorkspace(const PngWorkspace&) = delete;
    PngWorkspace& operator=(const PngWorkspace&) = delete;

    // `data` as one zlib stream at `level`, in this workspace until its next use.
    std::expected<std::span<const std::uint8_t>, std::string> deflate(
        std::span<const std::uint8_t> data, int level);

    // The same stream for filtered rows of `stride` bytes. Runs of at least minBlankRun(stride)
    // rows that only repeat the row above (filter byte Up, then zeros) are written as blocks of
    // their own, and the rows between them each compressed on their own: libdeflate's match
    // finder would spend half of its time on those runs of zeros. Without such runs, deflate()'s
    // stream.
    std::expected<std::span<const std::uint8_t>, std::string> deflateRows(
        std::span<const std::uint8_t> data, std::size_t stride, int level);

    // How many runs of blank rows the last deflateRows() wrote as blocks of their own.
    std::size_t blankRunsWritten() const { return blankRunsWritten_; }

    // The filtered rows of the picture being written. Grown without being cleared.
    platform::ByteBuffer filtered;

  private:
    bool useLevel(int level);

    // A part of the rows: blank rows, or rows compressed by libdeflate.
    struct Segment {
        std::size_t firstRow = 0, rows = 0;
        bool blank = false;
    };
    int level_ = -1;
    libdeflate_compressor* compressor_ = nullptr;
    // Of the stream's buffer only the part written is ever touched: some hundred kilobytes of
    // a bound of megabytes. Plain heap memory in small pages, so that the rest costs nothing.
    std::unique_ptr<std::uint8_t[]> stream_;
    std::size_t streamCapacity_ = 0;
    // deflateRows()'s stream, its parts and the blocks of the part last compressed.
    platform::ByteBuffer spliced_;
    std::vector<Segment> segments_;
    std::vector<DeflateBlock> blocks_;
    std::size_t blankRunsWritten_ = 0;
};

// The fewest blank rows of `stride` bytes that deflateRows() writes apart: as many as fill
// deflate's window of 32 KB. Across a shorter run the rows after it would lose their matches
// with the rows before it; across a longer one they have none to lose.
std::size_t minBlankRun(std::size_t stride);

// Turns bytes into one zlib stream at a compression level (0 to 9). The PNG writer takes it
// as a parameter so that another compressor can stand in for libdeflate.
using Deflate = std::expected<std::vector<std::uint8_t>, std::string> (*)(
    std::span<const std::uint8_t> data, int level);

// libdeflate's zlib stream: at level 6 it writes the same header as zlib (78 9C) in about half
// of zlib's time, for a stream of about the same length. With a compressor of its own.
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
// most 32768 bytes, IEND; nothing else. The workspace's libdeflate compresses, unless another
// `deflate` is given.
std::expected<void, std::string> writePng(const Canvas& canvas, const ByteSink& sink,
                                          PngWorkspace& workspace, Deflate deflate = nullptr);

// The same with a workspace of its own.
std::expected<void, std::string> writePng(const Canvas& canvas, const ByteSink& sink,
                                          Deflate deflate = nullptr);

// A picture of 8-bit grey values (0 black, 255 white), row after row, `width` bytes a row.
struct GreyPicture {
    int width = 0, height = 0;
    std::span<const std::uint8_t> pixels;
};

// Writes it as a PNG file of colour type 0 (grey, bit depth 8): a third of an RGB picture's
// bytes to filter and compress, for pictures without colour. Otherwise as writePng, at
// compression `level` (0 to 9). Fails when the pixels are not width × height bytes.
std::expected<void, std::string> writeGreyPng(const GreyPicture& picture, const ByteSink& sink,
                                              PngWorkspace& workspace, int level);

inline constexpr std::size_t kMaxIdatLength = 32768;

}  // namespace image
