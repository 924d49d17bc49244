/*
 * Checks readWholeFile against its byte limit and against a path that does not exist. The limit is
 * inclusive, a longer file is an error rather than a shortened result, and the step in the error
 * tells the two failures apart.
 */
#include "platform/read_file.h"

#include <gtest/gtest.h>

#include <string>

#include "tests/support/system_rules.h"
#include "tests/support/temp_dir.h"

namespace {

using platform::ReadStep;
using testsupport::TempDir;

TEST(ReadWholeFile, ReadsEverythingUpToTheLimit) {
    TempDir tmp;
    std::string content(200'000, '\0');
    // The pattern repeats every 251 bytes, which divides no power of two, so a block read twice,
    // dropped or misplaced would change the content.
    for (std::size_t i = 0; i < content.size(); ++i)
        content[i] = static_cast<char>(i * 31 % 251);
    testsupport::writeFile(tmp / "f", content);
    testsupport::writeFile(tmp / "empty", "");

    auto all = platform::readWholeFile(tmp / "f", content.size());
    ASSERT_TRUE(all.has_value());
    EXPECT_EQ(std::string(all->begin(), all->end()), content);
    // A limit of 0 still admits a file of 0 bytes.
    auto empty = platform::readWholeFile(tmp / "empty", 0);
    ASSERT_TRUE(empty.has_value());
    EXPECT_TRUE(empty->empty());

    auto over = platform::readWholeFile(tmp / "f", content.size() - 1);
    ASSERT_FALSE(over.has_value());
    EXPECT_EQ(over.error().step, ReadStep::Read);
    EXPECT_EQ(over.error().error.text,
              "read " + (tmp / "f") + ": file is larger than 199999 bytes");
}

TEST(ReadWholeFile, TellsOpenFailuresFromReadFailures) {
    TempDir tmp;
    auto missing = platform::readWholeFile(tmp / "none", 10);
    ASSERT_FALSE(missing.has_value());
    EXPECT_EQ(missing.error().step, ReadStep::Open);
    EXPECT_EQ(missing.error().error.text,
              "open " + (tmp / "none") + ": " + testsupport::kNoSuchFile);
}

}  // namespace
