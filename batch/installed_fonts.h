#pragma once

#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/file_identity.h"

namespace batch {

// What the system uses by its path, which a batch leaves as it is: a renamed installed font is
// no longer installed.
struct InstalledFonts {
    // Folders the walk does not enter, wherever it meets them below the start folder.
    std::vector<std::string> folders;
    // Font files installed by their paths, wherever they lie: neither renamed nor previewed.
    std::vector<std::string> files;
};

// The system's, read now: fonts are installed and removed while the program runs.
InstalledFonts systemInstalledFonts();

// The line (before the folder's path) for a folder of installed fonts that the walk left out.
inline constexpr std::string_view kLeftOutFolderLine = "跳过系统存放已安装字体的目录：";
// The line (before the font's path) for a font installed by its path, which keeps its name.
inline constexpr std::string_view kInstalledFontLine =
    "这是已安装的字体，改名会使它无法使用，保留原名：";

// The identities of those of `paths` that can be examined, links followed: two spellings of one
// file (letter case, short names, the "\\?\" form, a link on the way) give one identity.
std::vector<platform::FileIdentity> identitiesOf(std::span<const std::string> paths);

// True when the file or folder at `path`, links followed, is one of `identities`.
bool isOneOf(const std::string& path, std::span<const platform::FileIdentity> identities);

// `fonts` less those that are `installed` files, each of these told by one line through `write`.
std::vector<std::string> withoutInstalledFiles(std::vector<std::string> fonts,
                                               std::span<const std::string> installed,
                                               const std::function<void(std::string_view)>& write);

}  // namespace batch
