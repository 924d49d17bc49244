#pragma once

#include <string>

#include "platform/error.h"

namespace platform {

// "<what>: <reason>", the reason being the system's text for `errnum` starting in lower case.
Error systemError(const std::string& what, int errnum);

}  // namespace platform
