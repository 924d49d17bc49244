#pragma once

#include <expected>
#include <string>

#include "platform/error.h"

namespace platform {

// `path` as a path that leads to the same entry from whatever folder is current: a relative one
// is put below the current folder (on Windows as the system resolves it, also a drive-relative
// "D:x" or a root-relative "\x"); elsewhere the result is cleaned as the walk cleans the paths
// it forms, so that "../fonts" is recorded without its "..". Error text "getcwd: <reason>".
std::expected<std::string, Error> absolutePath(const std::string& path);

}  // namespace platform
