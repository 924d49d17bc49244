#pragma once

#include <cstddef>

namespace platform {

// Memory of `bytes` bytes (more than 0) straight from the system, in pages that it may back
// with large pages; nullptr when there is none. Megabytes read or drawn into, touched for the
// first time, cost one fault per small page: large pages take a few hundred times fewer.
void* allocatePages(std::size_t bytes);

// What allocatePages(oldBytes) returned, grown to `newBytes` with its content; where it can,
// the system keeps the pages already touched instead of copying them into fresh ones. nullptr
// when there is no memory: the old pages are then still there.
void* growPages(void* pages, std::size_t oldBytes, std::size_t newBytes);

// Gives back what allocatePages(bytes) or growPages(..., bytes) returned.
void freePages(void* pages, std::size_t bytes);

}  // namespace platform
