#include "platform/absolute_path.h"

#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <memory>

#include "platform/path.h"
#include "platform/posix/system_error.h"

namespace platform {

std::expected<std::string, Error> absolutePath(const std::string& path) {
    // Cleaned as the walk cleans every path it forms below a folder, so that the folder and the
    // files found in it are recorded alike. The current folder's path holds no links, so a
    // leading ".." taken off it leads where the system would go.
    if (!path.empty() && path[0] == '/') return cleanPath(path, PathStyle::Posix);
    std::unique_ptr<char, decltype(&std::free)> current(::getcwd(nullptr, 0), &std::free);
    if (!current) return std::unexpected(systemError("getcwd", errno));
    return cleanPath(std::string(current.get()) + "/" + path, PathStyle::Posix);
}

}  // namespace platform
