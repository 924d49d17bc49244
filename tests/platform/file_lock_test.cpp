#include "platform/file_lock.h"

#include <gtest/gtest.h>

#include "platform/append_file.h"
#include "platform/read_file.h"
#include "tests/support/temp_dir.h"

namespace {

using platform::LockSlot;

// Two openings of one journal, as a batch and an undo hold it: each slot is held by one opening
// at a time, the two slots apart, and a closed opening lets go; reading and appending go on
// meanwhile.
TEST(FileLock, EachSlotIsHeldByOneOpeningUntilItIsClosed) {
    testsupport::TempDir work;
    const std::string path = work / "batch.journal";
    auto appending = platform::createForAppending(path);
    ASSERT_TRUE(appending.has_value());
    auto batch = platform::openForLocking(path);
    auto undo = platform::openForLocking(path);
    ASSERT_TRUE(batch.has_value());
    ASSERT_TRUE(undo.has_value());

    EXPECT_EQ(platform::tryLock(*batch, LockSlot::Batch), true);
    EXPECT_EQ(platform::tryLock(*undo, LockSlot::Batch), false);
    EXPECT_EQ(platform::tryLock(*undo, LockSlot::Undo), true);
    EXPECT_EQ(platform::tryLock(*batch, LockSlot::Undo), false);

    const std::string line = "a record\n";
    EXPECT_TRUE(platform::writeAll(*appending, std::span(reinterpret_cast<const std::uint8_t*>(
                                                             line.data()),
                                                         line.size())));
    platform::closeFile(*appending);
    auto read = platform::readWholeFile(path, 1024);
    ASSERT_TRUE(read.has_value());
    EXPECT_EQ(std::string(read->begin(), read->end()), line);

    platform::closeFile(*batch);
    EXPECT_EQ(platform::tryLock(*undo, LockSlot::Batch), true);
}

}  // namespace
