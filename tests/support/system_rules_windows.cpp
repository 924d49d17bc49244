#include "platform/windows/wide.h"
#include "tests/support/system_rules.h"

namespace testsupport {

const std::string kNoSuchFile = "The system cannot find the file specified.";
const std::string kDirectoryNotWritten = "Access is denied.";
const bool kNamesIgnoreLetterCase = true;

std::string storedName(std::string_view name) {
    return platform::narrow(platform::widen(name));
}

}  // namespace testsupport
