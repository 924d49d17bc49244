#pragma once

#include <string>
#include <string_view>

namespace font {

// `bytes` in double quotes with quotes, backslashes, control characters, invalid UTF-8 bytes
// and characters that do not print escaped ("\n", "\x01", "\u00a0"), so that any text prints
// as one readable token.
std::string quoted(std::string_view bytes);

}  // namespace font
