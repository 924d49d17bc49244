#include "clipboard/text.h"

#include <algorithm>

namespace clipboard {

namespace {

constexpr char32_t kReplacement = 0xFFFD;

bool isHighSurrogate(std::uint32_t unit) {
    return unit >= 0xD800 && unit <= 0xDBFF;
}

bool isLowSurrogate(std::uint32_t unit) {
    return unit >= 0xDC00 && unit <= 0xDFFF;
}

void appendUtf8(std::string& out, char32_t point) {
    auto byte = [&out](std::uint32_t value) { out.push_back(static_cast<char>(value)); };
    if (point < 0x80) {
        byte(point);
    } else if (point < 0x800) {
        byte(0xC0 | (point >> 6));
        byte(0x80 | (point & 0x3F));
    } else if (point < 0x10000) {
        byte(0xE0 | (point >> 12));
        byte(0x80 | ((point >> 6) & 0x3F));
        byte(0x80 | (point & 0x3F));
    } else {
        byte(0xF0 | (point >> 18));
        byte(0x80 | ((point >> 12) & 0x3F));
        byte(0x80 | ((point >> 6) & 0x3F));
        byte(0x80 | (point & 0x3F));
    }
}

void appendUnits(std::vector<std::uint16_t>& out, char32_t point) {
    if (point < 0x10000) {
        out.push_back(static_cast<std::uint16_t>(point));
        return;
    }
    point -= 0x10000;
    out.push_back(static_cast<std::uint16_t>(0xD800 + (point >> 10)));
    out.push_back(static_cast<std::uint16_t>(0xDC00 + (point & 0x3FF)));
}

// Length of the well-formed UTF-8 sequence at the start of `bytes` and its code point, or
// 0 when the first byte starts none (overlong forms and encoded surrogates included).
std::size_t decodeUtf8(std::string_view bytes, char32_t& point) {
    auto at = [&bytes](std::size_t i) { return static_cast<std::uint8_t>(bytes[i]); };
    std::uint8_t lead = at(0);
    if (lead < 0x80) {
        point = lead;
        return 1;
    }
    std::size_t length = 0;
    std::uint32_t value = 0;
    std::uint8_t low = 0x80, high = 0xBF;  // allowed range of the second byte
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
        value = lead & 0x1Fu;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        value = lead & 0x0Fu;
        if (lead == 0xE0) low = 0xA0;
        if (lead == 0xED) high = 0x9F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        value = lead & 0x07u;
        if (lead == 0xF0) low = 0x90;
        if (lead == 0xF4) high = 0x8F;
    } else {
        return 0;
    }
    if (bytes.size() < length) return 0;
    for (std::size_t i = 1; i < length; ++i) {
        std::uint8_t next = at(i);
        if (i == 1 ? (next < low || next > high) : (next < 0x80 || next > 0xBF)) return 0;
        value = (value << 6) | (next & 0x3Fu);
    }
    point = value;
    return length;
}

}  // namespace

std::string textFromUnits(std::span<const std::uint16_t> block) {
    std::span<const std::uint16_t> units = block.first(std::min(block.size(), kTextCap));
    units = units.first(
        static_cast<std::size_t>(std::find(units.begin(), units.end(), 0) - units.begin()));
    std::string out;
    out.reserve(units.size());
    for (std::size_t i = 0; i < units.size(); ++i) {
        std::uint32_t unit = units[i];
        if (isHighSurrogate(unit) && i + 1 < units.size() && isLowSurrogate(units[i + 1])) {
            appendUtf8(out, 0x10000 + ((unit - 0xD800) << 10) + (units[i + 1] - 0xDC00u));
            ++i;
        } else if (isHighSurrogate(unit) || isLowSurrogate(unit)) {
            appendUtf8(out, kReplacement);
        } else {
            appendUtf8(out, unit);
        }
    }
    return out;
}

std::vector<std::uint16_t> unitsFromUtf8(std::string_view bytes, std::size_t limit) {
    std::vector<std::uint16_t> out;
    out.reserve(std::min(bytes.size(), limit) + 1);
    while (!bytes.empty() && out.size() < limit) {
        char32_t point = kReplacement;
        std::size_t used = decodeUtf8(bytes, point);
        if (used == 0) {
            point = kReplacement;
            used = 1;
        }
        appendUnits(out, point);
        bytes.remove_prefix(used);
    }
    if (out.size() > limit) out.resize(limit);
    return out;
}

std::vector<std::uint16_t> unitsFromLatin1(std::string_view bytes, std::size_t limit) {
    std::vector<std::uint16_t> out;
    bytes = bytes.substr(0, limit);
    out.reserve(bytes.size() + 1);
    for (char byte : bytes)
        out.push_back(static_cast<std::uint8_t>(byte));
    return out;
}

}  // namespace clipboard
