#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <new>
#include <type_traits>
#include <vector>

namespace platform {

// Memory of `bytes` bytes (more than 0) straight from the system, in pages that it may back
// with large pages; nullptr when there is none. Megabytes read or drawn into, touched for the
// first time, cost one fault per small page: large pages take a few hundred times fewer.
void* allocatePages(std::size_t bytes);

// Gives back what allocatePages(bytes) returned.
void freePages(void* pages, std::size_t bytes);

// From this size on a PageAllocator takes its memory from allocatePages.
inline constexpr std::size_t kPageAllocationThreshold = std::size_t{1} << 20;

// An allocator for large buffers of plain values: their memory comes from allocatePages, and
// values added by resize() are left as the memory holds them, not cleared, since the buffer is
// read or drawn into before it is looked at.
template <typename T>
struct PageAllocator {
    static_assert(std::is_trivial_v<T>);
    using value_type = T;

    PageAllocator() = default;
    template <typename U>
    PageAllocator(const PageAllocator<U>&) noexcept {}  // NOLINT: converts like std::allocator

    T* allocate(std::size_t count) {
        if (count > static_cast<std::size_t>(-1) / sizeof(T)) throw std::bad_array_new_length();
        const std::size_t bytes = count * sizeof(T);
        if (bytes < kPageAllocationThreshold) return std::allocator<T>().allocate(count);
        void* pages = allocatePages(bytes);
        if (!pages) throw std::bad_alloc();
        return static_cast<T*>(pages);
    }

    void deallocate(T* values, std::size_t count) noexcept {
        const std::size_t bytes = count * sizeof(T);
        if (bytes < kPageAllocationThreshold) return std::allocator<T>().deallocate(values, count);
        freePages(values, bytes);
    }

    // Default-initialised, which for plain values is: not written.
    template <typename U>
    void construct(U* where) noexcept {
        ::new (static_cast<void*>(where)) U;
    }
    template <typename U, typename... Args>
    void construct(U* where, Args&&... args) {
        ::new (static_cast<void*>(where)) U(std::forward<Args>(args)...);
    }

    template <typename U>
    bool operator==(const PageAllocator<U>&) const noexcept {
        return true;
    }
};

// Bytes of a file or a picture: a vector whose growth leaves the new bytes unwritten.
using ByteBuffer = std::vector<std::uint8_t, PageAllocator<std::uint8_t>>;

}  // namespace platform
