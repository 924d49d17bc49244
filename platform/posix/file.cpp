#include "platform/file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <utility>

#include "platform/posix/system_error.h"

namespace platform {

File::File(File&& other) noexcept
    : handle(std::exchange(other.handle, -1)), path(std::move(other.path)) {}

File& File::operator=(File&& other) noexcept {
    if (this != &other) {
        closeFile(*this);
        handle = std::exchange(other.handle, -1);
        path = std::move(other.path);
    }
    return *this;
}

File::~File() {
    closeFile(*this);
}

std::expected<File, Error> openForReading(const std::string& path) {
    int fd;
    do {
        // Non-blocking, so that a FIFO named like a font cannot stall the batch: reading one then
        // fails or ends at once. For regular files the flag changes nothing.
        fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0) return std::unexpected(systemError("open " + path, errno));
    return File(fd, path);
}

std::expected<File, Error> createOrEmpty(const std::string& path) {
    int fd;
    do {
        // Non-blocking for the same reason: a FIFO in the way must not stall the batch. A link
        // in the way is refused (ELOOP): what it leads to may lie anywhere.
        fd = ::open(path.c_str(),
                    O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC | O_NONBLOCK | O_NOCTTY | O_NOFOLLOW,
                    0666);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0) return std::unexpected(systemError("open " + path, errno));
    return File(fd, path);
}

bool isRegularFile(const File& file) {
    struct stat status {};
    return ::fstat(static_cast<int>(file.handle), &status) == 0 && S_ISREG(status.st_mode);
}

std::expected<void, Error> writeAll(const File& file, std::span<const std::uint8_t> bytes) {
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t put =
            ::write(static_cast<int>(file.handle), bytes.data() + done, bytes.size() - done);
        if (put < 0) {
            if (errno == EINTR) continue;
            return std::unexpected(systemError("write " + file.path, errno));
        }
        done += static_cast<std::size_t>(put);
    }
    return {};
}

std::expected<std::size_t, Error> readAt(const File& file, std::uint64_t offset,
                                         std::span<std::uint8_t> into) {
    std::size_t done = 0;
    while (done < into.size()) {
        const ssize_t got = ::pread(static_cast<int>(file.handle), into.data() + done,
                                    into.size() - done, static_cast<off_t>(offset + done));
        if (got < 0) {
            if (errno == EINTR) continue;
            return std::unexpected(systemError("read " + file.path, errno));
        }
        if (got == 0) break;
        done += static_cast<std::size_t>(got);
    }
    return done;
}

std::expected<std::uint64_t, Error> fileSize(const File& file) {
    struct stat status {};
    if (::fstat(static_cast<int>(file.handle), &status) != 0)
        return std::unexpected(systemError("read " + file.path, errno));
    return static_cast<std::uint64_t>(status.st_size);
}

void closeFile(File& file) {
    // Nobody acts on a failed close here: a reader has nothing to flush, and a written file is
    // closed with closeChecked.
    if (file.handle >= 0) ::close(static_cast<int>(std::exchange(file.handle, -1)));
}

std::expected<void, Error> closeChecked(File& file) {
    if (file.handle < 0) return {};
    // Retrying after EINTR could close a descriptor that another thread has just been given.
    if (::close(static_cast<int>(std::exchange(file.handle, -1))) != 0 && errno != EINTR)
        return std::unexpected(systemError("write " + file.path, errno));
    return {};
}

std::expected<void, Error> truncateToEmpty(const File& file) {
    int result;
    do {
        result = ::ftruncate(static_cast<int>(file.handle), 0);
    } while (result != 0 && errno == EINTR);
    if (result != 0) return std::unexpected(systemError("write " + file.path, errno));
    return {};
}

}  // namespace platform
