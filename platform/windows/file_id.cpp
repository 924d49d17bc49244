#include "platform/windows/file_id.h"

#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>

#include <cstring>

#include "platform/windows/wide.h"

namespace platform {

std::expected<FileId, unsigned long> fileIdOf(void* handle) {
    // Windows 8 and later; ReFS numbers its files in 128 bits, and the 64-bit index that
    // GetFileInformationByHandle gives there is not promised to be unique.
    FILE_ID_INFO wide{};
    if (GetFileInformationByHandleEx(static_cast<HANDLE>(handle), FileIdInfo, &wide,
                                     sizeof wide)) {
        std::uint64_t halves[2] = {};
        static_assert(sizeof halves == sizeof wide.FileId.Identifier);
        std::memcpy(halves, wide.FileId.Identifier, sizeof halves);
        // A volume without file numbers answers with zeros: no identity at all.
        if (halves[0] != 0 || halves[1] != 0) return FileId{wide.VolumeSerialNumber, halves[0], halves[1]};
    }
    BY_HANDLE_FILE_INFORMATION info{};
    if (!GetFileInformationByHandle(static_cast<HANDLE>(handle), &info))
        return std::unexpected(GetLastError());
    return FileId{info.dwVolumeSerialNumber,
                  std::uint64_t{info.nFileIndexHigh} << 32 | std::uint64_t{info.nFileIndexLow},
                  0};
}

std::string identityPath(const std::string& path) {
    const std::wstring system = systemPath(path);
    if (system.empty()) return {};
    // Names differing only in letter case are one file on the volumes Windows makes; two
    // paths taken for one file at worst make a preview wait for another. (kernel32's mapping:
    // the program links no user32, which only the clipboard loads.)
    std::wstring upper(system.size(), L'\0');
    const int length = LCMapStringEx(LOCALE_NAME_INVARIANT, LCMAP_UPPERCASE, system.c_str(),
                                     static_cast<int>(system.size()), upper.data(),
                                     static_cast<int>(upper.size()), nullptr, nullptr, 0);
    if (length <= 0) return narrow(system);
    upper.resize(static_cast<std::size_t>(length));
    return narrow(upper);
}

}  // namespace platform
