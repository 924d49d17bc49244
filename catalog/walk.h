#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace catalog {

// True when the last element of `path` ends in .ttf, .otf, .ttc, .otc, .woff or .woff2 in any
// letter case.
bool hasCatalogExtension(std::string_view path);

// The font files below `root` as paths relative to it, in walk order: names sorted by their
// UTF-8 bytes, depth first. Links and junctions are never followed; the folder `skip` (the
// catalogue's own, a path below `root` formed as the walk forms them) and the system's hidden
// folders are not entered; what cannot be listed is left out.
std::vector<std::string> collectCatalogPaths(const std::string& root, const std::string& skip);

}  // namespace catalog
