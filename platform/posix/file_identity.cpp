/*
 * Tells files apart by device and inode number, asked of stat for a path or taken from the stamp
 * of an open file. The identity's path stays empty, so equality rests on the numbers alone.
 */
#include "platform/file_identity.h"

#include <sys/stat.h>

#include <cerrno>

#include "platform/file_stamp.h"
#include "platform/posix/system_error.h"

namespace platform {

std::expected<FileIdentity, Error> fileIdentity(const std::string& path) {
    struct stat status {};
    int result;
    do {
        result = ::stat(path.c_str(), &status);
    } while (result != 0 && errno == EINTR);
    if (result != 0) return std::unexpected(systemError("stat " + path, errno));
    return FileIdentity{static_cast<std::uint64_t>(status.st_dev),
                        static_cast<std::uint64_t>(status.st_ino), 0, {}};
}

std::expected<FileIdentity, Error> fileIdentity(const File& file) {
    auto stamp = fileStamp(file);
    if (!stamp) return std::unexpected(stamp.error());
    return fileIdentity(file, *stamp);
}

FileIdentity fileIdentity(const File&, const FileStamp& stamp) {
    return FileIdentity{stamp.device, stamp.file, stamp.fileHigh, {}};
}

// Letter case is left as it is: "A.ttf" and "a.ttf" get different keys.
std::string nameKey(const std::string& path) { return path; }

}  // namespace platform
