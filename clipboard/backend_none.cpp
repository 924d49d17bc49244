/*
 * Stands in where no clipboard can be read: opening succeeds at once, the block is null, and
 * readAll therefore returns empty text with one fixed error.
 */
#include "clipboard/backend.h"
#include "platform/clock.h"

namespace clipboard {

namespace {

// A system without a clipboard reader: the clipboard opens but never holds text.
bool openClipboard() {
    return true;
}

Handle getClipboardData(unsigned) {
    return nullptr;
}

// Not reached by readAll, which stops at the null block; this and the next two only complete the
// table.
const std::uint16_t* globalLock(Handle) {
    return nullptr;
}

bool globalUnlock(Handle) {
    return false;
}

std::size_t globalSize(Handle) {
    return 0;
}

void closeClipboard() {}

platform::Error lastError() {
    return platform::Error{"no clipboard on this system", 0};
}

constexpr SystemClipboard kNoClipboard{
    .openClipboard = openClipboard,
    .getClipboardData = getClipboardData,
    .globalLock = globalLock,
    .globalUnlock = globalUnlock,
    .globalSize = globalSize,
    .closeClipboard = closeClipboard,
    .lastError = lastError,
    .now = platform::monotonicNow,
    .pause = platform::sleepFor,
};

}  // namespace

const SystemClipboard& systemClipboard() {
    return kNoClipboard;
}

// Success here lets the program start; the absence shows up later, as each read's error.
std::expected<void, platform::Error> bindSystemClipboard() {
    return {};
}

}  // namespace clipboard
