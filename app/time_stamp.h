#pragma once

#include <string>

#include "platform/clock.h"

namespace app {

// "2021-12-21 09:05:03": always 19 characters.
std::string formatTimeStamp(const platform::LocalTime& time);

// The current local time in that form.
std::string timeStampNow();

}  // namespace app
