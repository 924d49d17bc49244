#include "platform/file_lock.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

#include "platform/posix/system_error.h"

namespace platform {

std::expected<File, Error> openForLocking(const std::string& path) {
    int fd;
    do {
        fd = ::open(path.c_str(), O_RDWR | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0) return std::unexpected(systemError("open " + path, errno));
    return File(fd, path);
}

std::expected<bool, Error> tryLock(const File& file, LockSlot slot) {
    // Open-file-description locks: held by this opening alone, so that no other opening of the
    // same file in this process (undo reads the journal through its own) lets go of it at its
    // close, as a classic fcntl lock would; and unlike flock, one byte each.
    struct flock lock {};
    lock.l_type = F_WRLCK;
    lock.l_whence = SEEK_SET;
    lock.l_start = (off_t{1} << 62) + (slot == LockSlot::Batch ? 0 : 1);
    lock.l_len = 1;
    int result;
    do {
        result = ::fcntl(static_cast<int>(file.handle), F_OFD_SETLK, &lock);
    } while (result != 0 && errno == EINTR);
    if (result == 0) return true;
    if (errno == EAGAIN || errno == EACCES) return false;
    return std::unexpected(systemError("lock " + file.path, errno));
}

}  // namespace platform
