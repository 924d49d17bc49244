#include "clipboard/clipboard.h"

#include "clipboard/backend.h"
#include "clipboard/text.h"

namespace clipboard {

namespace {

Result failure(const SystemClipboard& system) {
    return Result{"", system.lastError()};
}

}  // namespace

std::optional<platform::Error> waitOpenClipboard(const SystemClipboard& system) {
    const auto deadline = system.now() + std::chrono::seconds(1);
    std::optional<platform::Error> lastError;
    while (system.now() < deadline) {
        if (system.openClipboard()) return std::nullopt;
        lastError = system.lastError();
        system.pause(std::chrono::milliseconds(1));
    }
    // A clock that had already passed the deadline at the first check leaves no attempt.
    if (!lastError) lastError = platform::Error{"the clipboard could not be opened in time", 0};
    return lastError;
}

Result readAll(const SystemClipboard& system) {
    if (std::optional<platform::Error> error = waitOpenClipboard(system)) {
        return Result{"", std::move(error)};
    }
    // From here on the clipboard is open: closing it is the last step of every way out.
    Result result = [&system]() -> Result {
        Handle block = system.getClipboardData(kCfUnicodetext);
        if (block == nullptr) return failure(system);
        const std::uint16_t* units = system.globalLock(block);
        if (units == nullptr) return failure(system);
        std::string text = textFromUnits({units, system.globalSize(block)});
        if (!system.globalUnlock(block)) {
            platform::Error error = system.lastError();
            // Zero with no error code means the block is unlocked now, as it should be.
            if (error.code != 0) return Result{"", std::move(error)};
        }
        return Result{std::move(text), std::nullopt};
    }();
    system.closeClipboard();
    return result;
}

Result readAll() {
    return readAll(systemClipboard());
}

Result ReadAll() {
    return readAll();
}

std::expected<void, platform::Error> BindAtStart() {
    return bindSystemClipboard();
}

}  // namespace clipboard
