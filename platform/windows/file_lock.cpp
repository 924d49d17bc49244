#include "platform/file_lock.h"

#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>

#include "platform/windows/open_shared.h"
#include "platform/windows/system_error.h"

namespace platform {

std::expected<File, Error> openForLocking(const std::string& path) {
    // LockFileEx asks for read or write access; others may still do everything meanwhile.
    return openShared(path, GENERIC_READ | GENERIC_WRITE, OPEN_EXISTING);
}

std::expected<bool, Error> tryLock(const File& file, LockSlot slot) {
    // Byte-range locks belong to the handle; the system removes them when the handle is closed
    // or the process ends. A locked range keeps others from reading or writing it, so the
    // bytes lie far beyond any real journal's end.
    const std::uint64_t at = (std::uint64_t{1} << 62) + (slot == LockSlot::Batch ? 0 : 1);
    OVERLAPPED where{};
    where.Offset = static_cast<DWORD>(at & 0xFFFFFFFFu);
    where.OffsetHigh = static_cast<DWORD>(at >> 32);
    if (LockFileEx(reinterpret_cast<HANDLE>(file.handle),
                   LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, 1, 0, &where))
        return true;
    const DWORD code = GetLastError();
    if (code == ERROR_LOCK_VIOLATION || code == ERROR_IO_PENDING) return false;
    return std::unexpected(systemError("lock " + file.path, code));
}

}  // namespace platform
