#include "platform/file_identity.h"

#include <sys/stat.h>

#include <cerrno>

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
                        static_cast<std::uint64_t>(status.st_ino)};
}

}  // namespace platform
