/*
 * Converts between UTF-8, code points and UTF-16. Both conversions of whole UTF-8 text advance
 * through nextCharacter, which relies on decodeUtf8Sequence and uses up at least one byte, so
 * their loops end on malformed input too. The way back joins surrogate pairs and writes through
 * appendUtf8. Under LoneSurrogates::Keep lone surrogates take a path of their own:
 * encodedSurrogate on the way to UTF-16, appendUtf8's three-byte form on the way back.
 */
#include "platform/unicode.h"

#include <algorithm>

namespace platform {

namespace {

bool isHighSurrogate(std::uint32_t unit) {
    return unit >= 0xD800 && unit <= 0xDBFF;
}

bool isLowSurrogate(std::uint32_t unit) {
    return unit >= 0xDC00 && unit <= 0xDFFF;
}

// Does not check `point`: a surrogate takes the three-byte branch, so 0xD800 comes out as ED A0
// 80, which LoneSurrogates::Keep depends on.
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

// The character at the start of non-empty `bytes` and the bytes it takes: a well-formed
// sequence, or one byte standing for U+FFFD.
std::size_t nextCharacter(std::string_view bytes, char32_t& point) {
    if (std::size_t used = decodeUtf8Sequence(bytes, point)) return used;
    // Only one byte is given up, so decoding resumes at the very next: E4 41 gives U+FFFD and then
    // "A".
    point = kReplacementCharacter;
    return 1;
}

// The surrogate that WTF-8 encodes at the start of `bytes` (ED A0 80 to ED BF BF); 0 for none.
char32_t encodedSurrogate(std::string_view bytes) {
    if (bytes.size() < 3) return 0;
    const auto at = [&bytes](std::size_t i) { return static_cast<std::uint8_t>(bytes[i]); };
    if (at(0) != 0xED || at(1) < 0xA0 || at(1) > 0xBF || at(2) < 0x80 || at(2) > 0xBF) return 0;
    // The lead byte ED supplies 0xD000 and the other two six bits each: for ED A0 80, 0xD000 |
    // 0x800 | 0 is 0xD800.
    return 0xD000 | ((at(1) & 0x3Fu) << 6) | (at(2) & 0x3Fu);
}

}  // namespace

std::size_t decodeUtf8Sequence(std::string_view bytes, char32_t& point) {
    if (bytes.empty()) return 0;
    auto at = [&bytes](std::size_t i) { return static_cast<std::uint8_t>(bytes[i]); };
    const std::uint8_t lead = at(0);
    if (lead < 0x80) {
        point = lead;
        return 1;
    }
    std::size_t length = 0;
    std::uint32_t value = 0;
    // The second byte's range rules out overlong forms, surrogates and values past U+10FFFF.
    std::uint8_t low = 0x80, high = 0xBF;
    // C0 and C1 are not accepted as leads: their two-byte forms could only hold values below 0x80.
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
        value = lead & 0x1Fu;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        value = lead & 0x0Fu;
        // E0 9F BF would be 0x7FF, which fits in two bytes, and ED A0 80 would be 0xD800.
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
        const std::uint8_t next = at(i);
        if (i == 1 ? (next < low || next > high) : (next < 0x80 || next > 0xBF)) return 0;
        value = (value << 6) | (next & 0x3Fu);
    }
    // Written only on success, so a failed decode leaves the caller's `point` as it was.
    point = value;
    return length;
}

std::vector<char32_t> codePointsOfUtf8(std::string_view text) {
    std::vector<char32_t> characters;
    characters.reserve(text.size());
    while (!text.empty()) {
        char32_t point = 0;
        text.remove_prefix(nextCharacter(text, point));
        characters.push_back(point);
    }
    return characters;
}

std::vector<std::uint16_t> utf16OfUtf8(std::string_view text, std::size_t limit,
                                       LoneSurrogates lone) {
    std::vector<std::uint16_t> units;
    // No character gives more units than it has bytes; the extra one is for a pair that starts at
    // the last place under `limit`.
    units.reserve(std::min(text.size(), limit) + 1);
    while (!text.empty() && units.size() < limit) {
        char32_t point = 0;
        if (lone == LoneSurrogates::Keep && (point = encodedSurrogate(text)) != 0) {
            text.remove_prefix(3);
            units.push_back(static_cast<std::uint16_t>(point));
            continue;
        }
        text.remove_prefix(nextCharacter(text, point));
        if (point < 0x10000) {
            units.push_back(static_cast<std::uint16_t>(point));
        } else {
            // U+1F600 leaves 0xF600: its upper bits 0x3D give 0xD83D, its lower ten 0x200 give
            // 0xDE00.
            point -= 0x10000;
            units.push_back(static_cast<std::uint16_t>(0xD800 + (point >> 10)));
            units.push_back(static_cast<std::uint16_t>(0xDC00 + (point & 0x3FF)));
        }
    }
    if (units.size() > limit) units.resize(limit);
    return units;
}

std::string utf8OfUtf16(std::span<const std::uint16_t> units, LoneSurrogates lone) {
    std::string out;
    out.reserve(units.size());
    for (std::size_t i = 0; i < units.size(); ++i) {
        const std::uint32_t unit = units[i];
        // The bound check makes a high half at the very end count as lone.
        if (isHighSurrogate(unit) && i + 1 < units.size() && isLowSurrogate(units[i + 1])) {
            appendUtf8(out, 0x10000 + ((unit - 0xD800) << 10) + (units[i + 1] - 0xDC00u));
            ++i;
        } else if (isHighSurrogate(unit) || isLowSurrogate(unit)) {
            appendUtf8(out, lone == LoneSurrogates::Keep ? static_cast<char32_t>(unit)
                                                     : kReplacementCharacter);
        } else {
            appendUtf8(out, unit);
        }
    }
    return out;
}

}  // namespace platform
