/*
 * Checks the log line's form exactly for fixed times, then by pattern for the line really printed,
 * whose time can't be known beforehand.
 */
#include "batch/log.h"

#include <gtest/gtest.h>

#include <regex>

namespace {

TEST(LogLine, StampsDateAndTimeWithLeadingZeros) {
    EXPECT_EQ(batch::formatLogLine({2021, 12, 21, 9, 5, 3}, "read /f.ttf: no such file"),
              "2021/12/21 09:05:03 read /f.ttf: no such file\n");
    // Year 987 pads to "0987"; an empty message still leaves the space and newline.
    EXPECT_EQ(batch::formatLogLine({987, 1, 2, 0, 0, 0}, ""), "0987/01/02 00:00:00 \n");
    EXPECT_EQ(batch::formatLogLine({2026, 10, 31, 23, 59, 59}, "字体"),
              "2026/10/31 23:59:59 字体\n");
}

TEST(LogLine, GoesToStandardErrorWithTheLocalTime) {
    testing::internal::CaptureStderr();
    batch::logLine("freetype: invalid TrueType format: bad TTF version");
    const std::string err = testing::internal::GetCapturedStderr();
    // regex_match must cover the whole capture, so extra output or a missing newline fails.
    EXPECT_TRUE(std::regex_match(
        err,
        std::regex(
            R"(\d{4}/\d\d/\d\d \d\d:\d\d:\d\d freetype: invalid TrueType format: bad TTF version\n)")))
        << err;
}

}  // namespace
