#include "platform/installed_fonts.h"

namespace platform {

bool isInstalledFontsFolder(const std::string&) {
    return false;
}

}  // namespace platform
