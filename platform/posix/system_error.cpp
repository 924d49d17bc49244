/*
 * Joins the caller's text with the system's reason and keeps errnum as the code.
 */
#include "platform/posix/system_error.h"

#include <cctype>
#include <cstring>

namespace platform {

Error systemError(const std::string& what, int errnum) {
    std::string reason = std::strerror(errnum);
    if (!reason.empty()) {
        // tolower accepts no negative char.
        reason[0] = static_cast<char>(std::tolower(static_cast<unsigned char>(reason[0])));
    }
    return Error{what + ": " + reason, errnum};
}

}  // namespace platform
