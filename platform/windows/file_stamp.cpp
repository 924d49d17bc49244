#include "platform/file_stamp.h"

#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>

#include "platform/windows/system_error.h"

namespace platform {

std::expected<FileStamp, Error> fileStamp(const File& file) {
    BY_HANDLE_FILE_INFORMATION info{};
    if (!GetFileInformationByHandle(reinterpret_cast<HANDLE>(file.handle), &info))
        return std::unexpected(systemError("read " + file.path, GetLastError()));
    const auto wide = [](DWORD high, DWORD low) {
        return std::uint64_t{high} << 32 | std::uint64_t{low};
    };
    return FileStamp{
        .device = info.dwVolumeSerialNumber,
        .file = wide(info.nFileIndexHigh, info.nFileIndexLow),
        .size = wide(info.nFileSizeHigh, info.nFileSizeLow),
        // 100-nanosecond ticks since 1601.
        .modified = static_cast<std::int64_t>(
            wide(info.ftLastWriteTime.dwHighDateTime, info.ftLastWriteTime.dwLowDateTime)),
    };
}

}  // namespace platform
