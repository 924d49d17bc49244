/*
 * Keeps a batch from renaming fonts that the system uses by path. Installed paths become file
 * identities, and each candidate is matched by identity instead of spelling.
 */
#include "batch/installed_fonts.h"

#include <algorithm>
#include <utility>

#include "platform/installed_fonts.h"
#include "platform/registered_fonts.h"

namespace batch {

InstalledFonts systemInstalledFonts() {
    return InstalledFonts{platform::installedFontFolders(), platform::registeredFontFiles()};
}

std::vector<platform::FileIdentity> identitiesOf(std::span<const std::string> paths) {
    std::vector<platform::FileIdentity> identities;
    for (const std::string& path : paths) {
        // One that is not there now cannot be met by this batch either.
        if (auto identity = platform::fileIdentity(path)) identities.push_back(*identity);
    }
    return identities;
}

// A path that cannot be examined counts as no match, so withoutInstalledFiles keeps such a font in
// the batch.
bool isOneOf(const std::string& path, std::span<const platform::FileIdentity> identities) {
    if (identities.empty()) return false;
    auto identity = platform::fileIdentity(path);
    return identity && std::find(identities.begin(), identities.end(), *identity) !=
                           identities.end();
}

std::vector<std::string> withoutInstalledFiles(std::vector<std::string> fonts,
                                               std::span<const std::string> installed,
                                               const std::function<void(std::string_view)>& write) {
    if (fonts.empty()) return fonts;
    // Taken once for the whole list: 10 fonts against 300 installed files need 310 identity
    // queries, not 300 more for each font.
    const std::vector<platform::FileIdentity> identities = identitiesOf(installed);
    std::vector<std::string> kept;
    for (std::string& font : fonts) {
        // The font is moved only in the other branch, so its path is still whole for the message.
        // The kept fonts stay in their order.
        if (isOneOf(font, identities))
            write(std::string(kInstalledFontLine) + font + "\n");
        else
            kept.push_back(std::move(font));
    }
    return kept;
}

}  // namespace batch
