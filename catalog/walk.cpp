/*
 * Gathers the font files below a folder as paths relative to it, choosing them by extension alone
 * without opening them, and leaves out one folder given by the caller.
 */
#include "catalog/walk.h"

#include <algorithm>
#include <array>

#include "platform/file_identity.h"
#include "platform/files.h"
#include "platform/path.h"
#include "platform/tree_walk.h"

namespace catalog {

namespace {

// Only ASCII letters change, so the bytes of UTF-8 characters pass through untouched.
char lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

}  // namespace

bool hasCatalogExtension(std::string_view path) {
    // Only the last element counts, so a dot in a folder's name is no extension: "a.ttf/readme"
    // fails, "a/B.TTF" passes, "b.ttf.jpg" fails.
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
    // A root that is missing or is itself a link gives an empty list, not an error.
    if (!startKind || *startKind != platform::FileKind::Directory) return paths;
    // Both sides are compared as name keys, not as raw path strings.
    const std::string skipKey = platform::nameKey(platform::cleanPath(skip));
    platform::walkTree(root, [&](const platform::TreeEntry& entry) {
        if (entry.kind == platform::FileKind::Directory)
            return platform::nameKey(entry.path) != skipKey;
        if (entry.kind == platform::FileKind::Other && hasCatalogExtension(entry.relative))
            paths.push_back(entry.relative);
        return false;
    });
    return paths;
}

}  // namespace catalog
