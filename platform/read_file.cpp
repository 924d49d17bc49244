#include "platform/read_file.h"

#include <algorithm>
#include <cerrno>

#include "platform/file.h"

namespace platform {

std::expected<std::vector<std::uint8_t>, ReadFailure> readWholeFile(const std::string& path,
                                                                    std::size_t limit) {
    auto file = openForReading(path);
    if (!file) return std::unexpected(ReadFailure{ReadStep::Open, file.error()});

    std::vector<std::uint8_t> bytes;
    // The size the file has now: read in one go, without growing the buffer on the way. The
    // loop still reads on to the true end, should the file have grown meanwhile.
    std::size_t expected = 0;
    if (auto size = fileSize(*file))
        expected = static_cast<std::size_t>(std::min<std::uint64_t>(*size, limit));
    bytes.reserve(expected + 1);
    constexpr std::size_t kChunk = 64 * 1024;
    for (;;) {
        // One byte beyond the limit tells a file of exactly `limit` bytes from a longer one.
        const std::size_t old = bytes.size();
        const std::size_t chunk = old < expected ? expected + 1 - old : kChunk;
        const std::size_t wanted = std::min(chunk, limit + 1 - old);
        bytes.resize(old + wanted);
        auto got = readAt(*file, old, std::span(bytes).subspan(old));
        if (!got) return std::unexpected(ReadFailure{ReadStep::Read, got.error()});
        bytes.resize(old + *got);
        if (bytes.size() > limit) {
            return std::unexpected(ReadFailure{
                ReadStep::Read,
                Error{"read " + path + ": file is larger than " + std::to_string(limit) + " bytes",
                      EFBIG}});
        }
        if (*got < wanted) return bytes;  // readAt stops short only at the end of the file
    }
}

}  // namespace platform
