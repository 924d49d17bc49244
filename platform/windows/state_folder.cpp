/*
 * Locates the folder for the program's state and creates folders together with their missing
 * parents. LOCALAPPDATA is preferred if it holds an absolute path; otherwise the shell is asked
 * for the known folder. Locating creates nothing, so a caller that wants to write there has to
 * make the folder as well.
 */
#include "platform/state_folder.h"

#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>
// After windows.h: the known folders' identifiers, defined here rather than taken from a library.
#include <initguid.h>
#include <knownfolders.h>
#include <shlobj.h>

#include <string_view>
#include <vector>

#include "platform/windows/system_error.h"
#include "platform/windows/wide.h"

namespace platform {

namespace {

bool isSlash(wchar_t c) {
    return c == L'\\' || c == L'/';
}

// "D:\..." or "\\host\share\...": a path that does not depend on the current folder or drive.
bool isAbsolute(std::wstring_view path) {
    const bool drive = path.size() >= 3 && ((path[0] >= L'A' && path[0] <= L'Z') ||
                                            (path[0] >= L'a' && path[0] <= L'z')) &&
                       path[1] == L':' && isSlash(path[2]);
    const bool unc = path.size() >= 3 && isSlash(path[0]) && isSlash(path[1]);
    return drive || unc;
}

std::wstring environmentValue(const wchar_t* name) {
    std::wstring value(256, L'\0');
    for (;;) {
        const DWORD length =
            GetEnvironmentVariableW(name, value.data(), static_cast<DWORD>(value.size()));
        if (length == 0) return {};  // unset, or empty
        if (length < value.size()) {
            value.resize(length);
            return value;
        }
        // A value of 300 units makes the first call return 301; the second then returns 300, which
        // fits. The loop covers a value that grows between calls.
        value.resize(length);  // the size asked for, its terminating NUL included
    }
}

// A root such as "D:\" already ends in a separator and gets no second one.
std::string below(std::string folder, std::string_view name) {
    if (folder.empty() || (folder.back() != '\\' && folder.back() != '/')) folder += '\\';
    return folder.append(name);
}

}  // namespace

std::expected<std::string, Error> programStateFolder() {
    const std::wstring local = environmentValue(L"LOCALAPPDATA");
    if (isAbsolute(local)) return below(narrow(local), "Typorin");
    wchar_t* known = nullptr;
    const HRESULT result = SHGetKnownFolderPath(FOLDERID_LocalAppData, 0, nullptr, &known);
    if (FAILED(result)) {
        // The shell's buffer is the caller's to free even after a failure; freeing null does
        // nothing.
        CoTaskMemFree(known);
        return std::unexpected(
            systemError("find state folder", static_cast<unsigned long>(result)));
    }
    std::string folder = narrow(known);
    CoTaskMemFree(known);
    return below(std::move(folder), "Typorin");
}

// For "C:\a\b" with only "C:\" present, the first attempt fails and "C:\a\b" is put on the list;
// "C:\a" is then made, and the way down makes "C:\a\b". The access argument has no effect here.
std::expected<void, Error> makeFolders(const std::string& path, FolderAccess) {
    // Up from `path` to the first folder that exists or can be made, then down again.
    const auto makeOne = [](const std::string& folder) -> DWORD {
        if (CreateDirectoryW(systemPath(folder).c_str(), nullptr)) return ERROR_SUCCESS;
        return GetLastError();
    };
    std::vector<std::string> missing;
    std::string at = path;
    for (;;) {
        const DWORD failure = makeOne(at);
        if (failure == ERROR_SUCCESS || failure == ERROR_ALREADY_EXISTS) break;
        const std::size_t end = at.find_last_not_of("\\/");
        const std::size_t cut =
            end == std::string::npos ? std::string::npos : at.find_last_of("\\/", end);
        // Only a missing parent is a reason to climb; another error, such as denied access, would
        // not be cured by it. A cut at 0 leaves no parent to try.
        if (failure != ERROR_PATH_NOT_FOUND || cut == std::string::npos || cut == 0)
            return std::unexpected(systemError("mkdir " + at, failure));
        missing.push_back(at);
        // Drops a whole run of separators, so "C:\a\\b" becomes "C:\a".
        at.resize(at.find_last_not_of("\\/", cut) + 1);
    }
    while (!missing.empty()) {
        const DWORD failure = makeOne(missing.back());
        // Another process may have made the folder since the climb, which is just as good.
        if (failure != ERROR_SUCCESS && failure != ERROR_ALREADY_EXISTS)
            return std::unexpected(systemError("mkdir " + missing.back(), failure));
        missing.pop_back();
    }
    return {};
}

}  // namespace platform
