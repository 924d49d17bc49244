#pragma once

#include <cstdint>
#include <expected>
#include <optional>
#include <string_view>

#include "platform/error.h"

namespace platform {

// Writes UTF-8 text to standard output / standard error at once, without buffering.
void writeStdout(std::string_view text);
void writeStderr(std::string_view text);

// Reads exactly one byte of standard input (UTF-8 on every platform); nullopt at its end.
std::expected<std::optional<std::uint8_t>, Error> readStdinByte();

}  // namespace platform
