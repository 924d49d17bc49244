#pragma once

#include <string>
#include <vector>

namespace platform {

// The program's command line as UTF-8, program name first: `argv` itself on POSIX; on Windows
// read again from the wide command line, since there `argv` is in the ANSI code page and loses
// every character outside it.
std::vector<std::string> commandLineArguments(int argc, char** argv);

}  // namespace platform
