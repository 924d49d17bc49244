#pragma once

#include <string_view>

namespace platform {

// True when FindFirstFileExW given `name` would look for that one entry: its last element is
// not empty and holds no wildcard ("*", "?"). A "?" before it, as in the "\\?\" form, is none.
bool isSearchableName(std::wstring_view name);

}  // namespace platform
