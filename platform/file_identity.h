#pragma once

#include <cstdint>
#include <expected>
#include <string>

#include "platform/error.h"
#include "platform/file.h"
#include "platform/file_stamp.h"

namespace platform {

// Which file a path leads to, whatever the path: two paths give equal identities exactly when
// they reach the same file (through links, hard links or letter case).
struct FileIdentity {
    std::uint64_t volume = 0;
    std::uint64_t file = 0;
    // The upper half of a 128-bit file number, where the volume gives one (see FileStamp).
    std::uint64_t fileHigh = 0;
    // On Windows the full path as the system is given it, in upper case; empty elsewhere. A file
    // number is not promised to be unique on every volume (ReFS) nor stable on every network
    // share, but one full path is one file while nothing is renamed onto it.
    std::string path;

    friend bool operator==(const FileIdentity& a, const FileIdentity& b) {
        return (a.volume == b.volume && a.file == b.file && a.fileHigh == b.fileHigh) ||
               (!a.path.empty() && a.path == b.path);
    }
};

// The identity of the file at `path`, links followed. Error text "stat <path>: <reason>".
std::expected<FileIdentity, Error> fileIdentity(const std::string& path);

// The identity of an open file, without looking its path up again. Error text
// "read <path>: <reason>".
std::expected<FileIdentity, Error> fileIdentity(const File& file);

// The identity of an open file whose stamp has been taken already: nothing is asked again.
FileIdentity fileIdentity(const File& file, const FileStamp& stamp);

// What names one file in a folder listing: on Windows `path` in upper case, as names that differ
// only in letter case are one file there; elsewhere `path` itself.
std::string nameKey(const std::string& path);

}  // namespace platform
