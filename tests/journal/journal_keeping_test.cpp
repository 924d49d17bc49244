// How long journals stay, and how large one may grow: a batch not undone keeps its journal until
// it is past the stated age or size, and then it is said; the batch's journal stops short of
// what undo reads, and undo reads it back.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "journal/journal.h"
#include "journal/journal_files.h"
#include "platform/path.h"
#include "tests/journal/journal_fixture.h"
#include "tests/support/temp_dir.h"

namespace {

using testsupport::TempDir;

std::int64_t nowUtc() {
    return std::chrono::duration_cast<std::chrono::seconds>(
               std::chrono::system_clock::now().time_since_epoch())
        .count();
}

// The name of the journal of a batch started `ago` seconds ago.
std::string nameStarted(std::int64_t ago, unsigned long process) {
    using namespace std::chrono;
    const sys_seconds at{seconds{nowUtc() - ago}};
    const sys_days day = floor<days>(at);
    const year_month_day date{day};
    const hh_mm_ss time{at - day};
    return journal::journalFileName(
        {static_cast<int>(date.year()), static_cast<int>(static_cast<unsigned>(date.month())),
         static_cast<int>(static_cast<unsigned>(date.day())), static_cast<int>(time.hours().count()),
         static_cast<int>(time.minutes().count()), static_cast<int>(time.seconds().count())},
        process, 1);
}

std::string journalOf(const std::string& folder, const std::string& tail = "") {
    return std::string(journal::header) + "\n" +
           journal::encode(journal::Start{"2025-01-02 03:04:05", folder, "1.0.0"}) + tail;
}

struct Said {
    std::vector<std::string> lines;
    std::function<void(std::string_view)> say() {
        return [this](std::string_view line) { lines.emplace_back(line); };
    }
};

TEST(JournalKeeping, AJournalStaysUntilItsBatchIsUndoneOrPastItsAgeAndGoingIsSaid) {
    TempDir tmp;
    // 104 batches of the last hours, newest first; beyond the newest hundred: one undone whole,
    // one undone in part, two not undone at all.
    std::vector<std::string> names;
    for (unsigned long i = 0; i < 104; ++i) {
        names.push_back(nameStarted(static_cast<std::int64_t>(i + 1) * 60, 100 + i));
        std::string tail;
        if (i == 0 || i == 101) tail = journal::encode(journal::UndoRun{"2026-01-01 00:00:00", 0});
        if (i == 102) tail = journal::encode(journal::UndoRun{"2026-01-01 00:00:00", 2});
        testsupport::writeFile(tmp / names.back(), journalOf("/fonts" + std::to_string(i), tail));
    }
    // And one of more than a year ago, never undone.
    const std::string old = nameStarted((journal::keptDays + 1) * 86400, 99);
    testsupport::writeFile(tmp / old, journalOf("/old"));
    // Old previews kept for three of them: those of a journal that goes go with it, and nothing
    // else that lies in their folder.
    const auto keptFolder = [&](const std::string& name) {
        return journal::keptFolderOf(tmp / name);
    };
    for (const std::string& name : {names[0], names[101], old}) {
        std::filesystem::create_directory(keptFolder(name));
        testsupport::writeFile(keptFolder(name) + "/9a3f00c1e2-5", "12345");
    }
    testsupport::writeFile(keptFolder(old) + "/photo.jpg", "mine");

    Said said;
    auto started = journal::Journal::start(tmp.path, tmp / "fonts", said.say());
    ASSERT_TRUE(started.has_value()) << started.error().text;
    EXPECT_TRUE(testsupport::pathExists(keptFolder(names[0]) + "/9a3f00c1e2-5"));
    EXPECT_FALSE(testsupport::pathExists(keptFolder(names[101])));
    EXPECT_FALSE(testsupport::pathExists(keptFolder(old) + "/9a3f00c1e2-5"));
    EXPECT_TRUE(testsupport::pathExists(keptFolder(old) + "/photo.jpg"));
    std::set<std::string> expected(names.begin(), names.end());
    expected.erase(names[101]);  // undone whole, beyond the newest hundred
    expected.insert(std::string(platform::lastElement((*started)->path())));
    const std::vector<std::string> kept = journaltest::journalsIn(tmp.path);
    EXPECT_EQ(std::set<std::string>(kept.begin(), kept.end()), expected);
    EXPECT_EQ(said.lines, (std::vector<std::string>{
                              "已删除 2025-01-02 03:04:05 开始处理 /old 的批次的日志（保存已超过 365 "
                              "天）；这个批次没有撤销，以后不能再撤销。\n"}));
}

TEST(JournalKeeping, JournalsTooLargeTogetherLoseTheOldestAndSaySo) {
    TempDir tmp;
    for (unsigned long i = 0; i < 101; ++i)
        testsupport::writeFile(tmp / nameStarted(static_cast<std::int64_t>(i + 1) * 60, 100 + i),
                               journalOf("/fonts"));
    // The oldest, larger than the bound of them all (sparse: it costs no disk).
    const std::string large = nameStarted(200 * 60, 99);
    testsupport::writeFile(tmp / large, journalOf("/large"));
    std::filesystem::resize_file(tmp / large, journal::keptTotalBytes);

    Said said;
    auto started = journal::Journal::start(tmp.path, tmp / "fonts", said.say());
    ASSERT_TRUE(started.has_value()) << started.error().text;
    EXPECT_FALSE(testsupport::pathExists(tmp / large));
    EXPECT_EQ(journaltest::journalsIn(tmp.path).size(), 102u);
    EXPECT_EQ(said.lines, (std::vector<std::string>{
                              "已删除 2025-01-02 03:04:05 开始处理 /large 的批次的日志（日志合计超过 "
                              "1 GB）；这个批次没有撤销，以后不能再撤销。\n"}));
}

TEST(JournalKeeping, TheBatchStopsItsJournalBeforeTheBoundAndUndoReadsItBack) {
    TempDir tmp;
    testsupport::makeDirectory(tmp / "journal");
    const std::string folder = tmp / "fonts";
    auto started = journal::Journal::start(tmp / "journal", folder);
    ASSERT_TRUE(started.has_value()) << started.error().text;
    journal::Journal& j = **started;
    // Renames of long names, each record some 40 KB, until the journal takes no more.
    const std::string longName(20000, 'x');
    std::size_t recorded = 0;
    std::optional<platform::Error> failed;
    while (!failed && recorded < 10000) {
        const std::string from = folder + "/" + longName + std::to_string(recorded) + ".ttf";
        failed = j.renaming(from, from + ".ttf", platform::FileStamp{1, recorded, 2, 3});
        if (!failed) ++recorded;
    }
    ASSERT_TRUE(failed.has_value()) << "the journal took " << recorded << " records";
    EXPECT_NE(failed->text.find(std::to_string(journal::maxBatchBytes)), std::string::npos)
        << failed->text;
    EXPECT_FALSE(j.renaming(folder + "/a.ttf", folder + "/b.ttf", platform::FileStamp{}))
        << "one failure is given back once";
    const auto size = std::filesystem::file_size(j.path());
    EXPECT_LE(size, journal::maxBatchBytes);
    EXPECT_GT(size + 2 * (40000 + 100), journal::maxBatchBytes) << "the journal stopped early";

    auto read = undo::readJournalFile(j.path());
    ASSERT_TRUE(read.has_value()) << read.error();
    EXPECT_EQ(read->steps.size(), recorded);
    EXPECT_TRUE(read->badRecords.empty());
}

TEST(JournalKeeping, ARecordLongerThanTheReaderTakesIsNeverWritten) {
    TempDir tmp;
    testsupport::makeDirectory(tmp / "journal");
    auto started = journal::Journal::start(tmp / "journal", tmp / "fonts");
    ASSERT_TRUE(started.has_value()) << started.error().text;
    const std::string from = tmp / ("fonts/" + std::string(journal::maxLineBytes / 2, 'x') + ".ttf");
    auto failed = (*started)->renaming(from, from + ".ttf", platform::FileStamp{});
    ASSERT_TRUE(failed.has_value());
    auto read = undo::readJournalFile((*started)->path());
    ASSERT_TRUE(read.has_value()) << read.error();
    EXPECT_TRUE(read->badRecords.empty());
    EXPECT_TRUE(read->steps.empty());
}

}  // namespace
