/*
 * Formats a local time with zero-padded fields, largest unit first, and gives an empty string if
 * snprintf reports an error.
 */
#include "journal/time_stamp.h"

#include <cstdio>

namespace journal {

std::string formatTimeStamp(const platform::LocalTime& t) {
    char text[64];
    int length = std::snprintf(text, sizeof text, "%04d-%02d-%02d %02d:%02d:%02d", t.year, t.month,
                               t.day, t.hour, t.minute, t.second);
    return std::string(text, length > 0 ? static_cast<std::size_t>(length) : 0);
}

}  // namespace journal
