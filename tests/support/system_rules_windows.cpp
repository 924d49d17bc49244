/*
 * Gives the Windows side of the expectations; storedName() converts to UTF-16 and back, as storing
 * a name does.
 */
#include "platform/windows/wide.h"
#include "tests/support/system_rules.h"

namespace testsupport {

const std::string kNoSuchFile = "File not found.";
const std::string kDirectoryNotWritten = "Access denied.";
const bool kNamesIgnoreLetterCase = true;

std::string storedName(std::string_view name) {
    return platform::narrow(platform::widen(name));
}

}  // namespace testsupport
