#include "platform/installed_fonts.h"

#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>
// After windows.h: the known folders' identifiers, defined here rather than taken from a library.
#include <initguid.h>
#include <knownfolders.h>
#include <shlobj.h>

#include <memory>
#include <optional>

#include "platform/windows/file_id.h"
#include "platform/windows/installed_fonts.h"
#include "platform/windows/wide.h"

namespace platform {

namespace {

struct HandleCloser {
    void operator()(HANDLE handle) const { CloseHandle(handle); }
};
using Handle = std::unique_ptr<void, HandleCloser>;

// The folder at a system path, links followed; null when it cannot be opened.
Handle openFolder(const std::wstring& path) {
    // No access asked for: only its ID and final path are read.
    HANDLE opened =
        CreateFileW(path.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                    nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    return Handle(opened == INVALID_HANDLE_VALUE ? nullptr : opened);
}

bool sameFile(const FileId& a, const FileId& b) {
    return a.volume == b.volume && a.low == b.low && a.high == b.high;
}

std::optional<FileId> idOf(const std::wstring& path) {
    Handle folder = openFolder(path);
    if (!folder) return std::nullopt;
    auto id = fileIdOf(folder.get());
    if (!id) return std::nullopt;
    return *id;
}

// Where the open folder really is, links and short names resolved: "\\?\C:\Windows\Fonts".
std::optional<std::wstring> finalPathOf(HANDLE folder) {
    std::wstring path(MAX_PATH, L'\0');
    for (;;) {
        const DWORD length = GetFinalPathNameByHandleW(
            folder, path.data(), static_cast<DWORD>(path.size()), FILE_NAME_NORMALIZED);
        if (length == 0) return std::nullopt;
        if (length < path.size()) {
            path.resize(length);
            return path;
        }
        path.resize(length);
    }
}

// The folder that holds `path`, a system path; nullopt at a root.
std::optional<std::wstring> parentOf(std::wstring path) {
    while (!path.empty() && path.back() == L'\\')
        path.pop_back();
    const std::size_t slash = path.find_last_of(L'\\');
    // Nothing above "\\?\C:" or the prefix itself.
    if (slash == std::wstring::npos || slash < 4) return std::nullopt;
    path.resize(slash);
    // "\\?\C:" would be the volume itself, not its root folder.
    if (path.size() >= 2 && path.back() == L':') path += L'\\';
    return path;
}

std::wstring knownFolder(const KNOWNFOLDERID& id) {
    wchar_t* found = nullptr;
    const HRESULT result = SHGetKnownFolderPath(id, 0, nullptr, &found);
    std::wstring path = SUCCEEDED(result) && found != nullptr ? std::wstring(found) : L"";
    CoTaskMemFree(found);
    return path;
}

std::wstring environmentValue(const wchar_t* name) {
    const DWORD needed = GetEnvironmentVariableW(name, nullptr, 0);
    if (needed == 0) return {};
    std::wstring value(needed, L'\0');
    const DWORD length = GetEnvironmentVariableW(name, value.data(), needed);
    if (length == 0 || length >= needed) return {};
    value.resize(length);
    return value;
}

}  // namespace

std::vector<std::string> knownFontFolders() {
    std::vector<std::string> folders;
    const auto add = [&folders](const std::wstring& path, const wchar_t* below) {
        if (path.empty()) return;
        std::wstring folder = path;
        if (folder.back() != L'\\') folder += L'\\';
        folders.push_back(narrow(below == nullptr ? path : folder + below));
    };
    add(knownFolder(FOLDERID_Fonts), nullptr);
    // Fonts installed for one user only (Windows 10 1809 on) go here, and are registered by
    // their path: the known folder, and %LOCALAPPDATA% where it says another.
    add(knownFolder(FOLDERID_LocalAppData), L"Microsoft\\Windows\\Fonts");
    add(environmentValue(L"LOCALAPPDATA"), L"Microsoft\\Windows\\Fonts");
    return folders;
}

std::string systemFontsFolder() {
    return narrow(knownFolder(FOLDERID_Fonts));
}

bool liesInFontFolders(const std::string& folder, const std::vector<std::string>& fontFolders) {
    std::vector<FileId> ids;
    for (const std::string& fonts : fontFolders) {
        if (auto id = idOf(systemPath(fonts))) ids.push_back(*id);
    }
    if (ids.empty()) return false;
    Handle start = openFolder(systemPath(folder));
    if (!start) return false;
    // Up from where the folder really is: a link or a drive letter given to a folder
    // (subst) leads there too.
    std::optional<std::wstring> at = finalPathOf(start.get());
    if (!at) at = systemPath(folder);
    for (; at; at = parentOf(*at)) {
        const std::optional<FileId> id = idOf(*at);
        if (!id) continue;
        for (const FileId& fonts : ids) {
            if (sameFile(*id, fonts)) return true;
        }
    }
    return false;
}

bool isInstalledFontsFolder(const std::string& folder) {
    return liesInFontFolders(folder, knownFontFolders());
}

std::vector<std::string> installedFontFolders() {
    return knownFontFolders();
}

}  // namespace platform
