#include "batch/preview_text.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// The table's starting values: line 0 and size 0 before any font was named, the poem's shape
// (a 3-character title, "--" and a 2-character poet; four lines of seven characters ending in
// a full-width comma or full stop) and the credit line.
TEST(PreviewText, StartsWithTheFixedLinesAndSizes) {
    // Line 0 and size 0 hold their start values until naming writes them; the naming tests
    // give them back.
    const std::vector<std::size_t> bytes = {0, 0, 17, 24, 24, 24, 24, 23};
    for (std::size_t i = 0; i < bytes.size(); ++i)
        EXPECT_EQ(batch::text[i].size(), bytes[i]) << "line " << i;
    EXPECT_EQ(batch::text[2].substr(9, 2), "--");
    const std::vector<std::string> endings = {"，", "。", "，", "。"};
    for (std::size_t i = 0; i < endings.size(); ++i)
        EXPECT_TRUE(batch::text[3 + i].ends_with(endings[i])) << "line " << 3 + i;
    EXPECT_EQ(batch::text[7], "Design By Vellumox 2021");
    const std::vector<double> sizes = {100, 60, 80, 60, 60, 60, 60, 60, 60};
    ASSERT_EQ(batch::textsize.size(), sizes.size());
    for (std::size_t i = 0; i < sizes.size(); ++i)
        EXPECT_EQ(batch::textsize[i], sizes[i]) << "size " << i;
}

}  // namespace
