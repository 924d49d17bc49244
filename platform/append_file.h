#pragma once

#include <expected>
#include <string>

#include "platform/error.h"
#include "platform/file.h"

namespace platform {

// Creates a new file at `path` that is only ever appended to (O_APPEND, FILE_APPEND_DATA): each
// writeAll lands at the file's end as one write, whatever other writers do meanwhile. The file
// is for the user alone (mode 0600 on POSIX; on Windows the access rules of its folder). Fails
// with an "already exists" error when anything lies at `path`. Error text
// "open <path>: <reason>".
std::expected<File, Error> createForAppending(const std::string& path);

// Opens the existing file at `path` for appending alone, in the same way; never creates one.
// Error text "open <path>: <reason>".
std::expected<File, Error> openForAppending(const std::string& path);

}  // namespace platform
