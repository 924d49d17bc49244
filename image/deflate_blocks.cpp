/*
 * Splices DEFLATE streams at bit level without recompressing them, and writes blocks of its own.
 * walkDeflate parses a stream through BitReader and HuffmanDecoder, keeping only bit positions and
 * the output size; appendDeflate uses those positions to copy each block behind a rewritten
 * header. writeRepeatedRows instead builds one dynamic block from computed symbol counts. Both
 * write through a BitWriter, which holds back unfinished bits, so the caller must call finish()
 * after the last block. Bits go least significant first in both directions, which is why Huffman
 * codes are kept reversed.
 */
#include "image/deflate_blocks.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <optional>
#include <utility>

namespace image {

// Writing starts behind the bytes `out` already holds. Until finish(), size_ is the true end of
// the data and out.size() may lag behind it.
BitWriter::BitWriter(platform::ByteBuffer& out) : out_(out), size_(out.size()) {}

// The resize comes first because flush() has stored bytes beyond the buffer's size: they must
// count as contents for reserve to carry them over, and resize itself must leave them as they are.
void BitWriter::grow() {
    out_.resize(size_);
    out_.reserve(std::max<std::size_t>(out_.capacity() * 2, size_ + 4096));
}

// Moves the whole bytes of the pending bits to the buffer and keeps at most 7 bits: of 37 pending,
// 32 go and 5 stay. The surplus bytes stored behind size_ are overwritten by the next flush.
void BitWriter::flush() {
    // All eight bytes are stored at once; only the whole ones count.
    if (out_.capacity() - size_ < 8) grow();
    std::uint8_t bytes[8];
    for (unsigned k = 0; k < 8; ++k)
        bytes[k] = static_cast<std::uint8_t>(bits_ >> (8 * k));
    std::memcpy(out_.data() + size_, bytes, 8);
    const unsigned whole = count_ / 8;
    size_ += whole;
    // A shift by 64 would be undefined, so eight whole bytes clear the word directly.
    bits_ = whole == 8 ? 0 : bits_ >> (8 * whole);
    count_ -= 8 * whole;
}

// Appends the low `count` bits of `value`, at most 32. Fewer than 32 bits are pending on entry,
// and the flush restores that, so at most 63 share the 64-bit word. The mask keeps stray high bits
// of `value` from being or-ed into the next code.
void BitWriter::put(std::uint32_t value, unsigned count) {
    if (count == 0) return;
    const std::uint64_t mask = (std::uint64_t{1} << count) - 1;
    bits_ |= (value & mask) << count_;
    count_ += count;
    if (count_ >= 32) flush();
}

void BitWriter::putBits(std::span<const std::uint8_t> bytes, std::size_t first, std::size_t last) {
    last = std::min(last, bytes.size() * 8);
    // 32 bits a turn from an eight-byte load while eight bytes remain, then bit groups of at
    // most a byte.
    while (first + 32 <= last && first / 8 + 8 <= bytes.size()) {
        std::uint64_t word = 0;
        for (unsigned k = 0; k < 8; ++k)
            word |= std::uint64_t{bytes[first / 8 + k]} << (8 * k);
        put(static_cast<std::uint32_t>(word >> (first % 8)), 32);
        first += 32;
    }
    // The first turn ends at a byte boundary at the latest: bits 13 up to 30 go as groups of 3, 8
    // and 6.
    while (first < last) {
        const unsigned shift = first % 8;
        const auto count = static_cast<unsigned>(std::min<std::size_t>(8 - shift, last - first));
        put(static_cast<std::uint32_t>(bytes[first / 8] >> shift), count);
        first += count;
    }
}

// Rounds the pending count up to whole bytes, 13 to 16 for example. The bits above count_ are
// zero, so the padding is too, and the flush leaves nothing pending.
void BitWriter::alignToByte() {
    count_ = (count_ + 7) / 8 * 8;
    flush();
}

void BitWriter::finish() {
    alignToByte();
    out_.resize(size_);
}

namespace {

// Length symbol 257 + i stands for kLengthBase[i] plus the value of kLengthExtra[i] extra bits:
// symbol 270 has base 23 and 2 extra bits, for 23 to 26. The distance tables below work the same
// way, from symbol 0.
constexpr std::array<std::uint16_t, 29> kLengthBase = {3,  4,  5,  6,  7,  8,  9,  10,
                                                       11, 13, 15, 17, 19, 23, 27, 31,
                                                       35, 43, 51, 59, 67, 83, 99, 115,
                                                       131, 163, 195, 227, 258};
constexpr std::array<std::uint8_t, 29> kLengthExtra = {0, 0, 0, 0, 0, 0, 0, 0, 1, 1,
                                                       1, 1, 2, 2, 2, 2, 3, 3, 3, 3,
                                                       4, 4, 4, 4, 5, 5, 5, 5, 0};
constexpr std::array<std::uint16_t, 30> kDistanceBase = {
    1,   2,   3,   4,   5,   7,    9,    13,   17,   25,   33,   49,   65,    97,    129,
    193, 257, 385, 513, 769, 1025, 1537, 2049, 3073, 4097, 6145, 8193, 12289, 16385, 24577};
constexpr std::array<std::uint8_t, 30> kDistanceExtra = {0, 0, 0, 0, 1, 1, 2,  2,  3,  3,
                                                         4, 4, 5, 5, 6, 6, 7,  7,  8,  8,
                                                         9, 9, 10, 10, 11, 11, 12, 12, 13, 13};
// The order in which a dynamic block gives the lengths of the code-length code.
constexpr std::array<std::uint8_t, 19> kCodeLengthOrder = {16, 17, 18, 0, 8,  7, 9,  6, 10, 5,
                                                           11, 4,  12, 3, 13, 2, 14, 1, 15};
constexpr unsigned kMaxCodeLength = 15;
constexpr unsigned kMaxLiteralLengths = 286;
constexpr unsigned kMaxDistances = 30;

std::unexpected<std::string> malformed(const char* what) {
    return std::unexpected(std::string("deflate stream: ") + what);
}

// Reads bits least significant first through a 64-bit buffer; past the end it reads zeros, and
// take() fails once the position passes the last bit.
class BitReader {
  public:
    explicit BitReader(std::span<const std::uint8_t> bytes)
        : bytes_(bytes), limit_(bytes.size() * 8) {}

    // Bytes are loaded ahead of use, so the bits still buffered are subtracted. refill() moves
    // next_ past the end of the stream too, which lets the position exceed limit_.
    std::size_t position() const { return next_ * 8 - available_; }

    // The next `count` bits (at most 32) without taking them.
    std::uint32_t peek(unsigned count) {
        if (available_ < 32) refill();
        return static_cast<std::uint32_t>(buffer_ & ((std::uint64_t{1} << count) - 1));
    }

    // False when the stream has fewer bits left; `count` at most 32.
    bool take(unsigned count) {
        if (available_ < count) refill();
        buffer_ >>= count;
        available_ -= count;
        return position() <= limit_;
    }

    std::optional<std::uint32_t> read(unsigned count) {
        const std::uint32_t value = peek(count);
        if (!take(count)) return std::nullopt;
        return value;
    }

    void alignToByte() { take(available_ % 8); }

    // At least 56 bits in the buffer, for the unchecked bits() and drop() below; enough for a
    // length and a distance with their extra bits. overrun() tells whether they went too far.
    void fill() {
        if (available_ < 56) refill();
    }
    std::uint32_t bits(unsigned count) const {
        return static_cast<std::uint32_t>(buffer_ & ((std::uint64_t{1} << count) - 1));
    }
    void drop(unsigned count) {
        buffer_ >>= count;
        available_ -= count;
    }
    bool overrun() const { return position() > limit_; }

    // Skips `count` bytes from a byte boundary.
    bool skipBytes(std::size_t count) {
        // The buffer has read ahead, so the target is worked out from position() and the buffered
        // bits are thrown away. Testing `from` first keeps the subtraction from wrapping.
        const std::size_t from = position() / 8;
        if (from > bytes_.size() || count > bytes_.size() - from) return false;
        next_ = from + count;
        buffer_ = 0;
        available_ = 0;
        return true;
    }

  private:
    // Tops the buffer up to at least 56 bits. The fast path ors in eight bytes but counts only
    // those that fit whole: with 5 bits available, 7 bytes count, giving 61. The uncounted bits on
    // top belong to the next byte, and the next refill ors the same bits over them, which changes
    // nothing.
    void refill() {
        if (next_ + 8 <= bytes_.size()) {
            std::uint64_t word = 0;
            for (unsigned k = 0; k < 8; ++k)
                word |= std::uint64_t{bytes_[next_ + k]} << (8 * k);
            buffer_ |= word << available_;
            const unsigned bytes = (63 - available_) / 8;
            next_ += bytes;
            available_ += 8 * bytes;
            return;
        }
        // Near the end, bytes go in singly. Missing ones add zeros but still advance next_, so the
        // overrun shows: in a stream of 2 bytes, taking 17 bits gives position 17 against a limit
        // of 16.
        for (; available_ <= 56; ++next_, available_ += 8)
            if (next_ < bytes_.size()) buffer_ |= std::uint64_t{bytes_[next_]} << available_;
    }

    std::span<const std::uint8_t> bytes_;
    std::size_t limit_;
    std::size_t next_ = 0;  // the next byte to go into the buffer
    std::uint64_t buffer_ = 0;
    unsigned available_ = 0;
};

// DEFLATE sends a Huffman code from its top bit, while bits here are read and written from the low
// end: 110 becomes 011.
std::uint32_t reversed(std::uint32_t code, unsigned length) {
    std::uint32_t out = 0;
    for (unsigned i = 0; i < length; ++i, code >>= 1)
        out = out << 1 | (code & 1);
    return out;
}

// A canonical Huffman code read through a table of its first kTableBits bits; the rare longer
// codes are decoded bit by bit.
class HuffmanDecoder {
  public:
    // False when the lengths do not make a code an inflater accepts: over-subscribed, or
    // incomplete unless it is a single code of one bit (allowed for `incompleteSingle`).
    bool build(std::span<const std::uint8_t> lengths, bool incompleteSingle) {
        count_.fill(0);
        for (std::uint8_t length : lengths)
            ++count_[length];
        count_[0] = 0;
        // The codes still free at the current length: doubled with each bit, less those assigned.
        // Lengths 1, 2, 2 leave 1 and then 0, a complete code.
        int left = 1;
        unsigned longest = 0;
        for (unsigned length = 1; length <= kMaxCodeLength; ++length) {
            left = left * 2 - count_[length];
            if (left < 0) return false;
            if (count_[length] != 0) longest = length;
        }
        // With all lengths zero, `longest` is 0 and the empty code passes, though decode() then
        // fails on it. A block without copies may have such a distance code.
        if (left > 0 && longest != 0 && !(incompleteSingle && longest == 1)) return false;

        // offset[length] is where the symbols of that length start in symbols_, which ends up
        // sorted by length and then by symbol, the order in which canonical codes are numbered.
        std::array<std::uint16_t, kMaxCodeLength + 2> offset{};
        for (unsigned length = 1; length <= kMaxCodeLength; ++length)
            offset[length + 1] = static_cast<std::uint16_t>(offset[length] + count_[length]);
        for (std::size_t symbol = 0; symbol < lengths.size(); ++symbol)
            if (lengths[symbol] != 0) symbols_[offset[lengths[symbol]]++] = static_cast<std::uint16_t>(symbol);

        table_.fill(0);
        std::uint32_t code = 0;
        std::size_t index = 0;
        for (unsigned length = 1; length <= kMaxCodeLength; ++length) {
            for (unsigned k = 0; k < count_[length]; ++k, ++code, ++index) {
                const std::uint32_t bits = reversed(code, length);
                if (length <= kTableBits) {
                    // The length sits in the low four bits, the symbol above them. A zero entry
                    // thus means that no code starts with these bits, and with symbols below 288
                    // no entry equals kLong.
                    const auto entry =
                        static_cast<std::uint16_t>(unsigned{symbols_[index]} << 4 | length);
                    // Each index whose low `length` bits are this code gets the entry, so a
                    // two-bit code fills 256 of the 1024 slots.
                    for (std::uint32_t fill = bits; fill < table_.size(); fill += 1u << length)
                        table_[fill] = entry;
                } else {
                    table_[bits & (table_.size() - 1)] = kLong;
                }
            }
            code <<= 1;
        }
        return true;
    }

    // The next symbol, taken from `in`, which holds at least 15 bits (fill()); nothing when
    // the bits are no code.
    std::optional<unsigned> decode(BitReader& in) const {
        const std::uint16_t entry = table_[in.bits(kTableBits)];
        if (entry != kLong) {
            const unsigned length = entry & 15;
            if (length == 0) return std::nullopt;
            in.drop(length);
            return entry >> 4;
        }
        // Canonical decoding, one bit at a time.
        const std::uint32_t bits = in.bits(kMaxCodeLength);
        // `first` is the lowest code of the current length and `index` its place in symbols_.
        // Codes of one length are consecutive, so a difference below `count` is a hit; otherwise
        // both move on to the next length.
        int code = 0, first = 0, index = 0;
        for (unsigned length = 1; length <= kMaxCodeLength; ++length) {
            code |= static_cast<int>(bits >> (length - 1) & 1);
            const int count = count_[length];
            if (code - first < count) {
                in.drop(length);
                return symbols_[static_cast<std::size_t>(index + code - first)];
            }
            index += count;
            first = (first + count) << 1;
            code <<= 1;
        }
        return std::nullopt;
    }

  private:
    static constexpr unsigned kTableBits = 10;
    static constexpr std::uint16_t kLong = 0xffff;
    std::array<std::uint16_t, 1u << kTableBits> table_{};
    std::array<std::uint16_t, kMaxCodeLength + 1> count_{};
    std::array<std::uint16_t, 288> symbols_{};
};

// Takes a Huffman block's codes up to its end-of-block code, counting the bytes they stand for.
// Each turn reads at most 48 bits from a full buffer, and checks the end of the stream once.
std::expected<void, std::string> walkCodes(BitReader& in, const HuffmanDecoder& literals,
                                           const HuffmanDecoder& distances, std::size_t& output) {
    for (;;) {
        in.fill();
        const auto symbol = literals.decode(in);
        if (!symbol) return malformed("invalid literal/length code");
        if (*symbol <= 256) {
            // Past the end the reader yields zeros, which can decode as a valid symbol, so a
            // symbol counts only after this test.
            if (in.overrun()) return malformed("truncated block");
            if (*symbol == 256) return {};
            ++output;
            continue;
        }
        const unsigned lengthCode = *symbol - 257;
        if (lengthCode >= kLengthBase.size()) return malformed("invalid literal/length code");
        const std::size_t length = kLengthBase[lengthCode] + in.bits(kLengthExtra[lengthCode]);
        in.drop(kLengthExtra[lengthCode]);
        const auto distanceCode = distances.decode(in);
        if (!distanceCode || *distanceCode >= kDistanceBase.size())
            return malformed("invalid distance code");
        const std::size_t distance =
            kDistanceBase[*distanceCode] + in.bits(kDistanceExtra[*distanceCode]);
        in.drop(kDistanceExtra[*distanceCode]);
        if (in.overrun()) return malformed("truncated block");
        // `output` runs on from block to block but starts at 0 for the stream, so a copy may reach
        // into earlier blocks yet never before the stream's first byte. appendDeflate depends on
        // this.
        if (distance > output) return malformed("distance too far back");
        output += length;
    }
}

// Built once, on first use, and then shared. All 32 distance symbols get five bits because build()
// demands a complete code; walkCodes refuses symbols 30 and 31, which have no distance.
const std::pair<HuffmanDecoder, HuffmanDecoder>& fixedCodes() {
    static const auto codes = [] {
        std::array<std::uint8_t, 288> literals{};
        std::fill(literals.begin(), literals.begin() + 144, 8);
        std::fill(literals.begin() + 144, literals.begin() + 256, 9);
        std::fill(literals.begin() + 256, literals.begin() + 280, 7);
        std::fill(literals.begin() + 280, literals.end(), 8);
        std::array<std::uint8_t, 32> distances{};
        distances.fill(5);
        std::pair<HuffmanDecoder, HuffmanDecoder> built;
        built.first.build(literals, false);
        built.second.build(distances, false);
        return built;
    }();
    return codes;
}

// Reads a dynamic block's header into its two codes.
std::expected<void, std::string> readDynamicCodes(BitReader& in, HuffmanDecoder& literals,
                                                  HuffmanDecoder& distances) {
    const auto hlit = in.read(5), hdist = in.read(5), hclen = in.read(4);
    if (!hlit || !hdist || !hclen) return malformed("truncated block header");
    const unsigned literalCount = *hlit + 257, distanceCount = *hdist + 1;
    // The five-bit fields could ask for 288 and 32 symbols. This test also keeps both lists within
    // the `lengths` array below.
    if (literalCount > kMaxLiteralLengths || distanceCount > kMaxDistances)
        return malformed("too many length or distance symbols");
    std::array<std::uint8_t, 19> codeLengthLengths{};
    for (unsigned i = 0; i < *hclen + 4; ++i) {
        const auto length = in.read(3);
        if (!length) return malformed("truncated block header");
        codeLengthLengths[kCodeLengthOrder[i]] = static_cast<std::uint8_t>(*length);
    }
    HuffmanDecoder codeLengths;
    if (!codeLengths.build(codeLengthLengths, false)) return malformed("invalid code lengths set");

    // Both lists share one array because a run may begin in the literal lengths and go on into the
    // distance lengths.
    std::array<std::uint8_t, kMaxLiteralLengths + kMaxDistances> lengths{};
    const unsigned total = literalCount + distanceCount;
    for (unsigned i = 0; i < total;) {
        in.fill();
        const auto symbol = codeLengths.decode(in);
        if (!symbol) return malformed("invalid code length code");
        if (in.overrun()) return malformed("truncated code lengths");
        if (*symbol < 16) {
            lengths[i++] = static_cast<std::uint8_t>(*symbol);
            continue;
        }
        std::uint8_t value = 0;
        std::optional<std::uint32_t> repeat;
        if (*symbol == 16) {
            if (i == 0) return malformed("repeated length with nothing before it");
            value = lengths[i - 1];
            repeat = in.read(2);
            if (repeat) *repeat += 3;
        } else if (*symbol == 17) {
            repeat = in.read(3);
            if (repeat) *repeat += 3;
        } else {
            repeat = in.read(7);
            if (repeat) *repeat += 11;
        }
        if (!repeat) return malformed("truncated code lengths");
        if (*repeat > total - i) return malformed("repeated lengths beyond the codes");
        std::fill_n(lengths.begin() + i, *repeat, value);
        i += *repeat;
    }
    // literalCount is at least 257, so index 256 lies within the literal lengths. Without this
    // code walkCodes would never reach its regular end.
    if (lengths[256] == 0) return malformed("no end-of-block code");
    if (!literals.build(std::span(lengths).first(literalCount), true))
        return malformed("invalid literal/lengths set");
    if (!distances.build(std::span(lengths).subspan(literalCount, distanceCount), true))
        return malformed("invalid distances set");
    return {};
}

}  // namespace

// Finds the blocks of a raw stream and the number of bytes it inflates to, without producing them.
// It stops after the final block and reports the bit position reached, ignoring what follows. On
// an error `blocks` holds the blocks before the fault.
std::expected<DeflateWalk, std::string> walkDeflate(std::span<const std::uint8_t> stream,
                                                    std::vector<DeflateBlock>& blocks) {
    blocks.clear();
    BitReader in(stream);
    std::size_t output = 0;
    HuffmanDecoder literals, distances;
    for (;;) {
        DeflateBlock block;
        block.headerBit = in.position();
        const auto header = in.read(3);
        if (!header) return malformed("truncated before a block");
        block.final = (*header & 1) != 0;
        block.type = static_cast<std::uint8_t>(*header >> 1);
        if (block.type == 0) {
            in.alignToByte();
            const auto length = in.read(16), complement = in.read(16);
            if (!length || !complement) return malformed("truncated stored block");
            if (*complement != (~*length & 0xffff))
                return malformed("stored block length and its complement differ");
            if (!in.skipBytes(*length)) return malformed("truncated stored block");
            output += *length;
        } else if (block.type == 1) {
            const auto& [fixedLiterals, fixedDistances] = fixedCodes();
            if (auto walked = walkCodes(in, fixedLiterals, fixedDistances, output); !walked)
                return std::unexpected(walked.error());
        } else if (block.type == 2) {
            if (auto read = readDynamicCodes(in, literals, distances); !read)
                return std::unexpected(read.error());
            if (auto walked = walkCodes(in, literals, distances, output); !walked)
                return std::unexpected(walked.error());
        } else {
            return malformed("reserved block type");
        }
        block.endBit = in.position();
        blocks.push_back(block);
        if (block.final) return DeflateWalk{in.position(), output};
    }
}

// The whole stream is walked before anything is written, so a malformed one leaves `out`
// untouched. Copied codes keep their meaning at any bit offset and behind other output, since
// their distances stay within the stream. Only headers are written anew: the final flag goes on
// the last block, and only if `final` asks for it.
std::expected<std::size_t, std::string> appendDeflate(BitWriter& out,
                                                      std::span<const std::uint8_t> stream,
                                                      bool final, std::vector<DeflateBlock>& blocks) {
    auto walked = walkDeflate(stream, blocks);
    if (!walked) return std::unexpected(walked.error());
    for (const DeflateBlock& block : blocks) {
        out.put(final && block.final ? 1 : 0, 1);
        out.put(block.type, 2);
        if (block.type == 0) {
            // The padding depends on the bit position in `out`, so it is made anew, and copying
            // starts at the source's own boundary: a header at bit 14 ends at 17, and the lengths
            // start at 24.
            out.alignToByte();
            // Its length, the length's complement and its bytes.
            out.putBits(stream, (block.headerBit + 3 + 7) / 8 * 8, block.endBit);
        } else {
            out.putBits(stream, block.headerBit + 3, block.endBit);
        }
    }
    return walked->outputBytes;
}

namespace {

// Code lengths of a Huffman code for `frequencies`, none longer than `limit`, written to
// `lengths`; unused symbols get 0. At least two symbols get a length, so that the code is
// complete.
void huffmanLengths(std::span<const std::uint64_t> frequencies, unsigned limit,
                    std::span<std::uint8_t> lengths) {
    constexpr std::size_t kMaxSymbols = 288;
    std::fill(lengths.begin(), lengths.end(), 0);
    std::array<std::pair<std::uint64_t, std::uint16_t>, kMaxSymbols> leaves{};
    std::size_t n = 0;
    for (std::size_t s = 0; s < frequencies.size() && n < kMaxSymbols; ++s)
        if (frequencies[s] != 0) leaves[n++] = {frequencies[s], static_cast<std::uint16_t>(s)};
    if (n < 2) {
        // One symbol or none: a code of two one-bit codes, the second never used.
        const std::size_t used = n == 1 ? leaves[0].second : 0;
        lengths[used] = 1;
        lengths[used == 0 ? 1 : 0] = 1;
        return;
    }
    // Each pass builds a Huffman tree and accepts it if no leaf is deeper than `limit`; otherwise
    // the weights are halved and it starts over. They settle at 1 or 2 (9 goes to 5, 3, 2 and
    // stays), which is flat enough for the limits used here.
    for (;;) {
        std::sort(leaves.begin(), leaves.begin() + static_cast<std::ptrdiff_t>(n));
        // Two queues: the sorted leaves, and the merged nodes in the order they were made,
        // whose weights never fall.
        std::array<std::uint64_t, 2 * kMaxSymbols> weight{};
        std::array<std::size_t, 2 * kMaxSymbols> parent{};
        for (std::size_t i = 0; i < n; ++i)
            weight[i] = leaves[i].first;
        std::size_t nextLeaf = 0, nextNode = n, made = n;
        // Takes the lighter of the two queue heads, where nextNode == made means that no merged
        // node is waiting. On a tie the leaf goes first, which keeps the tree shallow. Weights 1,
        // 1, 2, 4 end at depths 3, 3, 2, 1.
        const auto smallest = [&] {
            if (nextLeaf < n && (nextNode == made || weight[nextLeaf] <= weight[nextNode]))
                return nextLeaf++;
            return nextNode++;
        };
        while (made < 2 * n - 1) {
            const std::size_t a = smallest(), b = smallest();
            weight[made] = weight[a] + weight[b];
            parent[a] = parent[b] = made;
            ++made;
        }
        std::array<unsigned, 2 * kMaxSymbols> depth{};
        unsigned deepest = 0;
        // A parent is made after its children and has the higher index, so going down from the
        // root, at made - 1 with depth 0, finds each parent's depth ready.
        for (std::size_t i = made - 1; i-- > 0;) {
            depth[i] = depth[parent[i]] + 1;
            deepest = std::max(deepest, depth[i]);
        }
        if (deepest <= limit) {
            for (std::size_t i = 0; i < n; ++i)
                lengths[leaves[i].second] = static_cast<std::uint8_t>(depth[i]);
            return;
        }
        // Flatter frequencies until the code fits; equal ones give a code of log2(n) bits.
        for (std::size_t i = 0; i < n; ++i)
            leaves[i].first = leaves[i].first / 2 + 1;
    }
}

// The canonical codes of `lengths`, bit-reversed for writing least significant bit first.
void canonicalCodes(std::span<const std::uint8_t> lengths, std::span<std::uint16_t> codes) {
    std::array<std::uint16_t, kMaxCodeLength + 1> count{}, next{};
    for (std::uint8_t length : lengths)
        ++count[length];
    count[0] = 0;
    std::uint32_t code = 0;
    for (unsigned length = 1; length <= kMaxCodeLength; ++length) {
        // The next length starts at twice the end of the last one: lengths 1, 2, 2 give the codes
        // 0, 10, 11. HuffmanDecoder::build numbers codes in the same way.
        code = (code + count[length - 1]) << 1;
        next[length] = static_cast<std::uint16_t>(code);
    }
    for (std::size_t s = 0; s < lengths.size(); ++s)
        if (lengths[s] != 0)
            codes[s] = static_cast<std::uint16_t>(reversed(next[lengths[s]]++, lengths[s]));
}

// Finds the last base not above `length`, which must be at least 3 or the search would run off the
// start of the table. 258 has its own entry without extra bits; 224 finds base 195.
std::size_t lengthCode(std::size_t length) {
    std::size_t code = kLengthBase.size() - 1;
    while (kLengthBase[code] > length)
        --code;
    return code;
}

}  // namespace

// Writes one dynamic block of identical rows, so the symbol counts come from multiplication
// instead of a scan. The counts must match what the loop at the end writes: a symbol counted as 0
// may get no code, and put() would then write nothing for it.
void writeRepeatedRows(BitWriter& out, std::uint8_t first, std::size_t stride, std::size_t rows,
                       bool final) {
    // Each row: `first` and a zero as literals, then the remaining zeros as copies of the byte
    // before (distance 1) of the longest length, 258, and one shorter; one or two zeros left
    // over, or fewer than the three a copy needs, stay literals.
    const std::size_t zeros = stride >= 2 ? stride - 2 : 0;
    const std::size_t longCopies = zeros >= 3 ? zeros / 258 : 0;
    const std::size_t rest = zeros >= 3 ? zeros % 258 : zeros;
    // A stride of 1000 leaves 998 zeros: three copies of 258 and a rest of 224, copied too. A
    // stride of 261 leaves 259: one copy, and a rest of 1 that stays a literal.
    const bool restCopy = zeros >= 3 && rest >= 3;
    const std::size_t literalZeros = (stride >= 2 ? 1 : 0) + (restCopy ? 0 : rest);
    const std::size_t restCode = restCopy ? lengthCode(rest) : 0;

    std::array<std::uint64_t, kMaxLiteralLengths> literalFrequency{};
    std::array<std::uint64_t, kMaxDistances> distanceFrequency{};
    literalFrequency[first] += rows;
    // Added, not assigned, because `first` may itself be 0 and then shares this count.
    literalFrequency[0] += rows * literalZeros;
    literalFrequency[256] = 1;
    literalFrequency[257 + kLengthBase.size() - 1] += rows * longCopies;
    if (restCopy) literalFrequency[257 + restCode] += rows;
    distanceFrequency[0] = rows * (longCopies + (restCopy ? 1 : 0));

    std::array<std::uint8_t, kMaxLiteralLengths + kMaxDistances> lengths{};
    const auto literalLengths = std::span(lengths).first(kMaxLiteralLengths);
    const auto distanceLengths = std::span(lengths).subspan(kMaxLiteralLengths, kMaxDistances);
    huffmanLengths(literalFrequency, kMaxCodeLength, literalLengths);
    huffmanLengths(distanceFrequency, kMaxCodeLength, distanceLengths);
    std::size_t literalCount = kMaxLiteralLengths, distanceCount = kMaxDistances;
    while (literalCount > 257 && literalLengths[literalCount - 1] == 0)
        --literalCount;
    while (distanceCount > 1 && distanceLengths[distanceCount - 1] == 0)
        --distanceCount;

    // The lengths of both codes, one after the other, with runs of zeros as codes 17 and 18.
    struct Token {
        std::uint8_t symbol, extraBits, extra;
    };
    std::array<Token, kMaxLiteralLengths + kMaxDistances> tokens{};
    std::size_t tokenCount = 0;
    std::array<std::uint64_t, 19> codeLengthFrequency{};
    const auto addToken = [&](std::uint8_t symbol, std::uint8_t extraBits, std::size_t extra) {
        tokens[tokenCount++] = {symbol, extraBits, static_cast<std::uint8_t>(extra)};
        ++codeLengthFrequency[symbol];
    };
    // 200 zeros become two codes 18, for 138 and 62, with extras 127 and 51. Runs shorter than 3
    // go out as single zeros, hence the reset of `run` to 1. Nonzero lengths are written one by
    // one, without the repeat code 16.
    const auto emitLengths = [&](std::span<const std::uint8_t> list) {
        for (std::size_t i = 0; i < list.size();) {
            std::size_t run = 1;
            while (list[i] == 0 && i + run < list.size() && list[i + run] == 0 && run < 138)
                ++run;
            if (list[i] == 0 && run >= 11) {
                addToken(18, 7, run - 11);
            } else if (list[i] == 0 && run >= 3) {
                addToken(17, 3, run - 3);
            } else {
                addToken(list[i], 0, 0);
                run = 1;
            }
            i += run;
        }
    };
    emitLengths(literalLengths.first(literalCount));
    emitLengths(distanceLengths.first(distanceCount));

    std::array<std::uint8_t, 19> codeLengthLengths{};
    // The limit is 7 because each of these lengths is sent in a three-bit field.
    huffmanLengths(codeLengthFrequency, 7, codeLengthLengths);
    std::array<std::uint16_t, 19> codeLengthCodes{};
    canonicalCodes(codeLengthLengths, codeLengthCodes);
    std::size_t codeLengthCount = 19;
    // Entries are trimmed from the end of the sending order; 4 must stay, since the header field
    // holds the count less 4.
    while (codeLengthCount > 4 && codeLengthLengths[kCodeLengthOrder[codeLengthCount - 1]] == 0)
        --codeLengthCount;

    out.put(final ? 1 : 0, 1);
    out.put(2, 2);
    out.put(static_cast<std::uint32_t>(literalCount - 257), 5);
    out.put(static_cast<std::uint32_t>(distanceCount - 1), 5);
    out.put(static_cast<std::uint32_t>(codeLengthCount - 4), 4);
    for (std::size_t i = 0; i < codeLengthCount; ++i)
        out.put(codeLengthLengths[kCodeLengthOrder[i]], 3);
    for (std::size_t i = 0; i < tokenCount; ++i) {
        out.put(codeLengthCodes[tokens[i].symbol], codeLengthLengths[tokens[i].symbol]);
        out.put(tokens[i].extra, tokens[i].extraBits);
    }

    std::array<std::uint16_t, kMaxLiteralLengths> literalCodes{};
    std::array<std::uint16_t, kMaxDistances> distanceCodes{};
    canonicalCodes(literalLengths, literalCodes);
    canonicalCodes(distanceLengths, distanceCodes);
    const auto code = [&](std::size_t symbol) {
        return std::pair<std::uint32_t, unsigned>(literalCodes[symbol], literalLengths[symbol]);
    };
    const auto [firstCode, firstLength] = code(first);
    const auto [zeroCode, zeroLength] = code(0);
    // A copy of 258 and its distance together: neither code is longer than 15 bits.
    const auto [longCode, longLength] = code(257 + kLengthBase.size() - 1);
    // The length code takes the low bits because it is read first. Length 258 and distance 1 have
    // no extra bits, so nothing comes between the codes.
    const std::uint32_t longCopy = longCode | std::uint32_t{distanceCodes[0]} << longLength;
    const unsigned longCopyLength = longLength + distanceLengths[0];
    const auto [restLengthCode, restLength] = code(257 + restCode);
    const auto restExtra = static_cast<std::uint32_t>(rest - kLengthBase[restCode]);
    const unsigned restExtraBits = kLengthExtra[restCode];
    for (std::size_t row = 0; row < rows; ++row) {
        out.put(firstCode, firstLength);
        // This literal zero is the source of the distance-1 copies that follow, so no row refers
        // to an earlier one.
        if (stride >= 2) out.put(zeroCode, zeroLength);
        for (std::size_t k = 0; k < longCopies; ++k)
            out.put(longCopy, longCopyLength);
        if (restCopy) {
            // The extra bits belong between the length code and the distance code. A rest of 224
            // sends 224 - 195 = 29 in 5 bits.
            out.put(restLengthCode | restExtra << restLength, restLength + restExtraBits);
            out.put(distanceCodes[0], distanceLengths[0]);
        } else {
            for (std::size_t k = 0; k < rest; ++k)
                out.put(zeroCode, zeroLength);
        }
    }
    // The block may end inside a byte; the bits left over wait in the writer for the next block or
    // finish().
    const auto [endCode, endLength] = code(256);
    out.put(endCode, endLength);
}

}  // namespace image
