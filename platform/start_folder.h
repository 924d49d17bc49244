#pragma once

#include <string>

namespace platform {

// The folder a batch starts from, for as long as the batch runs. On Windows the folder as the
// user gave it (relative, with a trailing blank, with "/") is resolved once, by the system's
// own rules, into an absolute path; every path that the walk forms below it from listed names
// then reaches the system verbatim in the "\\?\" form, so that a name ending in "." or " ", or
// named like a device, is reached exactly. Elsewhere this changes nothing.
//
// Made and ended on one thread while no other thread uses paths; nested ones end in reverse
// order, the inner one counting while it lasts.
class StartFolder {
  public:
    explicit StartFolder(const std::string& dir);
    ~StartFolder();
    StartFolder(const StartFolder&) = delete;
    StartFolder& operator=(const StartFolder&) = delete;
};

}  // namespace platform
