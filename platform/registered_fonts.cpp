/*
 * Turns font values into file paths by their text alone, without looking at the disk. Order and
 * duplicates are kept but empty values are dropped, so results may not match the input index by
 * index.
 */
#include "platform/registered_fonts.h"

namespace platform {

namespace {

bool isSlash(char c) {
    return c == '\\' || c == '/';
}

bool isAsciiLetter(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

// A path that names the same file whatever the current drive and folder.
bool isFullyQualified(std::string_view path) {
    // The slash is required because "D:x" depends on drive D's current folder; it fails here and
    // is joined to fontsFolder.
    if (path.size() >= 3 && isAsciiLetter(path[0]) && path[1] == ':' && isSlash(path[2]))
        return true;
    return path.size() >= 2 && isSlash(path[0]) && isSlash(path[1]);
}

}  // namespace

std::vector<std::string> fontFilesOfValues(std::span<const std::string> values,
                                           std::string_view fontsFolder) {
    std::vector<std::string> files;
    for (const std::string& value : values) {
        if (value.empty()) continue;
        if (isFullyQualified(value)) {
            files.push_back(value);
            continue;
        }
        std::string file(fontsFolder);
        if (!file.empty() && !isSlash(file.back())) file += '\\';
        files.push_back(file + value);
    }
    return files;
}

}  // namespace platform
