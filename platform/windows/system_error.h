#pragma once

#include <string>

#include "platform/error.h"

namespace platform {

// The system's own description of a GetLastError() code, in the user's language, without the
// line break that the system puts at its end.
std::string systemReason(unsigned long code);

// "<what>: <reason>" with the system's own description of `code`.
Error systemError(const std::string& what, unsigned long code);

}  // namespace platform
