#include <gtest/gtest.h>

#include "image/overlay.h"
#include "tests/support/temp_dir.h"

namespace {

// Windows opens no directory as a file: a folder named like the overlay is an open failure,
// reported like a missing overlay.
TEST(ReadOverlay, AFolderInItsPlaceCannotBeOpened) {
    testsupport::TempDir tmp;
    testsupport::makeDirectory(tmp / "dir.png");
    auto result = image::readOverlay(tmp / "dir.png");
    ASSERT_FALSE(result.has_value());
    EXPECT_EQ(result.error().text, "open " + (tmp / "dir.png") + ": Access denied.");
}

}  // namespace
