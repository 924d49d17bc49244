#include "batch/log.h"

#include <cstdio>

#include "platform/console.h"

namespace batch {

std::string formatLogLine(const platform::LocalTime& t, std::string_view text) {
    char stamp[64];
    int length = std::snprintf(stamp, sizeof stamp, "%04d/%02d/%02d %02d:%02d:%02d ", t.year,
                               t.month, t.day, t.hour, t.minute, t.second);
    std::string line(stamp, length > 0 ? static_cast<std::size_t>(length) : 0);
    line += text;
    line += '\n';
    return line;
}

void logLine(std::string_view text) {
    // One write, so that the stamp and the text never come apart.
    platform::writeStderr(formatLogLine(platform::localNow(), text));
}

}  // namespace batch
