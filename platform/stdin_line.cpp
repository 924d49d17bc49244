/*
 * Assembles a line from readStdinByte one byte at a time and asks for none past the line feed, so
 * the next call starts on the following line.
 */
#include "platform/stdin_line.h"

#include "platform/console.h"

namespace platform {

std::optional<std::string> readStdinLine() {
    std::string line;
    for (;;) {
        auto byte = readStdinByte();
        if (!byte || !*byte) {
            if (line.empty()) return std::nullopt;
            return line;
        }
        if (**byte == '\n') break;
        line += static_cast<char>(**byte);
    }
    if (!line.empty() && line.back() == '\r') line.pop_back();
    return line;
}

}  // namespace platform
