#include <gtest/gtest.h>
#include <sys/stat.h>

#include "image/overlay.h"
#include "tests/support/temp_dir.h"

namespace {

TEST(ReadOverlay, AFifoIsNoImageAndDoesNotStallThePreview) {
    testsupport::TempDir tmp;
    ASSERT_EQ(mkfifo((tmp / "fifo.png").c_str(), 0644), 0);
    auto result = image::readOverlay(tmp / "fifo.png");
    ASSERT_TRUE(result.has_value());
    EXPECT_FALSE(result->has_value());
}

}  // namespace
