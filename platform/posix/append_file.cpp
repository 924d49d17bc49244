/*
 * Opens files with O_APPEND, so that each write lands at the file's current end, and repeats an
 * open that a signal interrupted.
 */
#include "platform/append_file.h"

#include <fcntl.h>

#include <cerrno>

#include "platform/posix/system_error.h"

namespace platform {

std::expected<File, Error> createForAppending(const std::string& path) {
    int fd;
    do {
        // O_EXCL makes any entry already at the path, even a dangling link, fail with EEXIST; mode
        // 0600 lets only the owner read or write the new file.
        fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_APPEND | O_CLOEXEC | O_NOCTTY,
                    0600);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0) return std::unexpected(systemError("open " + path, errno));
    return File(fd, path);
}

std::expected<File, Error> openForAppending(const std::string& path) {
    int fd;
    do {
        fd = ::open(path.c_str(), O_WRONLY | O_APPEND | O_CLOEXEC | O_NOCTTY);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0) return std::unexpected(systemError("open " + path, errno));
    return File(fd, path);
}

}  // namespace platform
