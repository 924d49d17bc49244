#include "platform/program_folder.h"

#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>

#include "platform/windows/wide.h"

namespace platform {

std::optional<std::string> programFolder() {
    static const std::optional<std::string> folder = []() -> std::optional<std::string> {
        std::wstring path(MAX_PATH, L'\0');
        for (;;) {
            const DWORD length =
                GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
            if (length == 0) return std::nullopt;
            // A path cut short fills the buffer exactly.
            if (length < path.size()) {
                path.resize(length);
                break;
            }
            if (path.size() >= 32768) return std::nullopt;
            path.resize(path.size() * 2);
        }
        const std::size_t slash = path.find_last_of(L"\\/");
        if (slash == std::wstring::npos) return std::nullopt;
        std::wstring dir = path.substr(0, slash);
        // The root keeps its separator: "C:" alone would be that drive's current folder.
        if (dir.size() == 2 && dir[1] == L':') dir += L'\\';
        return narrow(dir);
    }();
    return folder;
}

}  // namespace platform
