// Naming where only POSIX can set the scene: a directory that an unprivileged user cannot
// write to, and a FIFO named like a font.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <set>
#include <string>

#include "tests/batch/naming_fixture.h"
#include "tests/support/as_nobody.h"
#include "tests/support/temp_dir.h"

namespace {

namespace fs = std::filesystem;
using namespace namingtest;
using testsupport::namesIn;
using testsupport::TempDir;

const testsupport::Bytes kEnglishOnly = fontNaming({english("Dawn")});

TEST_F(TtfRename, ReportsAFailedRenameAndStillAsksForThePreview) {
    TempDir tmp;
    fs::create_directory(tmp / "locked");
    testsupport::writeFile(tmp / "locked/font01.ttf", testsupport::textOf(kEnglishOnly));
    fs::permissions(tmp / "locked", fs::perms::owner_read | fs::perms::owner_exec |
                                        fs::perms::group_read | fs::perms::group_exec |
                                        fs::perms::others_read | fs::perms::others_exec);

    // Root may write anywhere, so the rename is tried by an unprivileged child.
    auto [report, fault] = testsupport::runAsNobody([&] {
        const Observed seen = nameFont(tmp / "locked/font01.ttf");
        std::string previews;
        for (const std::string& p : seen.previews)
            previews += p + "\n";
        return seen.out + "|" + seen.err + "|" + previews;
    });
    ASSERT_EQ(fault, "");
    EXPECT_EQ(report, nameLine("", "Dawn") + "|Failed to rename font: rename " +
                          (tmp / "locked/font01.ttf") + " " + (tmp / "locked/Dawn.ttf") +
                          ": permission denied\n|" + (tmp / "locked/Dawn.ttf") + "\n");
    EXPECT_EQ(namesIn(tmp / "locked"), std::set<std::string>{"font01.ttf"});
}

TEST_F(TtfRename, AFifoNamedLikeAFontDoesNotStallTheBatch) {
    TempDir tmp;
    ASSERT_EQ(mkfifo((tmp / "pipe.ttf").c_str(), 0644), 0);
    const Observed seen = nameFont(tmp / "pipe.ttf");
    EXPECT_EQ(seen.out, "");
    EXPECT_EQ(seen.err, "Failed to parse font: read " + (tmp / "pipe.ttf") + ": illegal seek\n");
    EXPECT_TRUE(seen.previews.empty());
}

}  // namespace
