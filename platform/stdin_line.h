#pragma once

#include <optional>
#include <string>

namespace platform {

// A line of standard input without its line end ("\n" or "\r\n"); nullopt at the input's end
// (or when it cannot be read) before any byte of a line. A last line without a line end is
// still a line.
std::optional<std::string> readStdinLine();

}  // namespace platform
