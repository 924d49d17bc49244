#include <gtest/gtest.h>
#include <sys/stat.h>

#include "image/overlay.h"
#include "tests/support/temp_dir.h"

namespace {

// Both open on POSIX, and neither reads as a picture; the FIFO must not stall the preview.
TEST(ReadOverlay, AFifoOrADirectoryIsNoImage) {
    testsupport::TempDir tmp;
    ASSERT_EQ(mkfifo((tmp / "fifo.png").c_str(), 0644), 0);
    testsupport::makeDirectory(tmp / "dir.png");
    for (const char* name : {"fifo.png", "dir.png"}) {
        auto result = image::readOverlay(tmp / name);
        ASSERT_TRUE(result.has_value()) << name;
        EXPECT_FALSE(result->has_value()) << name;
    }
}

}  // namespace
