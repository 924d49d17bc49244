#include "platform/read_file.h"

#include <algorithm>
#include <cerrno>

namespace platform {

std::expected<void, Error> readWholeFile(const File& file, std::size_t limit,
                                         std::size_t expectedSize, ByteBuffer& bytes) {
    const std::size_t expected = std::min(expectedSize, limit);
    if (bytes.capacity() < expected + 1) {
        bytes.clear();
        bytes.reserve(expected + 1);
    }
    constexpr std::size_t kChunk = 64 * 1024;
    std::size_t done = 0;
    for (;;) {
        // One byte beyond the limit tells a file of exactly `limit` bytes from a longer one.
        const std::size_t chunk = done < expected ? expected + 1 - done : kChunk;
        const std::size_t wanted = std::min(chunk, limit + 1 - done);
        // Bytes beyond the old content are added unwritten: the read writes them.
        if (bytes.size() < done + wanted) bytes.resize(done + wanted);
        auto got = readAt(file, done, std::span(bytes).subspan(done, wanted));
        if (!got) return std::unexpected(got.error());
        done += *got;
        if (done > limit) {
            return std::unexpected(Error{
                "read " + file.path + ": file is larger than " + std::to_string(limit) + " bytes",
                EFBIG});
        }
        if (*got < wanted) {  // readAt stops short only at the end of the file
            bytes.resize(done);
            return {};
        }
    }
}

std::expected<void, Error> readWholeFile(const File& file, std::size_t limit, ByteBuffer& bytes) {
    // The size the file has now: read in one go, without growing the buffer on the way. The
    // loop still reads on to the true end, should the file have grown meanwhile.
    std::size_t expected = 0;
    if (auto size = fileSize(file))
        expected = static_cast<std::size_t>(std::min<std::uint64_t>(*size, limit));
    return readWholeFile(file, limit, expected, bytes);
}

std::expected<std::vector<std::uint8_t>, ReadFailure> readWholeFile(const std::string& path,
                                                                    std::size_t limit) {
    auto file = openForReading(path);
    if (!file) return std::unexpected(ReadFailure{ReadStep::Open, file.error()});
    ByteBuffer bytes;
    if (auto read = readWholeFile(*file, limit, bytes); !read)
        return std::unexpected(ReadFailure{ReadStep::Read, read.error()});
    return std::vector<std::uint8_t>(bytes.begin(), bytes.end());
}

}  // namespace platform
