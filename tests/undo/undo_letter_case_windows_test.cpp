// Windows ignores letter case in names: a font the batch renamed only in case is the file at
// both names, which is no other file taking its old name, and it goes back all the same.
// (Wine's MoveFileExW reports such a rename done but keeps the old case, so only the rule is
// checked here, not the name on the disk.)
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "journal/journal.h"
#include "journal/journal_format.h"
#include "platform/file_stamp.h"
#include "tests/support/temp_dir.h"
#include "journal/journal_reader.h"
#include "undo/undo_batch.h"

namespace {

TEST(UndoLetterCase, AFontRenamedOnlyInLetterCaseIsNotTakenForAnotherFile) {
    testsupport::TempDir work;
    const std::string from = work / "dawn.ttf", to = work / "Dawn.ttf";
    testsupport::writeFile(to, "font bytes");
    auto stamp = platform::fileStamp(to);
    ASSERT_TRUE(stamp.has_value()) << stamp.error().text;
    auto atOld = platform::fileStamp(from);
    ASSERT_TRUE(atOld.has_value()) << "the old name reaches the same file";

    const std::string text =
        std::string(journal::header) + "\n" +
        journal::encode(journal::Start{"2026-12-16 09:05:07", work.path, "1.0.0"}) +
        journal::encode(journal::Rename{from, to, journal::markOf(*stamp)}) +
        journal::encode(journal::End{"2026-12-16 09:05:08"});
    auto read = undo::readJournal(text);
    ASSERT_TRUE(read.has_value()) << read.error();
    std::string said;
    const undo::Outcome outcome = undo::undoBatch(
        *read, {[&](std::string_view line) { said += line; }, [](std::size_t) {}});
    EXPECT_EQ(outcome.restored, 1u) << said;
    EXPECT_EQ(outcome.leftAlone, 0u) << said;
    EXPECT_EQ(said, "已恢复原名 " + to + " → " + from + "\n");
    EXPECT_EQ(testsupport::readFile(from), "font bytes");
}

// Two fonts whose new names differ only in letter case share one preview file on Windows: the
// batch's first record of it tells whether it was the batch's own, whatever case each record
// spells it in, and undo handles it once.
TEST(UndoLetterCase, PreviewNamesDifferingOnlyInLetterCaseAreOneFile) {
    testsupport::TempDir work;
    const std::string upper = work / "Dawn.ttf.jpg", lower = work / "DAWN.TTF.jpg";
    testsupport::writeFile(upper, "picture");
    auto stamp = platform::fileStamp(upper);
    ASSERT_TRUE(stamp.has_value()) << stamp.error().text;
    const std::string text =
        std::string(journal::header) + "\n" +
        journal::encode(journal::Start{"2026-12-16 09:05:07", work.path, "1.0.0"}) +
        journal::encode(journal::PreviewOpened{upper, false}) +
        journal::encode(journal::PreviewWritten{upper, journal::markOf(*stamp)}) +
        journal::encode(journal::PreviewOpened{lower, true}) +
        journal::encode(journal::PreviewWritten{lower, journal::markOf(*stamp)}) +
        journal::encode(journal::End{"2026-12-16 09:05:08"});
    auto read = undo::readJournal(text);
    ASSERT_TRUE(read.has_value()) << read.error();
    EXPECT_EQ(undo::stepLines(*read), (std::vector<std::size_t>{3}));
    std::string said;
    std::vector<std::size_t> settled;
    const undo::Outcome outcome =
        undo::undoBatch(*read, {[&](std::string_view line) { said += line; },
                                [&](std::size_t line) { settled.push_back(line); }});
    EXPECT_EQ(outcome.removed, 1u) << said;
    EXPECT_EQ(outcome.kept, 0u) << said;
    EXPECT_EQ(said, "已删除预览图 " + upper + "\n");
    EXPECT_EQ(settled, (std::vector<std::size_t>{3}));
    EXPECT_FALSE(testsupport::pathExists(upper));
}

}  // namespace
