#include "image/deflate_blocks.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <cstdint>
#include <optional>
#include <random>
#include <string>
#include <utility>
#include <vector>

namespace {

using Bytes = std::vector<std::uint8_t>;

// Fields packed as deflate packs them: {value, bits} least significant bit first; a Huffman
// code, whose most significant bit comes first, is given through huffman().
struct Field {
    std::uint32_t value;
    unsigned bits;
};

Field huffman(std::uint32_t code, unsigned bits) {
    std::uint32_t out = 0;
    for (unsigned i = 0; i < bits; ++i)
        out |= (code >> i & 1) << (bits - 1 - i);
    return {out, bits};
}

Bytes pack(std::initializer_list<Field> fields) {
    platform::ByteBuffer buffer;
    image::BitWriter out(buffer);
    for (const Field& field : fields)
        out.put(field.value, field.bits);
    out.finish();
    return Bytes(buffer.begin(), buffer.end());
}

// Fixed Huffman codes of some symbols.
Field fixedLiteral(unsigned byte) {
    return byte < 144 ? huffman(0x30 + byte, 8) : huffman(0x190 + byte - 144, 9);
}
const Field kFixedEnd = huffman(0, 7);
Field fixedLength(unsigned symbol) {  // 257..287
    return symbol < 280 ? huffman(symbol - 256, 7) : huffman(0xc0 + symbol - 280, 8);
}

// zlib's inflater on a raw stream: what it gives, or nothing when it fails.
std::optional<Bytes> inflateRaw(const Bytes& stream) {
    z_stream z{};
    if (inflateInit2(&z, -15) != Z_OK) return std::nullopt;
    Bytes out;
    std::uint8_t chunk[4096];
    z.next_in = const_cast<std::uint8_t*>(stream.data());
    z.avail_in = static_cast<uInt>(stream.size());
    int status = Z_OK;
    while (status == Z_OK) {
        z.next_out = chunk;
        z.avail_out = sizeof chunk;
        status = inflate(&z, Z_NO_FLUSH);
        out.insert(out.end(), chunk, chunk + (sizeof chunk - z.avail_out));
    }
    inflateEnd(&z);
    if (status != Z_STREAM_END) return std::nullopt;
    return out;
}

// One piece of a zlib-made stream: its bytes, compressed at this level and strategy, then
// flushed this way.
struct Piece {
    Bytes bytes;
    int level, strategy, flush;
};

Bytes deflateRaw(const std::vector<Piece>& pieces) {
    z_stream z{};
    EXPECT_EQ(deflateInit2(&z, pieces.front().level, Z_DEFLATED, -15, 8, pieces.front().strategy),
              Z_OK);
    Bytes out(1 << 20);
    z.next_out = out.data();
    z.avail_out = static_cast<uInt>(out.size());
    for (const Piece& piece : pieces) {
        EXPECT_EQ(deflateParams(&z, piece.level, piece.strategy), Z_OK);
        z.next_in = const_cast<std::uint8_t*>(piece.bytes.data());
        z.avail_in = static_cast<uInt>(piece.bytes.size());
        const int status = deflate(&z, piece.flush);
        EXPECT_TRUE(status == Z_OK || status == Z_STREAM_END) << status;
    }
    out.resize(out.size() - z.avail_out);
    deflateEnd(&z);
    return out;
}

Bytes text(std::size_t length, unsigned seed) {
    static const std::string words[] = {"deflate ", "block ", "stream ", "zero ", "row ", "字 "};
    std::mt19937 random(seed);
    Bytes out;
    while (out.size() < length) {
        const std::string& word = words[random() % std::size(words)];
        out.insert(out.end(), word.begin(), word.end());
    }
    out.resize(length);
    return out;
}

Bytes noise(std::size_t length, unsigned seed) {
    std::mt19937 random(seed);
    Bytes out(length);
    for (auto& b : out)
        b = static_cast<std::uint8_t>(random());
    return out;
}

// Streams with blocks of every kind, in different orders, with empty stored blocks from flushes.
std::vector<std::pair<Bytes, Bytes>> zlibStreams() {
    const std::vector<std::vector<Piece>> streams = {
        {{text(5000, 1), 6, Z_DEFAULT_STRATEGY, Z_FINISH}},
        {{text(300, 2), 6, Z_FIXED, Z_FINISH}},
        {{noise(700, 3), 0, Z_DEFAULT_STRATEGY, Z_FINISH}},
        {{text(2000, 4), 6, Z_DEFAULT_STRATEGY, Z_BLOCK},
         {noise(100, 5), 0, Z_DEFAULT_STRATEGY, Z_SYNC_FLUSH},
         {text(400, 6), 6, Z_FIXED, Z_SYNC_FLUSH},
         {text(3000, 7), 9, Z_DEFAULT_STRATEGY, Z_FULL_FLUSH},
         {noise(70000, 8), 1, Z_DEFAULT_STRATEGY, Z_FINISH}},
        {{text(1, 9), 6, Z_FIXED, Z_SYNC_FLUSH}, {{}, 6, Z_FIXED, Z_FINISH}},
    };
    std::vector<std::pair<Bytes, Bytes>> out;
    for (const auto& pieces : streams) {
        Bytes input;
        for (const Piece& piece : pieces)
            input.insert(input.end(), piece.bytes.begin(), piece.bytes.end());
        out.emplace_back(deflateRaw(pieces), input);
    }
    return out;
}

TEST(WalkDeflate, FindsWhereEachBlockOfHandMadeStreamsBeginsAndEnds) {
    struct Case {
        const char* name;
        Bytes stream;
        std::vector<std::pair<std::size_t, std::size_t>> blocks;  // header and end bit
        std::vector<std::uint8_t> types;
        std::size_t output;
    };
    // Two blank rows of 300 bytes (a filter byte, then zeros) in our own dynamic block.
    platform::ByteBuffer rows;
    image::BitWriter rowWriter(rows);
    rowWriter.put(0, 5);  // starts off a byte boundary, as in a spliced stream
    image::writeRepeatedRows(rowWriter, 2, 300, 2, true);
    const std::size_t rowsEnd = rowWriter.bitCount();
    rowWriter.finish();
    const Bytes rowStream(rows.begin(), rows.end());

    const std::vector<Case> cases = {
        {"stored abc", {0x01, 0x03, 0x00, 0xfc, 0xff, 'a', 'b', 'c'}, {{0, 64}}, {0}, 3},
        {"empty fixed", {0x03, 0x00}, {{0, 10}}, {1}, 0},
        {"fixed literal and copy",
         pack({{1, 1}, {1, 2}, fixedLiteral('a'), fixedLiteral(200), fixedLength(257), {0, 5},
               fixedLength(285), huffman(1, 5), kFixedEnd}),
         {{0, 3 + 8 + 9 + 7 + 5 + 8 + 5 + 7}},
         {1},
         2 + 3 + 258},
        {"empty stored, then fixed",
         pack({{0, 3}, {0, 5}, {0, 16}, {0xffff, 16}, {1, 1}, {1, 2}, fixedLiteral(7), kFixedEnd}),
         {{0, 40}, {40, 40 + 3 + 8 + 7}},
         {0, 1},
         1},
        {"our dynamic block", Bytes(rowStream.begin(), rowStream.end()), {{5, rowsEnd}}, {2}, 600},
    };
    for (const Case& c : cases) {
        Bytes stream = c.stream;
        // A stream that starts off a byte boundary is walked from its first block.
        const std::size_t skip = c.blocks.front().first;
        if (skip != 0) {
            platform::ByteBuffer shifted;
            image::BitWriter out(shifted);
            out.putBits(stream, skip, stream.size() * 8);
            out.finish();
            stream.assign(shifted.begin(), shifted.end());
        }
        std::vector<image::DeflateBlock> blocks;
        auto walked = image::walkDeflate(stream, blocks);
        ASSERT_TRUE(walked.has_value()) << c.name << ": " << walked.error();
        EXPECT_EQ(walked->outputBytes, c.output) << c.name;
        ASSERT_EQ(blocks.size(), c.blocks.size()) << c.name;
        for (std::size_t i = 0; i < blocks.size(); ++i) {
            EXPECT_EQ(blocks[i].headerBit + skip, c.blocks[i].first) << c.name << " block " << i;
            EXPECT_EQ(blocks[i].endBit + skip, c.blocks[i].second) << c.name << " block " << i;
            EXPECT_EQ(blocks[i].type, c.types[i]) << c.name << " block " << i;
            EXPECT_EQ(blocks[i].final, i + 1 == blocks.size()) << c.name << " block " << i;
        }
        EXPECT_EQ(walked->endBit, blocks.back().endBit) << c.name;
        // zlib reads the same stream to as many bytes.
        const auto inflated = inflateRaw(stream);
        ASSERT_TRUE(inflated.has_value()) << c.name;
        EXPECT_EQ(inflated->size(), c.output) << c.name;
    }
}

TEST(WalkDeflate, StreamsOfEveryBlockKindSpliceBehindAnyBitOffset) {
    const auto streams = zlibStreams();
    bool seen[3] = {};
    std::vector<image::DeflateBlock> blocks;
    for (const auto& [stream, input] : streams) {
        auto walked = image::walkDeflate(stream, blocks);
        ASSERT_TRUE(walked.has_value()) << walked.error();
        EXPECT_EQ(walked->outputBytes, input.size());
        EXPECT_EQ((walked->endBit + 7) / 8, stream.size());
        for (const auto& block : blocks)
            seen[block.type] = true;
    }
    EXPECT_TRUE(seen[0] && seen[1] && seen[2]);

    // All streams one after the other as one stream, behind blocks that leave it at each of the
    // eight bit offsets: zlib must read back all their bytes in order.
    for (unsigned lead = 0; lead < 8; ++lead) {
        platform::ByteBuffer buffer;
        image::BitWriter out(buffer);
        Bytes expected;
        // Fixed blocks of one 9-bit literal, 19 bits each: k of them shift by 3k bits mod 8.
        for (unsigned k = 0; k < lead; ++k) {
            for (const Field field : {Field{0, 1}, Field{1, 2}, fixedLiteral(200), kFixedEnd})
                out.put(field.value, field.bits);
            expected.push_back(200);
        }
        for (std::size_t i = 0; i < streams.size(); ++i) {
            const auto& [stream, input] = streams[i];
            auto appended = image::appendDeflate(out, stream, i + 1 == streams.size(), blocks);
            ASSERT_TRUE(appended.has_value()) << appended.error();
            EXPECT_EQ(*appended, input.size());
            expected.insert(expected.end(), input.begin(), input.end());
        }
        out.finish();
        const auto inflated = inflateRaw(Bytes(buffer.begin(), buffer.end()));
        ASSERT_TRUE(inflated.has_value()) << "lead " << lead;
        EXPECT_EQ(*inflated, expected) << "lead " << lead;
    }
}

TEST(WalkDeflate, MalformedStreamsFailCleanlyWhereZlibFails) {
    struct Case {
        const char* name;
        Bytes stream;
    };
    // Dynamic block headers: BFINAL 1, BTYPE 2, HLIT, HDIST, HCLEN, then code length codes.
    const std::vector<Case> cases = {
        {"nothing", {}},
        {"reserved block type", pack({{1, 1}, {3, 2}, {0, 8}})},
        {"stored length without its complement", {0x01, 0x03, 0x00, 0x00, 0x00, 'a', 'b', 'c'}},
        {"stored bytes cut short", {0x01, 0x03, 0x00, 0xfc, 0xff, 'a', 'b'}},
        {"non-final block with nothing after", {0x02, 0x00}},
        {"copy before any byte", pack({{1, 1}, {1, 2}, fixedLength(257), {0, 5}, kFixedEnd})},
        {"copy from too far back",
         pack({{1, 1}, {1, 2}, fixedLiteral('a'), fixedLength(257), huffman(1, 5), kFixedEnd})},
        {"length code 286", pack({{1, 1}, {1, 2}, fixedLength(286), {0, 16}})},
        {"distance code 30",
         pack({{1, 1}, {1, 2}, fixedLiteral('a'), fixedLength(257), huffman(30, 5), kFixedEnd})},
        {"fixed block without its end", pack({{1, 1}, {1, 2}, fixedLiteral('a')})},
        {"287 literal/length codes", pack({{1, 1}, {2, 2}, {30, 5}, {0, 5}, {15, 4}, {0, 32}})},
        {"31 distance codes", pack({{1, 1}, {2, 2}, {0, 5}, {30, 5}, {15, 4}, {0, 32}})},
        // Code length code: lengths 1 for symbols 16 and 17 (the first two in order): the first
        // code read, 16, repeats a length that is not there.
        {"repeat of no length", pack({{1, 1}, {2, 2}, {0, 5}, {0, 5}, {0, 4}, {1, 3}, {1, 3},
                                      {0, 3}, {0, 3}, {0, 1}, {0, 24}})},
        // Three code length codes of one bit: over-subscribed.
        {"over-subscribed code lengths", pack({{1, 1}, {2, 2}, {0, 5}, {0, 5}, {0, 4}, {1, 3},
                                               {1, 3}, {1, 3}, {0, 3}, {0, 24}})},
        // One code length code (18) of one bit: incomplete, which no inflater takes.
        {"incomplete code lengths", pack({{1, 1}, {2, 2}, {0, 5}, {0, 5}, {0, 4}, {0, 3},
                                          {0, 3}, {1, 3}, {0, 3}, {0, 24}})},
        // Symbols 17 (1 bit) and 18 (1 bit); all 258 lengths zero through two 18s of 138 and 120:
        // no end-of-block code.
        {"no end-of-block code", pack({{1, 1}, {2, 2}, {0, 5}, {0, 5}, {0, 4}, {0, 3}, {1, 3},
                                       {1, 3}, {0, 3}, {1, 1}, {127, 7}, {1, 1}, {109, 7}})},
        // 18 with 138 zeros, then more zeros than the lengths have room for.
        {"lengths beyond the codes", pack({{1, 1}, {2, 2}, {0, 5}, {0, 5}, {0, 4}, {0, 3},
                                           {1, 3}, {1, 3}, {0, 3}, {1, 1}, {127, 7}, {1, 1},
                                           {127, 7}})},
    };
    std::vector<image::DeflateBlock> blocks;
    for (const Case& c : cases) {
        EXPECT_FALSE(image::walkDeflate(c.stream, blocks).has_value()) << c.name;
        EXPECT_FALSE(inflateRaw(c.stream).has_value()) << c.name << ": zlib takes it";
    }

    // Every stream cut short fails; every stream with one bit flipped is taken exactly when zlib
    // takes it, and then gives as many bytes.
    int taken = 0, refused = 0;
    for (const auto& [stream, input] : zlibStreams()) {
        if (stream.size() > 3000) continue;
        for (std::size_t length = 0; length < stream.size(); ++length) {
            const Bytes cut(stream.begin(), stream.begin() + static_cast<std::ptrdiff_t>(length));
            ASSERT_FALSE(image::walkDeflate(cut, blocks).has_value()) << length;
        }
        for (std::size_t bit = 0; bit < stream.size() * 8; ++bit) {
            Bytes flipped = stream;
            flipped[bit / 8] ^= static_cast<std::uint8_t>(1u << (bit % 8));
            const auto walked = image::walkDeflate(flipped, blocks);
            const auto inflated = inflateRaw(flipped);
            ASSERT_EQ(walked.has_value(), inflated.has_value()) << "bit " << bit;
            if (walked) {
                ASSERT_EQ(walked->outputBytes, inflated->size()) << "bit " << bit;
                ++taken;
            } else {
                ++refused;
            }
        }
    }
    EXPECT_GT(taken, 1000);
    EXPECT_GT(refused, 1000);
}

}  // namespace
