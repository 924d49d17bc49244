#include "platform/processors.h"

#include <gtest/gtest.h>
#include <sched.h>

namespace {

// The affinity of this thread, restored when the test ends.
struct SavedAffinity {
    SavedAffinity() { EXPECT_EQ(sched_getaffinity(0, sizeof set, &set), 0); }
    ~SavedAffinity() { sched_setaffinity(0, sizeof set, &set); }
    cpu_set_t set{};
};

TEST(UsableProcessors, FollowsTheProcessorsTheProcessMayRunOn) {
    SavedAffinity saved;
    EXPECT_EQ(platform::usableProcessors(), static_cast<unsigned>(CPU_COUNT(&saved.set)));

    // As under `taskset -c N`: one processor, the first one allowed now.
    std::size_t first = 0;
    while (!CPU_ISSET(first, &saved.set))
        ++first;
    cpu_set_t one;
    CPU_ZERO(&one);
    CPU_SET(first, &one);
    ASSERT_EQ(sched_setaffinity(0, sizeof one, &one), 0);
    EXPECT_EQ(platform::usableProcessors(), 1u);
}

}  // namespace
