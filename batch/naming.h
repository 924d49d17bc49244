#pragma once

#include <string>

namespace batch {

// Names, renames and previews one font file found by the scan.
void ttfRename(const std::string& fontname);

}  // namespace batch
