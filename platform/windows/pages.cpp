#include "platform/pages.h"

#include <windows.h>

#include <cstring>

namespace platform {

// Large pages on Windows need a privilege that users do not hold; committed small pages it is.
void* allocatePages(std::size_t bytes) {
    if (bytes == 0) return nullptr;
    return VirtualAlloc(nullptr, bytes, MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE);
}

void* growPages(void* pages, std::size_t oldBytes, std::size_t newBytes) {
    if (newBytes <= oldBytes) return pages;
    void* grown = allocatePages(newBytes);
    if (!grown) return nullptr;
    std::memcpy(grown, pages, oldBytes);
    freePages(pages, oldBytes);
    return grown;
}

void freePages(void* pages, std::size_t) {
    if (pages) VirtualFree(pages, 0, MEM_RELEASE);
}

}  // namespace platform
