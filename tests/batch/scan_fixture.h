#pragma once

// Trees of empty files for the scan tests, and the paths that the scan forms below them.
#include <algorithm>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

#include "platform/path.h"
#include "tests/support/temp_dir.h"

namespace scantest {

using Paths = std::vector<std::string>;

// `relative`, written with "/", below `root` with the system's separator.
inline std::string under(const std::string& root, std::string_view relative) {
    std::string path = root + platform::kSeparator + std::string(relative);
    std::replace(path.begin() + static_cast<std::ptrdiff_t>(root.size()), path.end(), '/',
                 platform::kSeparator);
    return path;
}

// Creates each entry below `root`: a name ending in "/" is a directory, any other an empty
// file. Parents must come before their entries.
inline void makeTree(const std::string& root, std::initializer_list<std::string_view> entries) {
    for (std::string_view entry : entries) {
        if (entry.ends_with('/'))
            testsupport::makeDirectory(under(root, entry.substr(0, entry.size() - 1)));
        else
            testsupport::writeFile(under(root, entry), "");
    }
}

inline Paths below(const std::string& root, std::initializer_list<std::string_view> names) {
    Paths paths;
    for (std::string_view name : names)
        paths.push_back(under(root, name));
    return paths;
}

}  // namespace scantest
