// The fixed order of one read, checked against a system clipboard made of recording fakes.
#include <gtest/gtest.h>

#include <algorithm>
#include <initializer_list>
#include <string>
#include <vector>

#include "clipboard/backend.h"

namespace {

using namespace std::chrono_literals;

// What the fake system does and what happened to it.
struct FakeWorld {
    int openFailures = 0;  // attempts that fail before one succeeds; -1: every one fails
    bool noData = false;
    bool lockFails = false;
    // False with code 0 is how GlobalUnlock reports that the last lock was released; false with
    // any other code is a failure, and true means the block is still locked elsewhere. The
    // defaults are thus the ordinary success.
    bool unlockResult = false;
    long unlockCode = 0;
    std::vector<std::uint16_t> memory{};

    std::vector<std::string> calls{};
    int openAttempts = 0;
    int pauses = 0;
    std::chrono::steady_clock::time_point clock{};
    platform::Error error{};
};

// Global because the fake's functions capture nothing and can reach their state no other way. Each
// run assigns a whole new FakeWorld first, so counters, calls and clock do not carry over.
FakeWorld world;
int blockTag;  // its address is the fake block's handle

// Each step notes its name in world.calls, and a step that can fail also leaves its error where
// lastError finds it. A caller therefore has to fetch the error before it makes another call that
// may replace it.
const clipboard::SystemClipboard kFake{
    .openClipboard =
        [] {
            world.calls.push_back("open");
            ++world.openAttempts;
            // With openFailures at 2, attempts 1 and 2 fail and the third succeeds; a negative
            // value fails them all.
            if (world.openFailures < 0 || world.openAttempts <= world.openFailures) {
                // The attempt's number serves as its error code, so a test can tell the last
                // failure from an earlier one.
                world.error = {"open attempt " + std::to_string(world.openAttempts),
                               world.openAttempts};
                return false;
            }
            return true;
        },
    .getClipboardData = [](unsigned format) -> clipboard::Handle {
        world.calls.push_back("get " + std::to_string(format));
        // Set even when a handle is returned: success must be judged by the handle, not by whether
        // an error is lying there.
        world.error = {"no data", 1168};
        return world.noData ? nullptr : &blockTag;
    },
    .globalLock = [](clipboard::Handle block) -> const std::uint16_t* {
        // A wrong handle is recorded under another name, so the comparison of calls fails without
        // a check of its own.
        world.calls.push_back(block == &blockTag ? "lock" : "lock of a wrong handle");
        world.error = {"lock failed", 6};
        return world.lockFails ? nullptr : world.memory.data();
    },
    .globalUnlock =
        [](clipboard::Handle block) {
            world.calls.push_back(block == &blockTag ? "unlock" : "unlock of a wrong handle");
            // Whatever was not copied out before this point is gone.
            std::fill(world.memory.begin(), world.memory.end(), std::uint16_t{'#'});
            world.error = {"unlock", world.unlockCode};
            return world.unlockResult;
        },
    .globalSize = [](clipboard::Handle) { return world.memory.size(); },
    .closeClipboard = [] { world.calls.push_back("close"); },
    .lastError = [] { return world.error; },
    .now = [] { return world.clock; },
    .pause =
        [](std::chrono::milliseconds duration) {
            // Moves the fake clock instead of sleeping. Nothing else moves it, so time passes only
            // through pauses and a one-second wait costs no real time.
            ++world.pauses;
            world.clock += duration;
        },
};

TEST(ReadAll, StepsRunInTheirOrderAndTheClipboardIsClosedOnEveryWayOut) {
    struct Case {
        const char* name;
        FakeWorld setup;
        std::string text;
        std::optional<long> errorCode;
        std::vector<std::string> calls{};
    };
    // The unit after the zero must not show up in the text: the result ends at "D:\F".
    const std::vector<std::uint16_t> memory = {'D', ':', '\\', 'F', 0, 'x'};
    // The full path of a successful read. The cases that fail part way list a shorter one, which
    // still ends in "close" once the clipboard was opened.
    const std::vector<std::string> everyStep = {"open", "get 13", "lock", "unlock", "close"};
    for (const Case& c : std::initializer_list<Case>{
             {"unlocked with no error code", {.memory = memory}, "D:\\F", std::nullopt, everyStep},
             {"still locked elsewhere",
              {.unlockResult = true, .memory = memory},
              "D:\\F",
              std::nullopt,
              everyStep},
             {"unlock fails", {.unlockCode = 158, .memory = memory}, "", 158, everyStep},
             {"no text on the clipboard", {.noData = true}, "", 1168, {"open", "get 13", "close"}},
             {"lock fails",
              {.lockFails = true, .memory = memory},
              "",
              6,
              {"open", "get 13", "lock", "close"}},
             {"opens at the third attempt",
              {.openFailures = 2, .memory = memory},
              "D:\\F",
              std::nullopt,
              {"open", "open", "open", "get 13", "lock", "unlock", "close"}},
             {"block without its closing zero",
              {.memory = {'a', 'b'}},
              "ab",
              std::nullopt,
              everyStep},
         }) {
        SCOPED_TRACE(c.name);
        // Resets the record along with the settings, as every setup leaves calls, attempts, pauses
        // and clock at their defaults.
        world = c.setup;
        clipboard::Result result = clipboard::readAll(kFake);
        EXPECT_EQ(result.text, c.text);
        // Compares presence first; the code is then looked at only if both sides have one, so a
        // mismatch fails here without reading an empty optional.
        EXPECT_EQ(result.error.has_value(), c.errorCode.has_value());
        if (result.error && c.errorCode) {
            EXPECT_EQ(result.error->code, *c.errorCode);
        }
        // Compares the whole list, so a step that is extra, missing or out of order fails. When
        // the lock fails, for instance, there must be a close but no unlock.
        EXPECT_EQ(world.calls, c.calls);
        // One pause between two attempts and none after the successful one: three attempts give 2
        // pauses, a single one gives 0.
        EXPECT_EQ(world.pauses, world.openAttempts - 1);
    }
}

TEST(WaitOpenClipboard, RetriesEveryMillisecondForOneSecondAndKeepsTheLastError) {
    world = FakeWorld{.openFailures = -1};
    const auto start = world.clock;
    clipboard::Result result = clipboard::readAll(kFake);

    EXPECT_EQ(result.text, "");
    ASSERT_TRUE(result.error.has_value());
    EXPECT_EQ(result.error->code, world.openAttempts);  // the last attempt's error
    // With one attempt per millisecond, 1000 attempts fall at 0 to 999 ms, and the pause after the
    // last brings the clock to 1000 ms, where no further attempt is made.
    EXPECT_EQ(world.clock - start, 1000ms);
    EXPECT_EQ(world.openAttempts, 1000);
    // Never opened, so nothing is read and nothing is closed.
    EXPECT_EQ(std::count(world.calls.begin(), world.calls.end(), "open"), world.openAttempts);
    // Every recorded call was an open, so there was no get, lock, unlock or close.
    EXPECT_EQ(world.calls.size(), static_cast<std::size_t>(world.openAttempts));
}

}  // namespace
