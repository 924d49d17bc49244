/*
 * Manages the memory behind ByteBuffer, which is a C heap block below 1 MiB of capacity and system
 * pages from there on. No flag tells the two apart: release and reserve go by the capacity alone,
 * so data_ and capacity_ must change together. Growth runs from push_back and the copies through
 * resize, which picks the new capacity, to reserve, which gets the memory.
 */
#include "platform/byte_buffer.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <new>
#include <utility>

#include "platform/pages.h"

namespace platform {

namespace {

// From this size on the memory comes straight from the system, in pages.
constexpr std::size_t kPageThreshold = std::size_t{1} << 20;

void release(std::uint8_t* data, std::size_t capacity) {
    if (!data) return;
    if (capacity >= kPageThreshold)
        freePages(data, capacity);
    else
        std::free(data);
}

}  // namespace

ByteBuffer::ByteBuffer(const ByteBuffer& other) {
    resize(other.size_);
    if (size_ > 0) std::memcpy(data_, other.data_, size_);
}

ByteBuffer& ByteBuffer::operator=(const ByteBuffer& other) {
    if (this != &other) {
        resize(other.size_);
        if (size_ > 0) std::memcpy(data_, other.data_, size_);
    }
    return *this;
}

ByteBuffer::ByteBuffer(ByteBuffer&& other) noexcept
    : data_(std::exchange(other.data_, nullptr)),
      size_(std::exchange(other.size_, 0)),
      capacity_(std::exchange(other.capacity_, 0)) {}

ByteBuffer& ByteBuffer::operator=(ByteBuffer&& other) noexcept {
    if (this != &other) {
        release(data_, capacity_);
        data_ = std::exchange(other.data_, nullptr);
        size_ = std::exchange(other.size_, 0);
        capacity_ = std::exchange(other.capacity_, 0);
    }
    return *this;
}

ByteBuffer::~ByteBuffer() {
    release(data_, capacity_);
}

void ByteBuffer::reserve(std::size_t bytes) {
    if (bytes <= capacity_) return;
    void* grown = nullptr;
    if (bytes < kPageThreshold) {
        // realloc acts as malloc while data_ is still null, and leaves the old block alone when it
        // fails.
        grown = std::realloc(data_, bytes);
    } else if (capacity_ >= kPageThreshold) {
        grown = growPages(data_, capacity_, bytes);
    } else {
        // Crossing from heap to pages needs a copy. The heap block is freed only once the pages
        // are there, so a bad_alloc leaves the buffer as it was.
        grown = allocatePages(bytes);
        if (grown && size_ > 0) std::memcpy(grown, data_, size_);
        if (grown) std::free(data_);
    }
    if (!grown) throw std::bad_alloc();
    data_ = static_cast<std::uint8_t*>(grown);
    capacity_ = bytes;
}

// With a capacity of 100, resize(101) reserves 200 and resize(500) exactly 500. Shrinking keeps
// the capacity.
void ByteBuffer::resize(std::size_t bytes) {
    // Twice the room when it grows by little, so that growing byte by byte stays linear.
    if (bytes > capacity_) reserve(std::max(bytes, capacity_ * 2));
    size_ = bytes;
}

void ByteBuffer::push_back(std::uint8_t byte) {
    resize(size_ + 1);
    data_[size_ - 1] = byte;
}

}  // namespace platform
