#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>

#include "platform/clock.h"

namespace platform {

LocalTime localNow() {
    SYSTEMTIME now{};
    GetLocalTime(&now);
    return {now.wYear, now.wMonth, now.wDay, now.wHour, now.wMinute, now.wSecond};
}

std::chrono::steady_clock::time_point monotonicNow() {
    return std::chrono::steady_clock::now();
}

void sleepFor(std::chrono::milliseconds duration) {
    // Sleep takes a 32-bit count; longer pauses are made of several.
    auto left = duration.count();
    while (left > 0) {
        const auto step = left > 0x7FFFFFFF ? 0x7FFFFFFF : left;
        Sleep(static_cast<DWORD>(step));
        left -= step;
    }
}

}  // namespace platform
