#pragma once

#include <cstddef>
#include <cstdint>
#include <expected>
#include <string>
#include <vector>

#include "platform/error.h"
#include "platform/file.h"
#include "platform/byte_buffer.h"

namespace platform {

// Which step of reading a whole file failed: callers report the two differently.
enum class ReadStep { Open, Read };

struct ReadFailure {
    ReadStep step;
    Error error;  // "open <path>: <reason>" or "read <path>: <reason>"
};

// The whole content of the file at `path`. A file longer than `limit` bytes is a read failure,
// so that no file can make the caller hold more than it is willing to.
std::expected<std::vector<std::uint8_t>, ReadFailure> readWholeFile(const std::string& path,
                                                                    std::size_t limit);

// The same for a file already open, into `bytes`, whose old content is read over and whose
// capacity is used again: a caller reading many files keeps one buffer instead of a fresh one
// per file, and nothing of it is cleared before the read.
// `expectedSize` is what the file is thought to hold (its size a moment ago): read in one go.
// Error text "read <path>: <reason>".
std::expected<void, Error> readWholeFile(const File& file, std::size_t limit,
                                         std::size_t expectedSize, ByteBuffer& bytes);

// The same, expecting the size that the file has now.
std::expected<void, Error> readWholeFile(const File& file, std::size_t limit, ByteBuffer& bytes);

}  // namespace platform
