#pragma once

#include <cstdint>
#include <expected>
#include <span>
#include <string>

#include "platform/error.h"

namespace platform {

// A file open for reading. Move-only; closes itself if the owner did not.
struct File {
    std::intptr_t handle = -1;
    std::string path;  // for error texts

    File() = default;
    File(std::intptr_t native, std::string opened) : handle(native), path(std::move(opened)) {}
    File(File&& other) noexcept;
    File& operator=(File&& other) noexcept;
    File(const File&) = delete;
    File& operator=(const File&) = delete;
    ~File();
};

// Error text "open <path>: <reason>".
std::expected<File, Error> openForReading(const std::string& path);

// Fills `into` from `offset` on, stopping early only at the end of the file; gives the number
// of bytes read. Error text "read <path>: <reason>".
std::expected<std::size_t, Error> readAt(const File& file, std::uint64_t offset,
                                         std::span<std::uint8_t> into);

// The file's size in bytes.
std::expected<std::uint64_t, Error> fileSize(const File& file);

// Closes the file now; a closed File may be closed again.
void closeFile(File& file);

}  // namespace platform
