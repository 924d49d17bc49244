#pragma once

#include <string>
#include <string_view>

#include "journal/time_stamp.h"
#include "platform/clock.h"

namespace batch {

// "2021-12-21 09:05:03": always 19 characters; the dialogue's and the journal's times.
using journal::formatTimeStamp;

// "2021/12/21 09:05:03 <text>\n": the form of every logged error.
std::string formatLogLine(const platform::LocalTime& time, std::string_view text);

// Writes `text` as one such line, stamped with the local time now, on standard error.
void logLine(std::string_view text);

}  // namespace batch
