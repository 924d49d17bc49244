#pragma once

#include <cstddef>
#include <cstdint>
#include <limits>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

// The text conversions of the whole program: one UTF-8 decoder, one UTF-16 coder. Text inside
// the program is UTF-8; UTF-16 is what Windows calls and clipboards speak.

inline constexpr char32_t kReplacementCharacter = 0xFFFD;

// Length (1 to 4) of the well-formed UTF-8 sequence at the start of `bytes`, its code point in
// `point`; 0 when the first byte starts none: a stray continuation byte, a sequence cut short,
// an overlong form, a surrogate or a value beyond U+10FFFF.
std::size_t decodeUtf8Sequence(std::string_view bytes, char32_t& point);

// The characters of UTF-8 text; each byte outside a well-formed sequence stands for one U+FFFD.
std::vector<char32_t> codePointsOfUtf8(std::string_view text);

// What becomes of a surrogate that is not part of a pair. Text (the clipboard, a font's names)
// replaces it with U+FFFD. Names from the system are opaque sequences of 16-bit units and keep
// it, in WTF-8: the surrogate encoded like any other code point (ED A0 80 to ED BF BF), so that
// such a name converts back to the very units it came from. Valid UTF-16 converts alike in
// both modes.
enum class LoneSurrogates { Replace, Keep };

// UTF-8 text as UTF-16 code units, each byte outside a well-formed sequence as one U+FFFD; at
// most `limit` units, the last pair possibly cut. With LoneSurrogates::Keep an encoded
// surrogate (WTF-8) becomes that unit instead of three U+FFFD.
std::vector<std::uint16_t> utf16OfUtf8(std::string_view text,
                                       std::size_t limit = std::numeric_limits<std::size_t>::max(),
                                       LoneSurrogates lone = LoneSurrogates::Replace);

// UTF-16 code units as UTF-8; a surrogate that is not part of a pair becomes U+FFFD, or with
// LoneSurrogates::Keep its own WTF-8 sequence.
std::string utf8OfUtf16(std::span<const std::uint16_t> units,
                        LoneSurrogates lone = LoneSurrogates::Replace);

}  // namespace platform
