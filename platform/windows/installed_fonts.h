#pragma once

#include <functional>
#include <string>
#include <vector>

namespace platform {

// The folders that Windows loads installed fonts from, as paths the file calls take; those the
// system cannot tell are left out.
std::vector<std::string> knownFontFolders();

// The system's Fonts folder (the Fonts known folder); empty when the system cannot tell.
std::string systemFontsFolder();

// True when `folder` (links followed) is one of `fontFolders` or lies inside one, each told by
// its file ID on its volume. A folder that cannot be opened is none of them.
bool liesInFontFolders(const std::string& folder, const std::vector<std::string>& fontFolders);

}  // namespace platform
