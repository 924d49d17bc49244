#pragma once

#include <cstddef>
#include <cstdint>
#include <iterator>

namespace platform {

// Bytes of a file or a picture, as a growable array: what a reader or a drawer writes into
// before it looks at it. Unlike a vector it never clears what it adds, and a large buffer
// grows in place where the system allows: a buffer that held a 20 MB font holds a 50 MB one
// with only the 30 MB beyond touched for the first time.
class ByteBuffer {
  public:
    ByteBuffer() = default;
    template <std::input_iterator Iterator>
    ByteBuffer(Iterator first, Iterator last) {
        for (; first != last; ++first)
            push_back(static_cast<std::uint8_t>(*first));
    }
    ByteBuffer(const ByteBuffer& other);
    ByteBuffer& operator=(const ByteBuffer& other);
    ByteBuffer(ByteBuffer&& other) noexcept;
    ByteBuffer& operator=(ByteBuffer&& other) noexcept;
    ~ByteBuffer();

    std::uint8_t* data() { return data_; }
    const std::uint8_t* data() const { return data_; }
    std::size_t size() const { return size_; }
    std::size_t capacity() const { return capacity_; }
    bool empty() const { return size_ == 0; }
    std::uint8_t* begin() { return data_; }
    std::uint8_t* end() { return data_ + size_; }
    const std::uint8_t* begin() const { return data_; }
    const std::uint8_t* end() const { return data_ + size_; }
    std::uint8_t& operator[](std::size_t i) { return data_[i]; }
    const std::uint8_t& operator[](std::size_t i) const { return data_[i]; }

    // Room for `bytes` bytes, those held kept; throws std::bad_alloc when there is no memory.
    void reserve(std::size_t bytes);
    // `bytes` bytes: those beyond the old size are left as the memory holds them.
    void resize(std::size_t bytes);
    void push_back(std::uint8_t byte);
    void clear() { size_ = 0; }

  private:
    std::uint8_t* data_ = nullptr;
    std::size_t size_ = 0;
    std::size_t capacity_ = 0;
};

}  // namespace platform
