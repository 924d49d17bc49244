// The journal as outside input: what a cut, damaged or edited journal gives.
#include "journal/journal_reader.h"

#include <gtest/gtest.h>

#include <string>
#include <variant>
#include <vector>

namespace {

using namespace std::string_literals;

const std::string kHead = "typorin-journal 1\nstart\t2026-12-16 09:05:07\t/f\t1.0.0\n";
const std::string kRename = "rename\t/f/a.ttf\t/f/Dawn.ttf\t803:1a\t120\t1700\n";
const std::string kPreview = "preview\t/f/Dawn.ttf.jpg\tnew\n";
const std::string kWritten = "written\t/f/Dawn.ttf.jpg\t803:1b\t5000\t1800\n";
const std::string kEnd = "end\t2026-12-16 09:05:09\n";

undo::ReadJournal readPosix(const std::string& bytes) {
    auto read = undo::readJournal(bytes, platform::PathStyle::Posix);
    EXPECT_TRUE(read.has_value()) << read.error();
    // After a refusal the caller gets an empty journal, so its own checks still run instead of
    // reading a value that is not there.
    return read ? *read : undo::ReadJournal{};
}

TEST(JournalReader, AWholeJournalGivesEveryStepInOrder) {
    const undo::ReadJournal read = readPosix(kHead + kRename + kPreview + kWritten + kEnd);
    EXPECT_EQ(read.start.folder, "/f");
    EXPECT_EQ(read.start.time, "2026-12-16 09:05:07");
    // The start and end records fill fields of their own and are no steps: five records give
    // three.
    ASSERT_EQ(read.steps.size(), 3u);
    EXPECT_EQ(read.steps[0].line, 3u);
    EXPECT_EQ(std::get<journal::Rename>(read.steps[0].record).to, "/f/Dawn.ttf");
    EXPECT_TRUE(std::holds_alternative<journal::PreviewOpened>(read.steps[1].record));
    EXPECT_TRUE(std::holds_alternative<journal::PreviewWritten>(read.steps[2].record));
    EXPECT_TRUE(read.ended);
    EXPECT_FALSE(read.undoneAt);
    EXPECT_TRUE(read.badRecords.empty());
}

TEST(JournalReader, KnowsAnUndoneBatch) {
    const undo::ReadJournal read =
        readPosix(kHead + kRename + kEnd + "undone\t2026-12-17 10:00:00\n");
    EXPECT_EQ(read.undoneAt, "2026-12-17 10:00:00");
}

struct Damage {
    std::string name;
    std::string body;       // after the header and the start record
    std::size_t badLine;    // the line reported
    std::string reasonHas;  // part of the reason
    // Good records that survive on either side of the bad one: kRename before a cut preview gives
    // 1, and so does kRename after an unknown record.
    std::size_t stepsKept;
};

TEST(JournalReader, NamesTheLineOfEachBadRecordAndKeepsTheRest) {
    const std::vector<Damage> damages{
        {"cut mid-record", kRename + "preview\t/f/Dawn.ttf.j", 4, "不完整", 1},
        {"cut before the line feed", kRename + kPreview.substr(0, kPreview.size() - 1), 4, "不完整",
         1},
        {"bad escape", kRename + "preview\t/f/Da\\qwn.ttf.jpg\tnew\n" + kEnd, 4, "转义", 1},
        {"unknown record", "move\t/f/a.ttf\t/f/b.ttf\n" + kRename, 3, "move", 1},
        {"wrong field count", "rename\t/f/a.ttf\t/f/b.ttf\t1:2\t3\n" + kRename, 3, "字段", 1},
        {"bad number", "rename\t/f/a.ttf\t/f/b.ttf\t1:2\t3x\t4\n", 3, "3x", 0},
        {"huge line",
         "rename\t/f/" + std::string(70000, 'a') + ".ttf\t/f/b.ttf\t1:2\t3\t4\n" + kRename, 3,
         "65536", 1},
        {"invalid UTF-8", "preview\t/f/\xff.ttf.jpg\tnew\n"s + kRename, 3, "UTF-8", 1},
        {"a second start", kHead.substr(18) + kRename, 3, "start", 1},
        {"outside the folder", "rename\t/etc/a.ttf\t/etc/b.ttf\t1:2\t3\t4\n", 3, "不在", 0},
        {"the folder itself", "preview\t/f\tnew\n", 3, "不在", 0},
        {"a folder beside it", "rename\t/fx/a.ttf\t/fx/b.ttf\t1:2\t3\t4\n", 3, "不在", 0},
        {"climbing out", "rename\t/f/../etc/a.ttf\t/f/../etc/b.ttf\t1:2\t3\t4\n", 3, "规范", 0},
        {"relative", "preview\tf/a.ttf.jpg\tnew\n", 3, "规范", 0},
        {"into another folder", "rename\t/f/a.ttf\t/f/sub/a.ttf\t1:2\t3\t4\n", 3, "同一个", 0},
        {"not a font", "rename\t/f/a.ttf\t/f/passwd\t1:2\t3\t4\n", 3, ".ttf", 0},
        {"not a preview", "preview\t/f/notes.txt\tnew\n", 3, ".ttf.jpg", 0},
        {"written without preview", kWritten, 3, "preview", 0},
    };
    for (const Damage& d : damages) {
        SCOPED_TRACE(d.name);
        const undo::ReadJournal read = readPosix(kHead + d.body);
        // Exactly one shows that the damage does not spread to the lines after it. ASSERT, because
        // badRecords[0] is read next.
        ASSERT_EQ(read.badRecords.size(), 1u);
        EXPECT_EQ(read.badRecords[0].line, d.badLine);
        EXPECT_NE(read.badRecords[0].reason.find(d.reasonHas), std::string::npos)
            << read.badRecords[0].reason;
        EXPECT_EQ(read.steps.size(), d.stepsKept);
    }
}

TEST(JournalReader, RefusesWhatIsNoJournal) {
    // A fault in the first two lines costs the whole journal, where later it costs one record: the
    // escape \q is refused here in the start's folder, but in a preview above it only made that
    // line bad.
    const std::vector<std::string> refused{
        "",
        "typorin-journal 2\n" + kHead.substr(18),
        "typorin-journal 1",
        "typorin-journal 1\n",
        "typorin-journal 1\n" + kRename,
        "typorin-journal 1\nstart\t2026-12-16 09:05:07\trelative\t1\n",
        "typorin-journal 1\nstart\t2026-12-16 09:05:07\t/f\\q\t1\n",
        std::string("\xef\xbb\xbftyporin-journal 1\n") + kHead.substr(18),
    };
    for (const std::string& bytes : refused) {
        auto read = undo::readJournal(bytes, platform::PathStyle::Posix);
        EXPECT_FALSE(read.has_value()) << bytes;
        if (!read) {
            EXPECT_FALSE(read.error().empty());
        }
    }
}

TEST(JournalReader, RefusesAJournalOverItsBoundWhole) {
    std::string bytes = kHead;
    // Ends at the first size over the bound, at most one 44-byte record past it. The lines are
    // valid in themselves, so only the size can cause the refusal.
    while (bytes.size() <= journal::maxFileBytes)
        bytes += kRename;
    auto read = undo::readJournal(bytes, platform::PathStyle::Posix);
    ASSERT_FALSE(read.has_value());
    EXPECT_NE(read.error().find("67108864"), std::string::npos) << read.error();
}

TEST(JournalReader, ListsAtMostItsBoundOfBadRecordsAndCountsTheOthers) {
    std::string bytes = kHead;
    // An empty line is a bad record too, so each line feed adds one.
    for (std::size_t i = 0; i < undo::maxReportedBadRecords + 5; ++i)
        bytes += "\n";
    const undo::ReadJournal read = readPosix(bytes);
    EXPECT_EQ(read.badRecords.size(), undo::maxReportedBadRecords);
    EXPECT_EQ(read.unreportedBadRecords, 5u);
}

TEST(JournalReader, ReadsWindowsPathsBelowTheBatchFolder) {
    // Backslashes are escaped twice, for C++ and for the journal: four here are two in the file
    // and one in the path.
    const std::string bytes =
        "typorin-journal 1\nstart\t2026-12-16 09:05:07\tD:\\\\字体\t1\n"
        "rename\tD:\\\\字体\\\\a.TTF\tD:\\\\字体\\\\霞鹜文楷.ttf\t1:2\t3\t4\n"
        "rename\tD:\\\\字体x\\\\a.ttf\tD:\\\\字体x\\\\b.ttf\t1:2\t3\t4\n"
        "preview\tD:\\\\字体\\\\霞鹜文楷.ttf.jpg\tnew\n";
    auto read = undo::readJournal(bytes, platform::PathStyle::Windows);
    ASSERT_TRUE(read.has_value()) << read.error();
    EXPECT_EQ(read->steps.size(), 2u);
    ASSERT_EQ(read->badRecords.size(), 1u);
    EXPECT_EQ(read->badRecords[0].line, 4u);
}

}  // namespace
