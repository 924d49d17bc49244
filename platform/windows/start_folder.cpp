#include "platform/start_folder.h"

#include <mutex>
#include <optional>
#include <vector>

#include "platform/path.h"
#include "platform/windows/wide.h"

namespace platform {

namespace {

// A start folder: the form in which the walk's paths begin (its clean form) and its resolved
// system form, when the system could resolve it.
struct Anchor {
    std::string given;
    std::string printed;
    std::optional<std::wstring> system;
};

std::mutex anchorsGuard;
std::vector<Anchor> anchors;

bool isAsciiLetter(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

bool isBareDrive(std::string_view path) {
    return path.size() == 2 && path[1] == ':' && isAsciiLetter(path[0]);
}

bool isRelative(std::string_view path) {
    if (path.empty() || path[0] == '\\' || path[0] == '/') return false;
    return !(path.size() >= 2 && path[1] == ':' && isAsciiLetter(path[0]));
}

// True when `rest` is names joined by single "\\", as the walk forms them: no "/" (no listed
// name holds one), no empty, "." or ".." element, which only a path typed by hand has.
bool isListedNames(std::string_view rest) {
    if (rest.empty() || rest.find('/') != std::string_view::npos) return false;
    for (;;) {
        const std::size_t end = rest.find('\\');
        const std::string_view name = rest.substr(0, end);
        if (name.empty() || name == "." || name == "..") return false;
        if (end == std::string_view::npos) return true;
        rest.remove_prefix(end + 1);
    }
}

// What follows the start folder in `path`, a path formed below it; nullopt for any other path.
std::optional<std::string_view> rest(const std::string& printed, std::string_view path) {
    if (printed == ".") {
        // cleanPath drops the leading ".": the walk's paths are the bare relative names.
        if (!isRelative(path) || path == ".." || path.starts_with("..\\")) return std::nullopt;
        return path;
    }
    if (!path.starts_with(printed) || path.size() == printed.size()) return std::nullopt;
    std::string_view after = path.substr(printed.size());
    if (printed.back() == '\\') return after;  // a root: "D:\", "\"
    if (isBareDrive(printed)) {
        // The walk forms "D:a.ttf" below "D:"; "D:\a.ttf" is resolved on its own, to the same
        // root.
        if (after.front() == '\\') return std::nullopt;
        return after;
    }
    if (after.front() != '\\') return std::nullopt;
    return after.substr(1);
}

}  // namespace

StartFolder::StartFolder(const std::string& dir) {
    Anchor anchor{dir, cleanPath(dir, PathStyle::Windows), resolvedSystemPath(widen(dir))};
    std::lock_guard lock(anchorsGuard);
    anchors.push_back(std::move(anchor));
}

StartFolder::~StartFolder() {
    std::lock_guard lock(anchorsGuard);
    anchors.pop_back();
}

std::optional<std::wstring> belowStartFolder(std::string_view path) {
    std::lock_guard lock(anchorsGuard);
    if (anchors.empty() || !anchors.back().system) return std::nullopt;
    const Anchor& anchor = anchors.back();
    if (path == anchor.printed || path == anchor.given) return *anchor.system;
    auto after = rest(anchor.printed, path);
    if (!after || !isListedNames(*after)) return std::nullopt;
    // The listed names as they are: no second resolution that would drop a trailing "." or
    // blank, or take a name for a device.
    std::wstring system = *anchor.system;
    if (system.back() != L'\\') system += L'\\';
    return system + widen(*after);
}

std::optional<std::wstring> startFolderSystemPath() {
    std::lock_guard lock(anchorsGuard);
    if (anchors.empty()) return std::nullopt;
    return anchors.back().system;
}

}  // namespace platform
