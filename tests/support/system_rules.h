#pragma once

#include <string>
#include <string_view>

namespace testsupport {

// What the tests expect of the system underneath, where POSIX and Windows differ.

// The reasons at the end of file error texts, as the platform layer words them: strerror's
// text starting in lower case on POSIX; on Windows FormatMessageW's English text as Wine words
// it (the tests run under Wine with an English locale; Windows itself says, for example, "The
// system cannot find the file specified." where Wine says "File not found.").
extern const std::string kNoSuchFile;           // opening a missing file
extern const std::string kDirectoryNotWritten;  // opening a directory to write to it

// Whether two names that differ only in letter case name the same entry.
extern const bool kNamesIgnoreLetterCase;

// The name that a directory listing shows for an entry created under `name`: the bytes
// themselves on POSIX; on Windows, whose names are UTF-16, every byte that is not UTF-8
// becomes U+FFFD.
std::string storedName(std::string_view name);

}  // namespace testsupport
