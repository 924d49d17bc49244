#pragma once

#include <cstdint>
#include <expected>
#include <string>

#include "platform/error.h"
#include "platform/file.h"

namespace platform {

// Which file a path leads to, whatever the path: two paths give equal identities exactly when
// they reach the same file (through links, hard links or letter case).
struct FileIdentity {
    std::uint64_t volume = 0;
    std::uint64_t file = 0;
    friend bool operator==(const FileIdentity&, const FileIdentity&) = default;
};

// The identity of the file at `path`, links followed. Error text "stat <path>: <reason>".
std::expected<FileIdentity, Error> fileIdentity(const std::string& path);

// The identity of an open file, without looking its path up again. Error text
// "read <path>: <reason>".
std::expected<FileIdentity, Error> fileIdentity(const File& file);

}  // namespace platform
