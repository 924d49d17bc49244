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
// and standard error are the null device; the call returns once the command has ended.
ProcessResult runCollectingOutput(const std::string& program, std::span<const std::string> args);

// This process's id.
unsigned long currentProcessId();

// The command that hands a web address to the user's default browser: program, then arguments.
std::vector<std::string> openUrlCommand(const std::string& url);

}  // namespace platform
