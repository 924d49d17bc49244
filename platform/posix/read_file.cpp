#include "platform/read_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <optional>

#include "platform/posix/system_error.h"

namespace platform {

std::expected<std::vector<std::uint8_t>, ReadFailure> readWholeFile(const std::string& path,
                                                                    std::size_t limit) {
    int fd;
    do {
        // Non-blocking, so that a FIFO named like a font cannot stall the batch: reading one then
        // fails or ends at once. For regular files the flag changes nothing.
        fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0)
        return std::unexpected(ReadFailure{ReadStep::Open, systemError("open " + path, errno)});

    std::vector<std::uint8_t> bytes;
    std::optional<Error> failure;
    constexpr std::size_t kChunk = 64 * 1024;
    for (;;) {
        // One byte beyond the limit tells a file of exactly `limit` bytes from a longer one.
        const std::size_t room = std::min(kChunk, limit + 1 - bytes.size());
        const std::size_t old = bytes.size();
        bytes.resize(old + room);
        const ssize_t got = ::read(fd, bytes.data() + old, room);
        if (got < 0) {
            bytes.resize(old);
            if (errno == EINTR) continue;
            failure = systemError("read " + path, errno);
            break;
        }
        bytes.resize(old + static_cast<std::size_t>(got));
        if (got == 0) break;
        if (bytes.size() > limit) {
            failure =
                Error{"read " + path + ": file is larger than " + std::to_string(limit) + " bytes",
                      EFBIG};
            break;
        }
    }
    ::close(fd);  // a read-only descriptor loses nothing when its close fails
    if (failure) return std::unexpected(ReadFailure{ReadStep::Read, *failure});
    return bytes;
}

}  // namespace platform
