#pragma once

#include <string>
#include <string_view>

namespace batch {

// True when `path`, links followed, can be examined and is a directory.
bool IsDir(const std::string& path);

// True when `path`, links followed, can be examined, or the failure says that it exists.
// A path that exists but cannot be examined counts as missing.
bool Exists(const std::string& path);

// Everything before the last separator; "" for a path without one, and for "".
std::string DirName(const std::string& path);

// True when the extension of the path's final element is ".ttf" in any letter case.
bool hasFontExtension(std::string_view path);

}  // namespace batch
