#include "platform/file_stamp.h"

#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>

#include "platform/windows/file_id.h"
#include "platform/windows/system_error.h"

namespace platform {

std::expected<FileStamp, Error> fileStamp(const File& file) {
    const HANDLE handle = reinterpret_cast<HANDLE>(file.handle);
    BY_HANDLE_FILE_INFORMATION info{};
    if (!GetFileInformationByHandle(handle, &info))
        return std::unexpected(systemError("read " + file.path, GetLastError()));
    auto id = fileIdOf(handle);
    if (!id) return std::unexpected(systemError("read " + file.path, id.error()));
    const auto wide = [](DWORD high, DWORD low) {
        return std::uint64_t{high} << 32 | std::uint64_t{low};
    };
    return FileStamp{
        .device = id->volume,
        .file = id->low,
        .size = wide(info.nFileSizeHigh, info.nFileSizeLow),
        // 100-nanosecond ticks since 1601.
        .modified = static_cast<std::int64_t>(
            wide(info.ftLastWriteTime.dwHighDateTime, info.ftLastWriteTime.dwLowDateTime)),
        .fileHigh = id->high,
    };
}

}  // namespace platform
