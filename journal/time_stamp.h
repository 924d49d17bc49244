#pragma once

#include <string>

#include "platform/clock.h"

namespace journal {

// "2021-12-21 09:05:03": always 19 characters; the journal's and the dialogue's times.
std::string formatTimeStamp(const platform::LocalTime& time);

}  // namespace journal
