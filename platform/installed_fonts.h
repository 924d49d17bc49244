#pragma once

#include <string>

namespace platform {

// True when `folder` is, or lies inside, a folder that the system loads installed fonts from by
// their file names: renaming a font there breaks it for every program. On Windows these are
// the Fonts known folder and the per-user %LOCALAPPDATA%\Microsoft\Windows\Fonts, told by the
// folders' identity on their volume, not by how the path is spelt. Never elsewhere: fontconfig
// finds a renamed font again.
bool isInstalledFontsFolder(const std::string& folder);

}  // namespace platform
