#include "batch/naming.h"

namespace batch {

// The per-font step: naming, renaming and the preview arrive together with the font reader.
void ttfRename(const std::string& /*fontname*/) {}

}  // namespace batch
