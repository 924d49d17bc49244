#pragma once

#include <cstddef>
#include <cstdint>
#include <expected>
#include <span>
#include <string>
#include <vector>

#include "platform/byte_buffer.h"

namespace image {

// Appends bits to a byte buffer, least significant first, as deflate packs them. The buffer
// holds its bytes only after finish().
class BitWriter {
  public:
    // Appends to what `out` holds.
    explicit BitWriter(platform::ByteBuffer& out);

    // The low `count` bits of `value`, count at most 32.
    void put(std::uint32_t value, unsigned count);
    // Bits [first, last) of `bytes`, bit 0 being the least significant of the first byte.
    void putBits(std::span<const std::uint8_t> bytes, std::size_t first, std::size_t last);
    // Zero bits up to the next byte boundary.
    void alignToByte();
    // Bits written so far, those already in the buffer included.
    std::size_t bitCount() const { return size_ * 8 + count_; }
    // Aligns to a byte and sets the buffer's size to what was written.
    void finish();

  private:
    void flush();
    void grow();

    platform::ByteBuffer& out_;
    std::size_t size_;  // bytes written into out_, beyond its own size until finish()
    std::uint64_t bits_ = 0;
    unsigned count_ = 0;  // bits in bits_, fewer than 8 after a flush
};

// One block of a raw deflate stream; positions in bits from the start of the stream.
struct DeflateBlock {
    std::uint8_t type = 0;  // 0 stored, 1 fixed Huffman codes, 2 dynamic Huffman codes
    bool final = false;
    std::size_t headerBit = 0;  // its three header bits
    std::size_t endBit = 0;     // just past its end-of-block code, or a stored block's bytes
};

struct DeflateWalk {
    std::size_t endBit = 0;       // just past the final block
    std::size_t outputBytes = 0;  // what the stream inflates to
};

// Walks a raw deflate stream up to the end of its final block, listing its blocks in `blocks`,
// without producing its output. Every code and distance is checked as an inflater checks it:
// a stream that zlib would reject, or that ends early, gives an error and nothing is read past
// its end.
std::expected<DeflateWalk, std::string> walkDeflate(std::span<const std::uint8_t> stream,
                                                    std::vector<DeflateBlock>& blocks);

// Appends the blocks of the raw deflate stream `stream` to `out`, the final block's flag kept only
// when `final`, so that what it inflates to follows what came before. Huffman blocks are copied
// bit for bit; stored ones are written anew, aligned to a byte where they land. `blocks` is
// scratch space. Gives the number of bytes the stream inflates to.
std::expected<std::size_t, std::string> appendDeflate(BitWriter& out,
                                                      std::span<const std::uint8_t> stream,
                                                      bool final, std::vector<DeflateBlock>& blocks);

// Writes `rows` rows of `stride` bytes each as one block of dynamic Huffman codes, every row
// the byte `first` followed by zeros: the row of a PNG image filtered by Up whose pixels equal
// those above. The block needs no bytes before it. `stride` is at least 1.
void writeRepeatedRows(BitWriter& out, std::uint8_t first, std::size_t stride, std::size_t rows,
                       bool final);

}  // namespace image
