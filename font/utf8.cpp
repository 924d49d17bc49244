/*
 * Turns UTF-8 bytes into code points in one forward pass: the lead byte picks the sequence length
 * and the range of the second byte, and a fault costs a single byte, so the scan resumes at the
 * very next one.
 */
#include "font/utf8.h"

#include <cstddef>
#include <cstdint>

namespace font {

namespace {

constexpr char32_t kReplacement = 0xFFFD;

bool isContinuation(std::uint8_t byte) {
    return (byte & 0xC0) == 0x80;
}

}  // namespace

std::vector<char32_t> decodeUtf8(std::string_view text) {
    std::vector<char32_t> characters;
    // A byte yields at most one character, so this reservation covers the whole text.
    characters.reserve(text.size());
    std::size_t i = 0;
    while (i < text.size()) {
        const auto lead = static_cast<std::uint8_t>(text[i]);
        std::size_t length = 0;
        char32_t value = 0;
        // The second byte's range rules out overlong forms, surrogates and values past U+10FFFF.
        std::uint8_t low = 0x80, high = 0xBF;
        if (lead < 0x80) {
            characters.push_back(lead);
            ++i;
            continue;
        } else if (lead >= 0xC2 && lead <= 0xDF) {
            length = 2, value = lead & 0x1Fu;
        } else if (lead >= 0xE0 && lead <= 0xEF) {
            length = 3, value = lead & 0x0Fu;
            if (lead == 0xE0) low = 0xA0;
            if (lead == 0xED) high = 0x9F;
        } else if (lead >= 0xF0 && lead <= 0xF4) {
            length = 4, value = lead & 0x07u;
            if (lead == 0xF0) low = 0x90;
            if (lead == 0xF4) high = 0x8F;
        }
        // Length 0 marks a byte that cannot start a sequence, such as 0x80 or 0xC0.
        bool valid = length != 0 && text.size() - i >= length;
        for (std::size_t k = 1; valid && k < length; ++k) {
            const auto byte = static_cast<std::uint8_t>(text[i + k]);
            if (k == 1 ? (byte < low || byte > high) : !isContinuation(byte)) valid = false;
            value = value << 6 | (byte & 0x3Fu);
        }
        if (valid) {
            characters.push_back(value);
            i += length;
        } else {
            characters.push_back(kReplacement);
            // Only the lead byte is consumed: E2 82 41 gives two U+FFFD and then 'A'.
            ++i;
        }
    }
    return characters;
}

}  // namespace font
