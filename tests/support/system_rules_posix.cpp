/*
 * Gives the POSIX side of the expectations: names differing in case are distinct, and storedName()
 * changes no byte.
 */
#include "tests/support/system_rules.h"

namespace testsupport {

const std::string kNoSuchFile = "no such file or directory";
const std::string kDirectoryNotWritten = "is a directory";
const bool kNamesIgnoreLetterCase = false;

std::string storedName(std::string_view name) {
    return std::string(name);
}

}  // namespace testsupport
