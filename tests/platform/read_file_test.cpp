#include "platform/read_file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <string>

#include "tests/support/as_nobody.h"
#include "tests/support/temp_dir.h"

namespace {

using platform::ReadStep;
using testsupport::TempDir;

TEST(ReadWholeFile, ReadsEverythingUpToTheLimit) {
    TempDir tmp;
    std::string content(200'000, '\0');
    for (std::size_t i = 0; i < content.size(); ++i)
        content[i] = static_cast<char>(i * 31 % 251);
    testsupport::writeFile(tmp / "f", content);
    testsupport::writeFile(tmp / "empty", "");

    auto all = platform::readWholeFile(tmp / "f", content.size());
    ASSERT_TRUE(all.has_value());
    EXPECT_EQ(std::string(all->begin(), all->end()), content);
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
    std::filesystem::create_directory(tmp / "dir");
    auto missing = platform::readWholeFile(tmp / "none", 10);
    ASSERT_FALSE(missing.has_value());
    EXPECT_EQ(missing.error().step, ReadStep::Open);
    EXPECT_EQ(missing.error().error.text, "open " + (tmp / "none") + ": no such file or directory");

    auto dir = platform::readWholeFile(tmp / "dir", 10);
    ASSERT_FALSE(dir.has_value());
    EXPECT_EQ(dir.error().step, ReadStep::Read);
    EXPECT_EQ(dir.error().error.text, "read " + (tmp / "dir") + ": is a directory");
}

TEST(ReadWholeFile, AFileWithoutReadPermissionCannotBeOpened) {
    TempDir tmp;
    testsupport::writeFile(tmp / "secret", "x");
    ASSERT_EQ(chmod((tmp / "secret").c_str(), 0200), 0);
    // Root reads everything; the check runs as nobody in a child.
    auto [report, fault] = testsupport::runAsNobody([&] {
        auto result = platform::readWholeFile(tmp / "secret", 10);
        if (result) return std::string("read");
        return std::string(result.error().step == ReadStep::Open ? "open: " : "read: ") +
               result.error().error.text;
    });
    ASSERT_EQ(fault, "");
    EXPECT_EQ(report, "open: open " + (tmp / "secret") + ": permission denied");
}

}  // namespace
