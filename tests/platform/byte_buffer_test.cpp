/*
 * Checks that a growable byte buffer keeps its contents through growing, reserving, copying and
 * moving, on both sides of the 1 MiB size where it is expected to go over to whole pages. The
 * bytes follow a pattern that depends on the position alone, so a buffer can be checked without a
 * second copy to compare with. New bytes have to be filled in before the check, because it runs
 * over the full size.
 */
#include "platform/byte_buffer.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

namespace {

// A recognisable byte for each position.
std::uint8_t byteAt(std::size_t i) {
    // The second term breaks the repeat of i * 7 every 256 bytes, so a block that lands in the
    // wrong place shows: index 0 gives 0, but 4096 gives 28672 + 16, which is 16 as a byte.
    return static_cast<std::uint8_t>(i * 7 + i / 251);
}

void fill(platform::ByteBuffer& buffer, std::size_t from) {
    for (std::size_t i = from; i < buffer.size(); ++i)
        buffer[i] = byteAt(i);
}

bool holdsPattern(const platform::ByteBuffer& buffer) {
    for (std::size_t i = 0; i < buffer.size(); ++i) {
        if (buffer[i] != byteAt(i)) return false;
    }
    return true;
}

TEST(ByteBuffer, GrowingKeepsTheBytesAcrossSmallAndPagedMemory) {
    // Sizes that stay small, cross into memory of whole pages, and grow within it by less than
    // a large page and by many.
    const std::vector<std::size_t> sizes = {0,          1,        4096,           (1u << 20) - 1,
                                            (1u << 20), 3u << 20, (3u << 20) + 5, 50u << 20};
    platform::ByteBuffer buffer;
    std::size_t filled = 0;
    for (std::size_t size : sizes) {
        buffer.resize(size);
        EXPECT_EQ(buffer.size(), size);
        EXPECT_GE(buffer.capacity(), size);
        // Only the bytes from the old size on are written, so the earlier ones match only if the
        // growth carried them over.
        fill(buffer, filled);
        filled = size;
        EXPECT_TRUE(holdsPattern(buffer)) << size;
    }
    // Reserving more keeps the size and the bytes; clearing keeps the room.
    const std::size_t room = buffer.capacity() + (5u << 20);
    buffer.reserve(room);
    EXPECT_EQ(buffer.capacity(), room);
    EXPECT_EQ(buffer.size(), filled);
    EXPECT_TRUE(holdsPattern(buffer));
    buffer.clear();
    EXPECT_TRUE(buffer.empty());
    EXPECT_EQ(buffer.capacity(), room);
}

TEST(ByteBuffer, CopiesAreEqualAndApartAndMovesLeaveAnEmptyBuffer) {
    for (std::size_t size : {std::size_t{10}, std::size_t{2} << 20}) {
        platform::ByteBuffer original;
        original.resize(size);
        fill(original, 0);

        platform::ByteBuffer copy = original;
        ASSERT_EQ(copy.size(), size);
        EXPECT_TRUE(holdsPattern(copy));
        copy[0] = static_cast<std::uint8_t>(copy[0] + 1);
        EXPECT_TRUE(holdsPattern(original)) << "a copy shares no bytes";

        platform::ByteBuffer assigned;
        // Starts with 3 bytes, which the assignment must replace together with the size.
        assigned.resize(3);
        assigned = original;
        EXPECT_TRUE(holdsPattern(assigned));
        EXPECT_EQ(assigned.size(), size);

        platform::ByteBuffer moved = std::move(original);
        EXPECT_TRUE(holdsPattern(moved));
        EXPECT_EQ(original.size(), 0u);      // NOLINT(bugprone-use-after-move)
        EXPECT_EQ(original.capacity(), 0u);  // NOLINT(bugprone-use-after-move)
        platform::ByteBuffer target;
        // Twice the size, so an old size left standing by the move would show.
        target.resize(size * 2);
        target = std::move(moved);
        EXPECT_EQ(target.size(), size);
        EXPECT_TRUE(holdsPattern(target));
    }
    const std::vector<std::uint8_t> bytes = {1, 2, 3};
    const platform::ByteBuffer fromRange(bytes.begin(), bytes.end());
    EXPECT_EQ(std::vector<std::uint8_t>(fromRange.begin(), fromRange.end()), bytes);
}

}  // namespace
