/*
 * Puts fuzz bytes into an anonymous in-memory file and hands out a path to it; a failed system
 * call aborts, so a target never runs on a partial input.
 */
#include "tests/fuzz/memory_file.h"

#include <sys/mman.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>

namespace fuzzsupport {

platform::File memoryFile(std::span<const std::uint8_t> bytes) {
    const int fd = memfd_create("fuzz-input", MFD_CLOEXEC);
    if (fd < 0) fail("memfd_create failed");
    std::size_t written = 0;
    while (written < bytes.size()) {
        const ssize_t n = write(fd, bytes.data() + written, bytes.size() - written);
        if (n <= 0) fail("writing the memory file failed");
        written += static_cast<std::size_t>(n);
    }
    // The writes left the offset at the end, where a reader of this descriptor would find nothing.
    if (lseek(fd, 0, SEEK_SET) != 0) fail("lseek failed");
    return platform::File(fd, "fuzz-input");
}

std::string pathOf(const platform::File& file) {
    return "/proc/self/fd/" + std::to_string(file.handle);
}

void fail(const std::string& what) {
    std::fprintf(stderr, "fuzz target: %s\n", what.c_str());
    std::abort();
}

}  // namespace fuzzsupport
