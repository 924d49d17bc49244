// Finishing a written file: emptying it, and the close that reports failures.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "platform/file.h"
#include "tests/support/temp_dir.h"

namespace {

using testsupport::TempDir;

TEST(FileCompletion, TruncateToEmptyCutsTheOpenFileToNothing) {
    TempDir tmp;
    auto file = platform::createOrEmpty(tmp / "picture");
    ASSERT_TRUE(file.has_value());
    const std::vector<std::uint8_t> bytes(10000, 7);
    ASSERT_TRUE(platform::writeAll(*file, bytes).has_value());
    EXPECT_EQ(platform::fileSize(*file), 10000u);

    // The cut is checked twice: by the size seen through the still open file, and by reading the
    // path after the close.
    EXPECT_TRUE(platform::truncateToEmpty(*file).has_value());
    EXPECT_EQ(platform::fileSize(*file), 0u);
    EXPECT_TRUE(platform::closeChecked(*file).has_value());
    EXPECT_EQ(testsupport::readFile(tmp / "picture"), "");
}

TEST(FileCompletion, CloseCheckedClosesOnceAndKeepsWhatWasWritten) {
    TempDir tmp;
    auto file = platform::createOrEmpty(tmp / "picture");
    ASSERT_TRUE(file.has_value());
    const std::vector<std::uint8_t> bytes = {'P', 'N', 'G'};
    ASSERT_TRUE(platform::writeAll(*file, bytes).has_value());
    EXPECT_TRUE(platform::closeChecked(*file).has_value());
    // closeChecked leaves -1 as the mark of a closed file, so the old handle, which the system may
    // give to another file, is not kept.
    EXPECT_EQ(file->handle, -1);
    // Closed already: nothing left to close, and nothing to fail.
    EXPECT_TRUE(platform::closeChecked(*file).has_value());
    EXPECT_EQ(testsupport::readFile(tmp / "picture"), "PNG");
}

TEST(FileCompletion, TruncatingAFileOpenForReadingOnlyFailsWithAWriteText) {
    TempDir tmp;
    testsupport::writeFile(tmp / "font", "bytes");
    auto file = platform::openForReading(tmp / "font");
    ASSERT_TRUE(file.has_value());
    const auto cut = platform::truncateToEmpty(*file);
    ASSERT_FALSE(cut.has_value());
    // Searching backwards from position 0 can only match at the very start, so this tests a
    // prefix. The rest is the system's own reason, whose wording differs between systems.
    EXPECT_EQ(cut.error().text.rfind("write " + (tmp / "font") + ": ", 0), 0u) << cut.error().text;
    // A refused cut leaves the contents as they were.
    EXPECT_EQ(testsupport::readFile(tmp / "font"), "bytes");
}

}  // namespace
