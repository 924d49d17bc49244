#include "platform/registered_fonts.h"

namespace platform {

// Fontconfig finds fonts by scanning their folders, not by a list of file names.
std::vector<std::string> registeredFontFiles() {
    return {};
}

}  // namespace platform
