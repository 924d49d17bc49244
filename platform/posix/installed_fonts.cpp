/*
 * Offers two fixed font folders and recognises no path as the installed fonts folder.
 */
#include "platform/installed_fonts.h"

namespace platform {

bool isInstalledFontsFolder(const std::string&) {
    return false;
}

std::vector<std::string> installedFontFolders() {
    return {"/usr/share/fonts", "/usr/local/share/fonts"};
}

}  // namespace platform
