#include "catalog/walk.h"

#include <algorithm>
#include <array>
#include <optional>

#include "platform/file_identity.h"
#include "platform/files.h"
#include "platform/path.h"

namespace catalog {

namespace {

struct Level {
    std::string path;      // as the walk formed it
    std::string relative;  // below the root; "" for the root
    std::vector<platform::DirectoryEntry> entries;
    std::size_t next = 0;
};

std::optional<Level> openLevel(std::string path, std::string relative) {
    auto entries = platform::listDirectory(path);
    if (!entries) return std::nullopt;
    std::sort(entries->begin(), entries->end(),
              [](const auto& a, const auto& b) { return a.name < b.name; });
    return Level{std::move(path), std::move(relative), std::move(*entries), 0};
}

char lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

}  // namespace

bool hasCatalogExtension(std::string_view path) {
    const std::string_view name = platform::lastElement(path);
    const auto dot = name.rfind('.');
    if (dot == std::string_view::npos) return false;
    std::string extension;
    for (char c : name.substr(dot + 1))
        extension += lower(c);
    static constexpr std::array<std::string_view, 6> kExtensions{"ttf", "otf", "ttc",
                                                                 "otc", "woff", "woff2"};
    return std::find(kExtensions.begin(), kExtensions.end(), extension) != kExtensions.end();
}

std::vector<std::string> collectCatalogPaths(const std::string& root, const std::string& skip) {
    std::vector<std::string> paths;
    auto startKind = platform::fileKind(root, platform::Links::DontFollow);
    if (!startKind || *startKind != platform::FileKind::Directory) return paths;
    const std::string skipKey = platform::nameKey(platform::cleanPath(skip));
    std::vector<Level> stack;
    if (auto start = openLevel(root, "")) stack.push_back(std::move(*start));
    while (!stack.empty()) {
        Level& level = stack.back();
        if (level.next == level.entries.size()) {
            stack.pop_back();
            continue;
        }
        const platform::DirectoryEntry& entry = level.entries[level.next++];
        std::string path = platform::joinPath(level.path, entry.name);
        std::string relative =
            level.relative.empty() ? entry.name : platform::joinPath(level.relative, entry.name);
        std::optional<platform::FileKind> kind = entry.kind;
        if (!kind) {
            auto examined = platform::fileKind(path, platform::Links::DontFollow);
            if (!examined) continue;
            kind = *examined;
        }
        if (entry.protectedSystemFolder) continue;
        if (*kind == platform::FileKind::Directory) {
            if (platform::nameKey(path) == skipKey) continue;
            if (auto sub = openLevel(std::move(path), std::move(relative)))
                stack.push_back(std::move(*sub));
        } else if (*kind == platform::FileKind::Other && hasCatalogExtension(entry.name)) {
            paths.push_back(std::move(relative));
        }
    }
    return paths;
}

}  // namespace catalog
