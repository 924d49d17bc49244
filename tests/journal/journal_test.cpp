// The journal of a batch: its file names and their order, the records as lines of one file,
// appended from several threads, and the newest hundred journals kept.
#include <gtest/gtest.h>

#include <chrono>
#include <span>
#include <string>
#include <thread>
#include <vector>

#include "journal/journal.h"
#include "batch/log.h"
#include "platform/path.h"
#include "platform/process.h"
#include "tests/journal/journal_fixture.h"
#include "tests/support/temp_dir.h"

namespace {

using journaltest::readJournal;
using testsupport::TempDir;

TEST(Journal, FileNameHoldsTheStartTimeTheProcessAndTheBatch) {
    // Month, day and time are padded to two digits, the process and batch numbers are not.
    EXPECT_EQ(journal::journalFileName({2026, 12, 6, 9, 5, 3}, 4711, 12),
              "20261206-090503Z-4711-12.journal");
    EXPECT_EQ(batch::formatTimeStamp({2026, 1, 2, 23, 59, 7}), "2026-01-02 23:59:07");
}

// Numbers are compared as numbers: batch 10 comes before batch 2, which an order by text would
// turn round. The time decides before the process does, so process 12 one second later precedes
// process 4711. These names lack the Z that journalFileName writes; both forms are taken as
// journals.
TEST(Journal, JournalsAreOrderedNewestFirstOtherNamesLeftOut) {
    const std::vector<std::string> names = {
        "20261206-090503-4711-2.journal",
        "notes.txt",
        "20261206-090503-4711-10.journal",  // the tenth batch of that process, in that second
        "20251231-235959-99999-1.journal",
        "20261206-090504-12-1.journal",
        "20261206-090503-4711-1.journal",
        "2026126-090503-4711-1.journal",     // a digit short
        "20261206-090503-4711.journal",      // no batch number
        "20261206-090503-4711-1.journal.tmp",
        "20261206-090503-47a1-1.journal",
        "x.journal",
    };
    EXPECT_EQ(journal::journalsNewestFirst(names),
              (std::vector<std::string>{"20261206-090504-12-1.journal",
                                        "20261206-090503-4711-10.journal",
                                        "20261206-090503-4711-2.journal",
                                        "20261206-090503-4711-1.journal",
                                        "20251231-235959-99999-1.journal"}));
}

TEST(Journal, MarkIsTheIdentityInHexWithSizeAndTime) {
    // The first two numbers become the id in lower-case hex, joined by a colon. The time is
    // negative to show that it keeps its sign.
    const journal::FileMark mark =
        journal::markOf(platform::FileStamp{0xfe01, 0xa721e3, 759720, -1797431322679925185});
    EXPECT_EQ(mark.id, "fe01:a721e3");
    EXPECT_EQ(mark.size, 759720u);
    EXPECT_EQ(mark.modified, -1797431322679925185);
}

TEST(Journal, HoldsTheHeaderTheStartEachRecordAndTheEndOneLineEach) {
    TempDir tmp;
    testsupport::makeDirectory(tmp / "journal");
    testsupport::writeFile(tmp / "font", "bytes");
    // A tab separates fields and a line feed ends a record, so this folder reads back whole only
    // if both are escaped.
    const std::string folder = tmp / "fonts\tand\nodd";
    auto started = journal::Journal::start(tmp / "journal", folder);
    ASSERT_TRUE(started.has_value()) << started.error().text;
    // A reference into what started owns, so started must outlive it.
    journal::Journal& j = **started;

    const std::vector<std::string> files = journaltest::journalsIn(tmp / "journal");
    // The file is there as soon as start returns, before a record is asked for.
    ASSERT_EQ(files.size(), 1u);
    EXPECT_EQ(platform::joinPath(tmp / "journal", files[0]), j.path());
    std::string process = std::to_string(platform::currentProcessId());
    // Dashes on both sides make the search match the whole number: process 47 is sought as -47-,
    // which 4711 does not contain.
    process.insert(0, 1, '-').push_back('-');
    EXPECT_NE(files[0].find(process), std::string::npos) << files[0];

    const platform::FileStamp stamp{1, 2, 3, 4};
    // The rename has to come before the fontRead calls, since it is what makes B.ttf a font whose
    // content is kept. An empty optional means that no error occurred.
    EXPECT_EQ(j.renaming(tmp / "a.ttf", tmp / "B.ttf", stamp), std::nullopt);
    EXPECT_EQ(j.previewOpening(tmp / "B.ttf.jpg", false), std::nullopt);
    EXPECT_EQ(j.previewOpening(tmp / "B.ttf.jpg", true), std::nullopt);
    EXPECT_EQ(j.previewWritten(tmp / "B.ttf.jpg", stamp), std::nullopt);
    // A font's content is kept for a font the batch renamed, once, and only for one.
    const std::string font = "font!", other = "other";
    const auto bytesOf = [](const std::string& text) {
        return std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size());
    };
    EXPECT_EQ(j.fontRead(tmp / "B.ttf", bytesOf(font)), std::nullopt);
    EXPECT_EQ(j.fontRead(tmp / "B.ttf", bytesOf(other)), std::nullopt);
    EXPECT_EQ(j.fontRead(tmp / "kept.ttf", bytesOf(other)), std::nullopt);
    EXPECT_EQ(j.end(), std::nullopt);
    // Ended: nothing more is recorded, and nothing fails.
    EXPECT_EQ(j.previewOpening(tmp / "C.ttf.jpg", false), std::nullopt);

    const std::vector<journal::Record> records = readJournal(j.path());
    // Start makes two records, the seven calls before end leave five because two of the fontRead
    // calls add nothing, and end makes the last. The call after end leaves no trace.
    ASSERT_EQ(records.size(), 8u);
    const auto* start = std::get_if<journal::Start>(&records[0]);
    ASSERT_NE(start, nullptr);
    EXPECT_EQ(start->folder, folder);
    EXPECT_EQ(start->version, "1.0.0");
    // The length of a stamp such as 2026-01-02 23:59:07.
    EXPECT_EQ(start->time.size(), 19u);
    // The start in UTC seconds, which no time zone moves; the folder does not exist: no identity.
    const auto* origin = std::get_if<journal::Origin>(&records[1]);
    ASSERT_NE(origin, nullptr);
    // Taken after the batch started, so the recorded second cannot be later on a steady clock; the
    // 60 seconds below leave room for a slow run.
    const auto now = std::chrono::duration_cast<std::chrono::seconds>(
                         std::chrono::system_clock::now().time_since_epoch())
                         .count();
    EXPECT_LE(origin->utcSeconds, now);
    EXPECT_GT(origin->utcSeconds, now - 60);
    EXPECT_EQ(origin->folderId, "");
    const journal::FileMark mark = journal::markOf(stamp);
    EXPECT_EQ(records[2], journal::Record(journal::Rename{tmp / "a.ttf", tmp / "B.ttf", mark}));
    EXPECT_EQ(records[3], journal::Record(journal::PreviewOpened{tmp / "B.ttf.jpg", false}));
    EXPECT_EQ(records[4], journal::Record(journal::PreviewOpened{tmp / "B.ttf.jpg", true}));
    EXPECT_EQ(records[5], journal::Record(journal::PreviewWritten{tmp / "B.ttf.jpg", mark}));
    EXPECT_EQ(records[6],
              journal::Record(journal::FontContent{tmp / "B.ttf", journal::fontFingerprintOf(bytesOf(font))}));
    EXPECT_TRUE(std::holds_alternative<journal::End>(records[7]));
}

TEST(Journal, EachBatchOfAProcessGetsAFileOfItsOwn) {
    TempDir tmp;
    auto first = journal::Journal::start(tmp.path, tmp / "a");
    auto second = journal::Journal::start(tmp.path, tmp / "b");
    ASSERT_TRUE(first.has_value() && second.has_value());
    // Both may start within the same second of the same process, and then only the batch number
    // keeps their names apart.
    EXPECT_NE((*first)->path(), (*second)->path());
    EXPECT_EQ(journaltest::journalsIn(tmp.path).size(), 2u);
}

TEST(Journal, RecordsFromManyThreadsEachLandWholeOnALineOfTheirOwn) {
    TempDir tmp;
    auto started = journal::Journal::start(tmp.path, tmp / "fonts");
    ASSERT_TRUE(started.has_value());
    journal::Journal& j = **started;
    constexpr int kThreads = 4, kEach = 300;
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&j, &tmp, t] {
            // Long paths, so that a record cut or interleaved would show.
            const std::string path = tmp / (std::string(2000, static_cast<char>('a' + t)) + ".jpg");
            for (int i = 0; i < kEach; ++i) {
                // The size field carries the running number i, by which the order is checked
                // below.
                const platform::FileStamp stamp{1, 2, static_cast<std::uint64_t>(i), 3};
                EXPECT_EQ(j.previewWritten(path, stamp), std::nullopt);
            }
        });
    }
    // All threads must be done before end, because a record made after it is dropped without an
    // error and the count below would fall short.
    for (std::thread& thread : threads)
        thread.join();
    ASSERT_EQ(j.end(), std::nullopt);
    const std::vector<journal::Record> records = readJournal(j.path());
    // 4 * 300 records, with the start, the origin and the end: 1203.
    ASSERT_EQ(records.size(), std::size_t{kThreads * kEach + 3});
    std::vector<int> next(kThreads, 0);
    // Skips the start and the origin in front and the end at the back.
    for (std::size_t i = 2; i + 1 < records.size(); ++i) {
        const auto* written = std::get_if<journal::PreviewWritten>(&records[i]);
        ASSERT_NE(written, nullptr);
        const int t = platform::lastElement(written->path)[0] - 'a';
        // The letter comes from the file, so it is checked before it serves as an index into next.
        ASSERT_TRUE(t >= 0 && t < kThreads);
        // Each thread's records in the order it made them.
        EXPECT_EQ(written->file.size, static_cast<std::uint64_t>(next[static_cast<std::size_t>(t)]++));
    }
}

TEST(Journal, StartingABatchKeepsTheNewestHundredJournalsAndOtherFiles) {
    TempDir tmp;
    // 120 journals of earlier batches, a minute apart, in 2025; files of other kinds beside them.
    std::vector<std::string> older;
    for (int i = 0; i < 120; ++i) {
        // Sixty minutes to a day: i = 75 gives 2 March, 12:15. A higher i is thus a newer journal,
        // and older runs from oldest to newest.
        const std::string name =
            journal::journalFileName({2025, 3, 1 + i / 60, 12, i % 60, 0},
                                     static_cast<unsigned long>(100 + i), 1);
        testsupport::writeFile(tmp / name, "typorin-journal 1\n");
        older.push_back(name);
    }
    testsupport::writeFile(tmp / "notes.txt", "mine");
    testsupport::writeFile(tmp / "x.journal", "not named as a batch");

    auto started = journal::Journal::start(tmp.path, tmp / "fonts");
    ASSERT_TRUE(started.has_value());
    const std::vector<std::string> kept = journaltest::journalsIn(tmp.path);
    // The new journal counts among the hundred, so of the 120 older ones 99 stay and the 21
    // oldest, 0 to 20, go.
    ASSERT_EQ(kept.size(), journal::keptJournals);
    EXPECT_EQ(platform::joinPath(tmp.path, kept[0]), (*started)->path());
    // The 99 newest of the older ones, 21 to 119.
    const std::vector<std::string> newestOlder(older.rbegin(), older.rbegin() + 99);
    EXPECT_EQ(std::vector<std::string>(kept.begin() + 1, kept.end()), newestOlder);
    EXPECT_EQ(testsupport::readFile(tmp / "notes.txt"), "mine");
    // Its name lacks the time and numbers of a batch, so it is neither counted nor removed.
    EXPECT_TRUE(testsupport::pathExists(tmp / "x.journal"));
}

TEST(Journal, AFolderThatIsNoFolderGivesTheSystemsReason) {
    TempDir tmp;
    testsupport::writeFile(tmp / "file", "");
    auto started = journal::Journal::start(tmp / "file", tmp / "fonts");
    ASSERT_FALSE(started.has_value());
    // rfind with position 0 tests only the beginning, since the file name that follows holds the
    // time and the process. The separator shows that opening a journal below the path failed, not
    // opening the path itself.
    EXPECT_EQ(started.error().text.rfind("open " + (tmp / "file") + platform::kSeparator, 0), 0u)
        << started.error().text;
}

}  // namespace
