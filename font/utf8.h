#pragma once

#include <string_view>
#include <vector>

namespace font {

// The characters of UTF-8 text. Each byte that does not belong to a valid sequence (a stray
// continuation byte, a cut or overlong sequence, a surrogate, a value beyond U+10FFFF) stands
// for one U+FFFD.
std::vector<char32_t> decodeUtf8(std::string_view text);

}  // namespace font
