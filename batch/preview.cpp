#include "batch/preview.h"

#include "batch/options.h"

namespace batch {

// The options are parsed at the start of every preview, on the same arguments each time; an
// error in them ends the program here. Drawing the picture comes with the rasteriser.
void SetFontJpg(const std::string& /*fontname*/) {
    parseCommandLine();
}

}  // namespace batch
