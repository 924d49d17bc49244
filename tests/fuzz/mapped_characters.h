#pragma once

#include <cstddef>
#include <vector>

#include "font/truetype.h"

namespace fuzzsupport {

// The characters that the font's chosen character map covers, segment by segment (format 4)
// or group by group (format 12), each with the glyph it maps to not 0; at most `limit`.
std::vector<char32_t> mappedCharacters(const font::TrueTypeFont& font, std::size_t limit);

}  // namespace fuzzsupport
