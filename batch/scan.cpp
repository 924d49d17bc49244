#include "batch/scan.h"

#include <algorithm>
#include <cstddef>
#include <optional>
#include <utility>

#include "batch/naming.h"
#include "batch/paths.h"
#include "platform/files.h"
#include "platform/path.h"

namespace batch {

namespace {

// One directory being walked: its path, its sorted names and the next name to examine.
struct Level {
    std::string path;
    std::vector<std::string> names;
    std::size_t next = 0;
};

// A directory that cannot be listed is skipped with all it holds.
std::optional<Level> openLevel(std::string path) {
    auto names = platform::listDirectory(path);
    if (!names) return std::nullopt;
    // std::string compares as unsigned char: UTF-8 byte order, which is code point order.
    std::sort(names->begin(), names->end());
    return Level{std::move(path), std::move(*names), 0};
}

}  // namespace

std::vector<std::string> collectFontPaths(const std::string& dir) {
    std::vector<std::string> paths;
    auto startKind = platform::fileKind(dir, platform::Links::DontFollow);
    if (!startKind) return paths;
    if (*startKind != platform::FileKind::Directory) {
        if (hasFontExtension(dir)) paths.push_back(dir);
        return paths;
    }

    // An explicit stack rather than recursion, so that no depth of tree can exhaust the call
    // stack.
    std::vector<Level> stack;
    if (auto start = openLevel(dir)) stack.push_back(std::move(*start));
    while (!stack.empty()) {
        Level& level = stack.back();
        if (level.next == level.names.size()) {
            stack.pop_back();
            continue;
        }
        std::string path = platform::joinPath(level.path, level.names[level.next++]);
        auto kind = platform::fileKind(path, platform::Links::DontFollow);
        if (!kind) continue;  // vanished since the listing, or not ours to examine
        if (*kind == platform::FileKind::Directory) {
            if (auto sub = openLevel(std::move(path))) stack.push_back(std::move(*sub));
        } else if (hasFontExtension(path)) {
            paths.push_back(std::move(path));
        }
    }
    return paths;
}

void main221(const std::string& dir) {
    for (const std::string& path : collectFontPaths(dir))
        ttfRename(path);
}

}  // namespace batch
