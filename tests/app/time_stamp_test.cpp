/*
 * Checks zero padding on fixed dates, then matches the current time against a pattern, because its
 * value differs on every run.
 */
#include "app/time_stamp.h"

#include <gtest/gtest.h>

#include <regex>

#include "batch/log.h"

TEST(TimeStamp, NineteenCharactersWithLeadingZeros) {
    EXPECT_EQ(batch::formatTimeStamp({2021, 12, 21, 9, 5, 3}), "2021-12-21 09:05:03");
    EXPECT_EQ(batch::formatTimeStamp({987, 1, 2, 0, 0, 0}), "0987-01-02 00:00:00");
    EXPECT_TRUE(std::regex_match(app::timeStampNow(),
                                 std::regex(R"(\d{4}-\d\d-\d\d [0-2]\d:[0-5]\d:[0-6]\d)")));
}
