#pragma once

#include <string>

#include "platform/clock.h"

namespace app {

// The current local time as batch::formatTimeStamp writes it: "2021-12-21 09:05:03".
std::string timeStampNow();

}  // namespace app
