#include "batch/preview.h"

namespace batch {

// The picture is drawn once the rasteriser and image pipeline are in place.
void SetFontJpg(const std::string& /*fontname*/) {}

}  // namespace batch
