#pragma once

#include <cstdint>
#include <expected>
#include <span>
#include <string>

#include "platform/error.h"

namespace platform {

// An open file. Move-only; closes itself if the owner did not.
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

// Opens `path` for reading and writing, creating it when missing (read and write for everybody,
// as far as the process's file-creation mask allows) and emptying it when present. A link (or
// other reparse point) at `path` is refused, never followed. Error text "open <path>: <reason>".
std::expected<File, Error> createOrEmpty(const std::string& path);

// Writes all of `bytes` at the file's current end. Error text "write <path>: <reason>".
std::expected<void, Error> writeAll(const File& file, std::span<const std::uint8_t> bytes);

// Fills `into` from `offset` on, stopping early only at the end of the file; gives the number
// of bytes read. Error text "read <path>: <reason>".
std::expected<std::size_t, Error> readAt(const File& file, std::uint64_t offset,
                                         std::span<std::uint8_t> into);

// The file's size in bytes.
std::expected<std::uint64_t, Error> fileSize(const File& file);

// Whether the open file is an ordinary file on disk: no FIFO, device or folder.
bool isRegularFile(const File& file);

// Closes the file now; a closed File may be closed again.
void closeFile(File& file);

// Closes the file now and says whether the system kept everything written to it: some file
// systems report a full disk or an exceeded quota only here. The file is closed either way.
// Error text "write <path>: <reason>".
std::expected<void, Error> closeChecked(File& file);

// Cuts the open file to no bytes at all. Error text "write <path>: <reason>".
std::expected<void, Error> truncateToEmpty(const File& file);

}  // namespace platform
