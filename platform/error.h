#pragma once

#include <string>

namespace platform {

// A failed operating-system call: the text the user sees and the system's own code.
struct Error {
    std::string text;  // e.g. "open /fonts/a.ttf: no such file or directory"
    long code = 0;     // errno on POSIX, GetLastError() on Windows; 0 when there is none
};

}  // namespace platform
