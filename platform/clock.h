#pragma once

#include <chrono>

namespace platform {

struct LocalTime {
    int year, month, day;  // month and day count from 1
    int hour, minute, second;
};

LocalTime localNow();

// A clock that never jumps with changes of the wall-clock time.
std::chrono::steady_clock::time_point monotonicNow();

void sleepFor(std::chrono::milliseconds duration);

}  // namespace platform
