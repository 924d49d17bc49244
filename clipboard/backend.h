#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <expected>
#include <optional>

#include "clipboard/clipboard.h"
#include "platform/error.h"

namespace clipboard {

// The clipboard format of text as UTF-16 code units (CF_UNICODETEXT).
inline constexpr unsigned kCfUnicodetext = 13;

// A clipboard memory block; owned by the clipboard, never freed by a reader.
using Handle = void*;

// The system operations that one read is made of, shaped after the Win32 clipboard. Each
// backend provides one set; tests put their own in its place.
struct SystemClipboard {
    bool (*openClipboard)();                           // true when the clipboard is now open
    Handle (*getClipboardData)(unsigned format);       // null when there is no such data
    const std::uint16_t* (*globalLock)(Handle block);  // null on failure
    bool (*globalUnlock)(Handle block);       // true while the block is still locked elsewhere
    std::size_t (*globalSize)(Handle block);  // the block's size in UTF-16 code units
    void (*closeClipboard)();
    platform::Error (*lastError)();  // the error of the call that has just failed; code may be 0
    std::chrono::steady_clock::time_point (*now)();  // monotonic
    void (*pause)(std::chrono::milliseconds duration);
};

// The operations of the system that the program is built for.
const SystemClipboard& systemClipboard();

// Binds the system's clipboard functions; the message of a failure is the complete line that
// the program prints before it ends.
std::expected<void, platform::Error> bindSystemClipboard();

// Opens the clipboard, trying again every millisecond until one second has passed; the error
// of the last attempt when it never opened.
std::optional<platform::Error> waitOpenClipboard(const SystemClipboard& system);

// One complete read: open, get the text block, lock, convert, unlock, close.
Result readAll(const SystemClipboard& system);
Result readAll();

}  // namespace clipboard
