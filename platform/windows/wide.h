#pragma once

#include <string>
#include <string_view>

namespace platform {

// UTF-8 as UTF-16 for the wide system calls. A byte that does not belong to a well-formed
// UTF-8 sequence (raw name-table bytes can be anything) becomes U+FFFD on its own.
std::wstring widen(std::string_view utf8);

// UTF-16 from the system as UTF-8; a surrogate that is not part of a pair becomes U+FFFD.
std::string narrow(std::wstring_view utf16);

// The form of `path` handed to a wide file-system call. An absolute path ("D:\...",
// "\\host\share\...") takes the "\\?\" form, fully resolved, so that paths longer than the
// classic 260 units work; any other path is only widened. Printed paths never see this form.
std::wstring systemPath(std::string_view path);

}  // namespace platform
