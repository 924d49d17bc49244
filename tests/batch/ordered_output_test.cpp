/*
 * Checks that text written for several fonts reaches the two sinks in the order the fonts were
 * opened, whichever font writes or finishes first. Each test opens fonts, writes under the numbers
 * it gets and lets them go, then compares one transcript of both streams, so the order between
 * streams counts too.
 */
#include "batch/ordered_output.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

namespace {

using batch::OrderedOutput;
using batch::Stream;

// Both streams in one transcript, each write marked with its stream.
struct Console {
    std::string seen;
    // The sinks append to seen without a lock, so the threaded test needs OrderedOutput to call
    // them one at a time. They capture this, so a Console must stay where it was built.
    OrderedOutput output{[this](std::string_view t) { seen += "out:" + std::string(t) + ";"; },
                         [this](std::string_view t) { seen += "err:" + std::string(t) + ";"; }};
};

TEST(OrderedOutput, TheFirstFontWritesAtOnceLaterOnesWaitForItWithTheirOrderKept) {
    Console console;
    const std::size_t first = console.output.open();
    const std::size_t second = console.output.open();
    const std::size_t third = console.output.open();
    console.output.write(first, Stream::Out, "1a");
    EXPECT_EQ(console.seen, "out:1a;");

    console.output.write(third, Stream::Err, "3a");
    console.output.write(second, Stream::Err, "2a");
    console.output.write(second, Stream::Out, "2b");
    console.output.write(second, Stream::Err, "2c");
    console.output.letGo(second);  // complete, but the first is not
    console.output.letGo(third);
    EXPECT_EQ(console.seen, "out:1a;");

    console.output.write(first, Stream::Err, "1b");
    console.output.letGo(first);
    // Letting the first go releases 2a, 2b and 2c in the order written, then 3a, although 3a was
    // written before them.
    EXPECT_EQ(console.seen, "out:1a;err:1b;err:2a;out:2b;err:2c;err:3a;");
}

TEST(OrderedOutput, AHeldFontKeepsTheFontsAfterItWaitingAndWritesThroughOnceFirst) {
    Console console;
    const std::size_t first = console.output.open();
    console.output.hold(first);  // a preview still being drawn
    // A hold asks for one more letGo, so this one leaves the font open and 2a has to wait.
    console.output.letGo(first);
    const std::size_t second = console.output.open();
    console.output.write(second, Stream::Out, "2a");
    console.output.letGo(second);
    EXPECT_EQ(console.seen, "");

    console.output.write(first, Stream::Err, "1a");
    EXPECT_EQ(console.seen, "err:1a;");
    console.output.letGo(first);
    EXPECT_EQ(console.seen, "err:1a;out:2a;");

    // A font opened after every earlier one is complete writes through at once.
    const std::size_t third = console.output.open();
    console.output.hold(third);
    console.output.write(third, Stream::Out, "3a");
    EXPECT_EQ(console.seen, "err:1a;out:2a;out:3a;");
    console.output.letGo(third);
    console.output.letGo(third);
}

TEST(OrderedOutput, FontsCompletedOnOtherThreadsComeOutInFontOrder) {
    Console console;
    constexpr int kFonts = 200;
    std::vector<std::size_t> fonts;
    for (int i = 0; i < kFonts; ++i)
        fonts.push_back(console.output.open());
    // Every other font is written and completed by a thread of its own, backwards.
    std::vector<std::thread> threads;
    for (int i = kFonts - 1; i >= 0; --i) {
        // i is copied because the loop changes it while threads still run; the rest outlives them
        // through the joins below. Font 0 comes last, so nothing may come out before it writes.
        auto complete = [&, i] {
            console.output.write(fonts[static_cast<std::size_t>(i)], Stream::Out,
                                 std::to_string(i));
            console.output.letGo(fonts[static_cast<std::size_t>(i)]);
        };
        if (i % 2 == 0)
            threads.emplace_back(complete);
        else
            complete();
    }
    for (std::thread& t : threads)
        t.join();
    std::string expected;
    for (int i = 0; i < kFonts; ++i)
        expected += "out:" + std::to_string(i) + ";";
    EXPECT_EQ(console.seen, expected);
}

}  // namespace
