#pragma once

#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

// The font files that the system has installed by their paths, read now: on Windows the data of
// the values of "SOFTWARE\Microsoft\Windows NT\CurrentVersion\Fonts" under HKEY_LOCAL_MACHINE,
// then under HKEY_CURRENT_USER, as fontFilesOfValues() takes them. A font stays installed only
// while its file is where that value says. None elsewhere, and none from a key that cannot be
// read.
std::vector<std::string> registeredFontFiles();

// The files that the data of those values name, in their order: a fully qualified path ("D:\x",
// "\\host\share\x", "\\?\D:\x") as it is, any other value a file in `fontsFolder`, the system's
// Fonts folder, as the system takes "arial.ttf". Empty data names no file.
std::vector<std::string> fontFilesOfValues(std::span<const std::string> values,
                                           std::string_view fontsFolder);

}  // namespace platform
