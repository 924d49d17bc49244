#pragma once

#include <string>
#include <vector>

namespace platform {

// True when `folder` is, or lies inside, a folder that the system loads installed fonts from by
// their file names: renaming a font there breaks it for every program. On Windows these are
// the Fonts known folder and the per-user %LOCALAPPDATA%\Microsoft\Windows\Fonts, told by the
// folders' identity on their volume, not by how the path is spelt. Never elsewhere: there a
// folder is given to the walk, which leaves out those of installedFontFolders() below it.
bool isInstalledFontsFolder(const std::string& folder);

// The folders a walk must not enter, because renaming a font in them breaks it: on Windows the
// two above; on Linux the package-managed /usr/share/fonts and /usr/local/share/fonts, whose
// files the packages and the font cache name (a user's ~/.local/share/fonts is the user's: a
// renamed font is found there again). As paths the file calls take; each is told by identity.
std::vector<std::string> installedFontFolders();

}  // namespace platform
