#pragma once

#include <cstdint>
#include <expected>
#include <string>

#include "platform/error.h"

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

}  // namespace platform
