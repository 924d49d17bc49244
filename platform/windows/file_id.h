#pragma once

#include <cstdint>
#include <expected>
#include <string>

namespace platform {

// The number of an open file on its volume: the 128-bit file ID where the volume gives one,
// else the 64-bit file index beside the 32-bit volume serial. Both identity and stamp take it
// from here, so that the two always compare alike.
struct FileId {
    std::uint64_t volume = 0;
    std::uint64_t low = 0;
    std::uint64_t high = 0;
};

// `handle` is a HANDLE; the failure is the system's error code.
std::expected<FileId, unsigned long> fileIdOf(void* handle);

// `path` as FileIdentity::path holds it: the system's full form, in upper case.
std::string identityPath(const std::string& path);

}  // namespace platform
