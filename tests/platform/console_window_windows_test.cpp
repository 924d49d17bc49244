// When typorin-undo asks in a window of its own: only a console that is this process's alone and
// shown. Windows also gives a lone console to a program started without a window (a launcher's
// hidden start, CREATE_NO_WINDOW), where a question would wait for ever unseen.
#include "platform/windows/console_window.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/console.h"

namespace {

TEST(ConsoleOfItsOwn, OnlyAConsoleOfItsOwnThatIsShownAsks) {
    int window = 0;
    struct Case {
        std::string what;
        unsigned long processes;
        void* window;
        bool visible;
        bool asks;
    };
    const std::vector<Case> cases = {
        {"double-click in File Explorer", 1, &window, true, true},
        {"hidden by the program that started it", 1, &window, false, false},
        {"a console without a window", 1, nullptr, true, false},
        {"shared with a command prompt", 2, &window, true, false},
        {"no console at all", 0, nullptr, false, false},
    };
    for (const Case& c : cases) {
        bool visibleAsked = false;
        const bool asks = platform::consoleOfItsOwn(platform::ConsoleQueries{
            [&c] { return c.processes; },
            [&c] { return c.window; },
            [&c, &visibleAsked](void* asked) {
                visibleAsked = true;
                EXPECT_EQ(asked, c.window);
                return c.visible;
            },
        });
        EXPECT_EQ(asks, c.asks) << c.what;
        // A window that is not there is never asked about.
        if (c.window == nullptr) {
            EXPECT_FALSE(visibleAsked) << c.what;
        }
    }
}

// The test program runs without a window anybody sees (under Wine, a console of its own that
// nothing shows): it must not take itself for a double-clicked program.
TEST(ConsoleOfItsOwn, NotForThisTestProgramWhichNobodySees) {
    EXPECT_FALSE(platform::consoleOfItsOwn());
}

}  // namespace
