#pragma once

#include <array>
#include <string>

namespace batch {

// The lines every preview shows, from the top, in UTF-8. Line 0 is the font's name, written
// by the naming step before each preview; line 1 stays empty.
extern std::array<std::string, 8> text;

// Font size in points of each line of `text`; entry 8 belongs to no line.
extern std::array<double, 9> textsize;

}  // namespace batch
