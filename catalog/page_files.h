#pragma once

#include <string_view>

namespace catalog {

// The page's files from catalog/page ("index.html", "catalog.css", "catalog.js"), compiled in
// at build time; empty for another name.
std::string_view pageFile(std::string_view name);

}  // namespace catalog
