/*
 * Checks at which step readWholeFile gives up on POSIX and how the error says so: its step field
 * and the first word of its text must name the same step, followed by the path and the system's
 * reason.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <string>

#include "platform/read_file.h"
#include "tests/support/as_nobody.h"
#include "tests/support/temp_dir.h"

namespace {

using platform::ReadStep;
using testsupport::TempDir;

// A directory opens for reading on POSIX; reading it is what fails.
TEST(ReadWholeFile, ADirectoryOpensButCannotBeRead) {
    TempDir tmp;
    std::filesystem::create_directory(tmp / "dir");
    auto dir = platform::readWholeFile(tmp / "dir", 10);
    ASSERT_FALSE(dir.has_value());
    EXPECT_EQ(dir.error().step, ReadStep::Read);
    EXPECT_EQ(dir.error().error.text, "read " + (tmp / "dir") + ": is a directory");
}

TEST(ReadWholeFile, AFileWithoutReadPermissionCannotBeOpened) {
    TempDir tmp;
    testsupport::writeFile(tmp / "secret", "x");
    // 0200 holds no read bit for owner, group or others, so the open is refused whichever of them
    // the child counts as.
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
