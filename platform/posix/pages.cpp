#include "platform/pages.h"

#include <sys/mman.h>

#include <cstdint>

namespace platform {

namespace {

// The size of the large pages that transparent huge pages use on x86-64 and most of arm64.
constexpr std::size_t kLargePage = std::size_t{2} << 20;

std::size_t roundedUp(std::size_t bytes, std::size_t unit) {
    return (bytes + unit - 1) / unit * unit;
}

}  // namespace

void* allocatePages(std::size_t bytes) {
    if (bytes == 0 || bytes > SIZE_MAX - 2 * kLargePage) return nullptr;
    const std::size_t length = roundedUp(bytes, kLargePage);
    // One large page more than needed, so that the part kept starts on a large-page boundary
    // and every page of it can be a large one.
    const std::size_t mapped = length + kLargePage;
    void* map = mmap(nullptr, mapped, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (map == MAP_FAILED) return nullptr;
    const auto start = reinterpret_cast<std::uintptr_t>(map);
    const std::uintptr_t aligned = roundedUp(start, kLargePage);
    if (aligned > start) munmap(map, aligned - start);
    const std::size_t tail = start + mapped - (aligned + length);
    if (tail > 0) munmap(reinterpret_cast<void*>(aligned + length), tail);
    void* pages = reinterpret_cast<void*>(aligned);
    // Only advice: where the system has no large pages, small ones serve as before.
    (void)madvise(pages, length, MADV_HUGEPAGE);
    return pages;
}

void* growPages(void* pages, std::size_t oldBytes, std::size_t newBytes) {
    if (newBytes > SIZE_MAX - 2 * kLargePage) return nullptr;
    const std::size_t oldLength = roundedUp(oldBytes, kLargePage);
    const std::size_t newLength = roundedUp(newBytes, kLargePage);
    if (newLength <= oldLength) return pages;
    // The pages already touched move with the mapping, whether it grows where it is or moves.
    void* grown = mremap(pages, oldLength, newLength, MREMAP_MAYMOVE);
    if (grown == MAP_FAILED) return nullptr;
    (void)madvise(grown, newLength, MADV_HUGEPAGE);
    return grown;
}

void freePages(void* pages, std::size_t bytes) {
    if (pages) munmap(pages, roundedUp(bytes, kLargePage));
}

}  // namespace platform
