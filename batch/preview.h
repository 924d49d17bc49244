#pragma once

#include <string>

namespace batch {

// Writes the preview picture of the font at `fontname` to `fontname` + ".jpg".
void SetFontJpg(const std::string& fontname);

}  // namespace batch
