/*
 * Checks that Windows gives one identity for a file whether it is asked by path, by open file or
 * in another letter case, and that fileStamp reports the same volume and file numbers. Both files
 * hold the same bytes, so contents cannot tell them apart.
 */
#include "platform/file_identity.h"

#include <gtest/gtest.h>

#include "platform/file.h"
#include "platform/file_stamp.h"
#include "tests/support/temp_dir.h"

namespace {

using testsupport::TempDir;

// A path and the file opened through it give one identity; the letter case of the path does
// not matter; another file has another.
TEST(FileIdentity, APathAndItsOpenFileAgreeAndOtherFilesDiffer) {
    TempDir tmp;
    testsupport::writeFile(tmp / "a.ttf", "same bytes");
    testsupport::writeFile(tmp / "b.ttf", "same bytes");
    auto byPath = platform::fileIdentity(tmp / "a.ttf");
    ASSERT_TRUE(byPath) << byPath.error().text;
    auto opened = platform::openForReading(tmp / "a.ttf");
    ASSERT_TRUE(opened) << opened.error().text;
    auto byFile = platform::fileIdentity(*opened);
    ASSERT_TRUE(byFile) << byFile.error().text;
    EXPECT_EQ(*byFile, *byPath);
    // Identities can be equal through the full path alone, even with different numbers, so the
    // numbers are compared one by one as well.
    EXPECT_EQ(byFile->volume, byPath->volume);
    EXPECT_EQ(byFile->file, byPath->file);
    EXPECT_EQ(byFile->fileHigh, byPath->fileHigh);
    EXPECT_FALSE(byPath->path.empty());
    auto stamp = platform::fileStamp(*opened);
    ASSERT_TRUE(stamp) << stamp.error().text;
    EXPECT_EQ(stamp->device, byPath->volume);
    EXPECT_EQ(stamp->file, byPath->file);
    EXPECT_EQ(stamp->fileHigh, byPath->fileHigh);

    auto upper = platform::fileIdentity(tmp / "A.TTF");
    ASSERT_TRUE(upper) << upper.error().text;
    EXPECT_EQ(*upper, *byPath);
    // Asked for as A.TTF, the path still comes out as it did for a.ttf, so stored paths can be
    // compared directly.
    EXPECT_EQ(upper->path, byPath->path);

    auto other = platform::fileIdentity(tmp / "b.ttf");
    ASSERT_TRUE(other) << other.error().text;
    EXPECT_NE(*other, *byPath);
}

}  // namespace
