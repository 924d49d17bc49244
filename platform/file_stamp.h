#pragma once

#include <cstdint>
#include <expected>

#include "platform/error.h"
#include "platform/file.h"

namespace platform {

// What tells one version of a file from another: the file itself (its device or volume and its
// number there), its size and the time of its last modification, as finely as the file system
// keeps it. A file replaced by another, or written again, gets a different stamp.
struct FileStamp {
    std::uint64_t device = 0;
    std::uint64_t file = 0;
    std::uint64_t size = 0;
    std::int64_t modified = 0;  // in the system's own unit and epoch
    // The upper half of a 128-bit file number (Windows, where the volume gives one: ReFS, Dev
    // Drive); 0 elsewhere. `file` is then its lower half, and `device` the 64-bit volume serial.
    std::uint64_t fileHigh = 0;

    bool operator==(const FileStamp&) const = default;
};

// The stamp of an open file. Error text "read <path>: <reason>".
std::expected<FileStamp, Error> fileStamp(const File& file);

// A stamp's `modified` as whole seconds since 1970-01-01 00:00 UTC, rounded down.
std::int64_t unixSecondsOf(std::int64_t modified);

// The stamp of the file at `path`, links followed. Error text "stat <path>: <reason>".
std::expected<FileStamp, Error> fileStamp(const std::string& path);

}  // namespace platform
