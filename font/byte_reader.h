#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

namespace font {

// Bounds-checked big-endian reading over a byte span: every read either succeeds in full or
// gives nullopt and leaves the position where it was. This is the only way font bytes are read.
struct ByteReader {
    std::span<const std::uint8_t> bytes;
    std::size_t position = 0;

    explicit ByteReader(std::span<const std::uint8_t> data, std::size_t start = 0)
        : bytes(data), position(start <= data.size() ? start : data.size()) {}

    std::size_t remaining() const { return bytes.size() - position; }
    bool atEnd() const { return position == bytes.size(); }

    std::optional<std::span<const std::uint8_t>> take(std::size_t count) {
        if (count > remaining()) return std::nullopt;
        auto taken = bytes.subspan(position, count);
        position += count;
        return taken;
    }

    bool skip(std::size_t count) { return take(count).has_value(); }

    std::optional<std::uint8_t> u8() {
        if (remaining() < 1) return std::nullopt;
        return bytes[position++];
    }

    std::optional<std::uint16_t> u16() {
        auto b = take(2);
        if (!b) return std::nullopt;
        return static_cast<std::uint16_t>((*b)[0] << 8 | (*b)[1]);
    }

    std::optional<std::int16_t> i16() {
        auto value = u16();
        if (!value) return std::nullopt;
        return static_cast<std::int16_t>(*value);
    }

    std::optional<std::uint32_t> u32() {
        auto b = take(4);
        if (!b) return std::nullopt;
        return static_cast<std::uint32_t>((*b)[0]) << 24 |
               static_cast<std::uint32_t>((*b)[1]) << 16 |
               static_cast<std::uint32_t>((*b)[2]) << 8 | static_cast<std::uint32_t>((*b)[3]);
    }
};

// A four-byte table tag as a big-endian number, e.g. tag("name").
constexpr std::uint32_t tag(const char (&text)[5]) {
    return static_cast<std::uint32_t>(static_cast<unsigned char>(text[0])) << 24 |
           static_cast<std::uint32_t>(static_cast<unsigned char>(text[1])) << 16 |
           static_cast<std::uint32_t>(static_cast<unsigned char>(text[2])) << 8 |
           static_cast<std::uint32_t>(static_cast<unsigned char>(text[3]));
}

}  // namespace font
