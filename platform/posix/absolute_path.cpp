#include "platform/absolute_path.h"

#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <memory>

#include "platform/posix/system_error.h"

namespace platform {

std::expected<std::string, Error> absolutePath(const std::string& path) {
    if (!path.empty() && path[0] == '/') return path;
    // The folder's path as it is, not cleaned: with links, "x/.." need not lead back.
    std::unique_ptr<char, decltype(&std::free)> current(::getcwd(nullptr, 0), &std::free);
    if (!current) return std::unexpected(systemError("getcwd", errno));
    std::string absolute = current.get();
    if (absolute.back() != '/') absolute += '/';
    return absolute + path;
}

}  // namespace platform
