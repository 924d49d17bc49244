#include "platform/path.h"

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

namespace {

bool isAsciiLetter(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

// Length of the volume name in front of a Windows path whose slashes are already
// backslashes: "D:" or "\\host\share"; 0 when there is none.
std::size_t windowsVolumeLength(std::string_view path) {
    if (path.size() >= 2 && path[1] == ':' && isAsciiLetter(path[0])) return 2;
    if (path.size() < 5 || path[0] != '\\' || path[1] != '\\' || path[2] == '\\') return 0;
    std::size_t hostEnd = path.find('\\', 2);
    if (hostEnd == std::string_view::npos || hostEnd + 1 >= path.size() ||
        path[hostEnd + 1] == '\\') {
        return 0;
    }
    std::size_t shareEnd = path.find('\\', hostEnd + 1);
    return shareEnd == std::string_view::npos ? path.size() : shareEnd;
}

}  // namespace

std::string cleanPath(std::string_view path, PathStyle style) {
    const char sep = style == PathStyle::Windows ? '\\' : '/';
    std::string converted(path);
    std::string volume;
    if (style == PathStyle::Windows) {
        for (char& c : converted) {
            if (c == '/') c = '\\';
        }
        std::size_t volumeLength = windowsVolumeLength(converted);
        volume = converted.substr(0, volumeLength);
        converted.erase(0, volumeLength);
    }
    const bool rooted = !converted.empty() && converted[0] == sep;

    std::vector<std::string_view> kept;
    std::string_view rest = converted;
    while (!rest.empty()) {
        std::size_t end = rest.find(sep);
        std::string_view element = rest.substr(0, end);
        rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 1);
        if (element.empty() || element == ".") continue;
        if (element == "..") {
            if (!kept.empty() && kept.back() != "..") {
                kept.pop_back();
                continue;
            }
            // Nothing lies above the root, but a relative path may climb out of its start.
            if (rooted) continue;
        }
        kept.push_back(element);
    }

    std::string result = volume;
    if (rooted) result += sep;
    for (std::size_t i = 0; i < kept.size(); ++i) {
        if (i > 0) result += sep;
        result += kept[i];
    }
    // A bare volume ("D:") stays as it is: the user's text, which the file calls take for that
    // drive's root.
    if (result.empty()) return ".";
    return result;
}

std::string joinPath(std::string_view dir, std::string_view name, PathStyle style) {
    if (dir.empty()) return cleanPath(name, style);
    std::string joined(dir);
    // Below a start folder typed as "D:" the names follow it directly, as they always have been
    // printed ("D:a.ttf"); the start folder leads them to the drive's root.
    const bool bareDrive =
        style == PathStyle::Windows && dir.size() == 2 && dir[1] == ':' && isAsciiLetter(dir[0]);
    if (!bareDrive) joined += style == PathStyle::Windows ? '\\' : '/';
    joined += name;
    return cleanPath(joined, style);
}

std::string_view lastElement(std::string_view path, PathStyle style) {
    // Windows reads "/" as a separator too, and a path typed by the user may hold one.
    const std::size_t last = path.find_last_of(style == PathStyle::Windows ? "\\/" : "/");
    if (last != std::string_view::npos) return path.substr(last + 1);
    return path.substr(driveOf(path, style).size());
}

std::string_view folderOf(std::string_view path, PathStyle style) {
    return path.substr(0, path.size() - lastElement(path, style).size());
}

std::string_view driveOf(std::string_view path, PathStyle style) {
    if (style != PathStyle::Windows || path.size() < 2 || path[1] != ':' || !isAsciiLetter(path[0]))
        return {};
    return path.substr(0, 2);
}

bool isReservedDeviceName(std::string_view name, PathStyle style) {
    if (style != PathStyle::Windows) return false;
    // The system looks only at the part before the first dot, less trailing blanks.
    std::string_view base = name.substr(0, name.find('.'));
    while (!base.empty() && base.back() == ' ')
        base.remove_suffix(1);
    auto upper = [](char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; };
    std::string folded;
    for (char c : base)
        folded += upper(c);
    if (folded == "CON" || folded == "PRN" || folded == "AUX" || folded == "NUL") return true;
    if (!folded.starts_with("COM") && !folded.starts_with("LPT")) return false;
    const std::string_view number = std::string_view(folded).substr(3);
    // The superscript digits ¹, ² and ³ (U+00B9, U+00B2, U+00B3) count as digits here too.
    return (number.size() == 1 && number[0] >= '1' && number[0] <= '9') ||
           number == "\xC2\xB9" || number == "\xC2\xB2" || number == "\xC2\xB3";
}

}  // namespace platform
