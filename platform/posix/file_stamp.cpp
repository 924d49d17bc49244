/*
 * Turns a stat result into a stamp, from an open descriptor or from a path. Both ways go through
 * stampOf, so an unchanged file gets equal stamps from either.
 */
#include "platform/file_stamp.h"

#include <sys/stat.h>

#include <cerrno>

#include "platform/posix/system_error.h"

namespace platform {

namespace {

// Seconds and nanoseconds are joined into one count, which 64 bits hold for about 292 years either
// side of 1970.
FileStamp stampOf(const struct stat& status) {
    return FileStamp{
        .device = static_cast<std::uint64_t>(status.st_dev),
        .file = static_cast<std::uint64_t>(status.st_ino),
        .size = static_cast<std::uint64_t>(status.st_size),
        .modified = static_cast<std::int64_t>(status.st_mtim.tv_sec) * 1'000'000'000 +
                    static_cast<std::int64_t>(status.st_mtim.tv_nsec),
    };
}

}  // namespace

std::expected<FileStamp, Error> fileStamp(const File& file) {
    struct stat status {};
    if (::fstat(static_cast<int>(file.handle), &status) != 0)
        return std::unexpected(systemError("read " + file.path, errno));
    return stampOf(status);
}

std::expected<FileStamp, Error> fileStamp(const std::string& path) {
    struct stat status {};
    int result;
    do {
        result = ::stat(path.c_str(), &status);
    } while (result != 0 && errno == EINTR);
    if (result != 0) return std::unexpected(systemError("stat " + path, errno));
    return stampOf(status);
}

std::int64_t unixSecondsOf(std::int64_t modified) {
    // Nanoseconds since 1970.
    constexpr std::int64_t kPerSecond = 1'000'000'000;
    // Integer division cuts toward zero, so a time before 1970 is negated, rounded up and negated
    // back: -1 gives -(1000000000 / 1000000000) = -1 rather than 0, and exactly -1000000000 gives
    // -1 too.
    return modified >= 0 ? modified / kPerSecond : -((-modified + kPerSecond - 1) / kPerSecond);
}

}  // namespace platform
