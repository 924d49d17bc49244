#pragma once

#include <string>
#include <string_view>

namespace font {

// `bytes` between double quotes, with quotes, backslashes, control characters and bytes that
// are not valid UTF-8 written as escapes, so that any tag prints as one readable token.
std::string quoted(std::string_view bytes);

}  // namespace font
