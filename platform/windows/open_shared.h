#pragma once

#include <expected>
#include <string>

#include "platform/error.h"
#include "platform/file.h"

namespace platform {

// The file at `path` opened by CreateFileW with `access` and `disposition` (DWORDs), shared
// with every other opener for reading, writing, renaming and deleting, as files are on POSIX.
// Error text "open <path>: <reason>".
std::expected<File, Error> openShared(const std::string& path, unsigned long access,
                                      unsigned long disposition);

}  // namespace platform
