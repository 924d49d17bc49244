#pragma once

#include <expected>
#include <string>

#include "platform/error.h"
#include "platform/file.h"

namespace platform {

// Opens the existing file at `path` to hold locks on it; reads and writes go through other
// openings. Error text "open <path>: <reason>".
std::expected<File, Error> openForLocking(const std::string& path);

// What a lock on a journal stands for: a batch still writing it, or an undo acting on it.
enum class LockSlot { Batch, Undo };

// Takes the slot's lock on `file` without waiting: true when taken, false when another opening
// of the file holds it (in another process, or another opening in this one). The system lets go
// when `file` is closed or its process ends, however it ends. Each slot is one byte far beyond
// any real file's end, so that a lock never keeps anybody from reading or appending. Error text
// "lock <path>: <reason>".
std::expected<bool, Error> tryLock(const File& file, LockSlot slot);

}  // namespace platform
