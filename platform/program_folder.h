#pragma once

#include <optional>
#include <string>

namespace platform {

// The folder that holds the running program's file, without a trailing separator; nullopt
// when the system cannot tell. Worked out once.
std::optional<std::string> programFolder();

}  // namespace platform
