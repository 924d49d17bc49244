#include "platform/absolute_path.h"

#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>

#include "platform/windows/system_error.h"
#include "platform/windows/wide.h"

namespace platform {

namespace {

// A "\\?\" path as it is written without the prefix: "\\?\D:\x" is "D:\x", "\\?\UNC\h\s" is
// "\\h\s".
std::wstring withoutLongPrefix(const std::wstring& path) {
    if (path.starts_with(L"\\\\?\\UNC\\")) return L"\\\\" + path.substr(8);
    if (path.starts_with(L"\\\\?\\")) return path.substr(4);
    return path;
}

// "D:\..." or "\\host\share...": a path that names the same entry from every working folder.
bool isFullyQualified(const std::wstring& path) {
    if (path.size() >= 3 && path[1] == L':' && path[2] == L'\\') return true;
    return path.size() >= 3 && path[0] == L'\\' && path[1] == L'\\' && path[2] != L'?' &&
           path[2] != L'.';
}

// How a resolved system path is written down: without the "\\?\" prefix where the system
// resolves that shorter form back to the very same path, else with it. "\\?\D:\Fonts." keeps
// it (without, the trailing dot would be dropped: another folder), and so does
// "\\?\Volume{...}\", which without it is a relative path.
std::wstring writtenForm(const std::wstring& system) {
    const std::wstring shorter = withoutLongPrefix(system);
    if (shorter == system || !isFullyQualified(shorter)) return system;
    const std::optional<std::wstring> back = resolvedSystemPath(shorter);
    return back && *back == system ? shorter : system;
}

}  // namespace

std::expected<std::string, Error> absolutePath(const std::string& path) {
    // A path the walk formed below the start folder keeps its names exactly, written after the
    // start folder's own form: resolving it whole would drop a trailing "." or blank of a
    // listed name.
    if (auto below = belowStartFolder(path)) {
        const std::wstring start = *startFolderSystemPath();
        return narrow(writtenForm(start) + below->substr(start.size()));
    }
    // The resolution every file call applies to a path that is not in the "\\?\" form; one in
    // that form is taken as it is.
    const std::optional<std::wstring> resolved = resolvedSystemPath(widen(path));
    if (!resolved) return std::unexpected(systemError("getcwd", GetLastError()));
    return narrow(writtenForm(*resolved));
}

}  // namespace platform
