/*
 * Gives local wall-clock time, steady time and sleeping through the standard C and C++ libraries.
 */
#include <ctime>
#include <thread>

#include "platform/clock.h"

namespace platform {

LocalTime localNow() {
    std::time_t now = std::time(nullptr);
    std::tm parts{};
    localtime_r(&now, &parts);
    // tm counts years from 1900 and months from 0: 124 and 0 become 2024 and 1.
    return {parts.tm_year + 1900, parts.tm_mon + 1, parts.tm_mday,
            parts.tm_hour,        parts.tm_min,     parts.tm_sec};
}

std::chrono::steady_clock::time_point monotonicNow() {
    return std::chrono::steady_clock::now();
}

void sleepFor(std::chrono::milliseconds duration) {
    std::this_thread::sleep_for(duration);
}

}  // namespace platform
