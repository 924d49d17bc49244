#pragma once

#include <optional>
#include <span>
#include <string>
#include <vector>

#include "platform/error.h"

namespace platform {

struct ProcessResult {
    std::string output;            // everything the command wrote to standard output
    std::optional<Error> failure;  // could not start, or "exit status N", or a signal
};

// Runs `program`, found on PATH and started without a shell, with `args`. Its standard input
// and standard error are the null device; the call returns once the command has ended. On
// Windows the arguments of cmd, which parses its command line itself, go as they are written.
ProcessResult runCollectingOutput(const std::string& program, std::span<const std::string> args);

// This process's id.
unsigned long currentProcessId();

// The command that hands a web address to the user's default browser: program, then arguments.
// On Windows that is cmd's "start", the address written so that cmd takes it as it is.
std::vector<std::string> openUrlCommand(const std::string& url);

}  // namespace platform
