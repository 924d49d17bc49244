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

// True when this process is alone in its console and that console's window is shown, as when
// Windows opened the window for it (a double-click in File Explorer): the window closes when the
// process ends. Not for a console hidden by the program that started this one, nor one without
// a window; never on systems without console windows of their own.
bool consoleOfItsOwn();

}  // namespace platform
