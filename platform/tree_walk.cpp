#include "platform/tree_walk.h"

#include <algorithm>
#include <optional>
#include <utility>
#include <vector>

#include "platform/path.h"

namespace platform {

namespace {

// One folder being walked: its entries sorted by name and the next to examine.
struct Level {
    std::string path;
    std::string relative;  // "" for the root
    std::vector<DirectoryEntry> entries;
    std::size_t next = 0;
};

// A folder that cannot be listed is skipped with all it holds.
std::optional<Level> openLevel(std::string path, std::string relative) {
    auto entries = listDirectory(path);
    if (!entries) return std::nullopt;
    // std::string compares as unsigned char: UTF-8 byte order, which is code point order.
    std::sort(entries->begin(), entries->end(),
              [](const auto& a, const auto& b) { return a.name < b.name; });
    return Level{std::move(path), std::move(relative), std::move(*entries), 0};
}

}  // namespace

void walkTree(const std::string& root, const std::function<bool(const TreeEntry&)>& visit) {
    std::vector<Level> stack;
    if (auto start = openLevel(root, "")) stack.push_back(std::move(*start));
    while (!stack.empty()) {
        Level& level = stack.back();
        if (level.next == level.entries.size()) {
            stack.pop_back();
            continue;
        }
        const DirectoryEntry& entry = level.entries[level.next++];
        TreeEntry met{joinPath(level.path, entry.name),
                      level.relative.empty() ? entry.name : joinPath(level.relative, entry.name),
                      FileKind::Other};
        if (entry.kind) {
            met.kind = *entry.kind;
        } else {
            auto examined = fileKind(met.path, Links::DontFollow);
            if (!examined) continue;  // vanished since the listing, or not ours to examine
            met.kind = *examined;
        }
        if (entry.protectedSystemFolder) continue;
        if (!visit(met) || met.kind != FileKind::Directory) continue;
        if (auto sub = openLevel(std::move(met.path), std::move(met.relative)))
            stack.push_back(std::move(*sub));  // `level` is not used after this
    }
}

}  // namespace platform
