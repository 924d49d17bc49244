#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>

#include "platform/console.h"
#include "platform/posix/system_error.h"

namespace platform {

namespace {

void writeAll(int fd, std::string_view text) {
    while (!text.empty()) {
        ssize_t written = ::write(fd, text.data(), text.size());
        if (written < 0) {
            if (errno == EINTR) continue;
            return;  // a closed console has nobody left to tell
        }
        text.remove_prefix(static_cast<std::size_t>(written));
    }
}

}  // namespace

void writeStdout(std::string_view text) {
    writeAll(STDOUT_FILENO, text);
}

void writeStderr(std::string_view text) {
    writeAll(STDERR_FILENO, text);
}

std::expected<std::optional<std::uint8_t>, Error> readStdinByte() {
    // One byte per call, straight from the descriptor: nothing beyond what the caller
    // consumes is taken from the input, so it stays there for the next reader.
    for (;;) {
        unsigned char byte = 0;
        ssize_t got = ::read(STDIN_FILENO, &byte, 1);
        if (got == 1) return byte;
        if (got == 0) return std::nullopt;
        if (errno == EINTR) continue;
        return std::unexpected(systemError("read standard input", errno));
    }
}

bool consoleOfItsOwn() { return false; }

}  // namespace platform
