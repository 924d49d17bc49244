#pragma once

#include <cstdint>
#include <span>
#include <string>

#include "platform/file.h"

namespace fuzzsupport {

// An open file holding `bytes`, in memory only, so that code which reads files can be fed
// fuzz inputs without touching the disk.
platform::File memoryFile(std::span<const std::uint8_t> bytes);

// A path that opens the same data (the file's /proc/self/fd entry); valid while `file` is open.
std::string pathOf(const platform::File& file);

// Ends the process with a message: an input broke a rule the program relies on.
[[noreturn]] void fail(const std::string& what);

}  // namespace fuzzsupport
