// typorin-undo changes only what the batch left, proven by content: unfinished previews, a
// folder given instead of the batch's own, another undo at the same time, cut and killed
// journals, and what it says of each.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <ctime>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/undo/undo_fixture.h"
#include "journal/journal.h"
#include "journal/journal_files.h"
#include "undo/undo_batch.h"

namespace {

using testsupport::pathExists;
using testsupport::readFile;
using undotest::has;
using undotest::PlayedBatch;

// Checks that undo acts on what the journal proves and not merely on a file's name. Most tests
// play a batch through PlayedBatch or OneFont, save its journal, then disturb something before
// undo runs: the files, the folder given, the journal's end, or undo itself, killed or overtaken
// on its way. Besides the files, they look at the list printed afterwards, since a step once
// settled must not come up again. Listing also writes to the journal, as it gives a batch its
// number, so tests that compare the journal or count its writes list first.
const std::string kJournal = "20261216-090507-100-1.journal";

// A batch that renamed a.ttf to Dawn.ttf, read it for its preview, and recorded the preview.
struct OneFont : PlayedBatch {
    // These three are set in the order they stand, after the PlayedBatch part is built: font needs
    // the folder, and picture is made from dawn. Moving them would read a string not yet
    // constructed.
    std::string a = font("a.ttf", "regular");
    std::string dawn = fonts + "/Dawn.ttf";
    std::string picture = dawn + ".jpg";
    OneFont() {
        rename(a, dawn);
        fontRead(dawn);
        record(journal::PreviewOpened{picture, false});
    }
};

// A preview record tells only that the batch was about to write there. Without a whole written
// record nothing ties the file at that path to the batch, so it is kept, and the font goes back
// all the same.
TEST(UndoProof, APreviewNeverWrittenWholeNeverLeadsToRemovingWhatLiesAtItsPath) {
    struct Case {
        const char* name;
        bool cutWritten;    // a `written` record cut mid-line follows the preview record
        bool elsewhere;     // undone with FOLDER, in a copy of the folder
        std::string there;  // what lies at the preview's path at undo
        std::string line;   // after "保留 <path>："
    };
    const std::vector<Case> cases{
        {"killed, then a picture of the user's", false, false, "my own picture",
         "批次没有写成这个预览图，这个文件不是批次写的\n"},
        {"killed, then a picture of the user's, FOLDER", false, true, "my own picture",
         "批次没有写成这个预览图，这个文件不是批次写的\n"},
        {"a written record cut", true, false, "my own picture",
         "批次没有写成这个预览图，这个文件不是批次写的\n"},
        {"a written record cut, FOLDER", true, true, "my own picture",
         "批次没有写成这个预览图，这个文件不是批次写的\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        OneFont batch;
        // The line stops inside the record and has no line end, so it counts as incomplete and
        // proves nothing about the picture.
        if (c.cutWritten) batch.text += "written\t" + batch.picture + "\t803:1b\t50";
        batch.save();
        std::string folder = batch.fonts;
        std::vector<std::string> args{"1"};
        if (c.elsewhere) {
            folder = batch.work / "other";
            // Copied after the font got its new name, so undo can know the copy as the batch's
            // folder by the font's name and content.
            std::filesystem::copy(batch.fonts, folder);
            args.push_back(folder);
        }
        const std::string picture = folder + "/Dawn.ttf.jpg";
        // Written after the batch and after the copy, so the picture lies only in the folder that
        // is undone.
        testsupport::writeFile(picture, c.there);

        const auto run = batch.undo(args);
        // Keeping the user's picture is no failure and gives 0. The 1 comes from the cut record
        // alone.
        EXPECT_EQ(run.exitStatus, c.cutWritten ? 1 : 0) << run.out << run.err;
        EXPECT_TRUE(has(run.out, "保留 " + picture + "：" + c.line)) << run.out;
        EXPECT_EQ(readFile(picture), c.there);
        EXPECT_EQ(readFile(folder + "/a.ttf"), "regular") << run.out;
        // Said once: the step is settled, the batch can end.
        EXPECT_TRUE(has(batch.undo({}).out, "，已撤销")) << batch.undo({}).out;
    }
}

// Compare a preview that replaced a real picture, where undo ends with status 1: an empty file had
// nothing to lose, so the status is 0 and nothing is said to be beyond recovery. The batch's
// picture still stays.
TEST(UndoProof, AnEmptyFileThatABatchReplacedIsNoLoss) {
    // A killed batch left an empty preview; the next batch replaced it with its picture.
    PlayedBatch batch;
    const std::string picture = batch.fonts + "/Dawn.ttf.jpg";
    batch.replacePreview(picture, "", "the batch's picture");
    batch.end();
    batch.save();
    const auto run = batch.undo();
    EXPECT_EQ(run.exitStatus, 0) << run.out << run.err;
    EXPECT_TRUE(has(run.out, "保留 " + picture + "：批次之前这里是一个空文件，没有丢失内容\n"))
        << run.out;
    EXPECT_FALSE(has(run.out, "无法恢复")) << run.out;
}

// A folder is accepted for the fonts found in it under their new names and with their content. The
// early copy has only the old names, the folder above has the fonts one level too deep, and the
// empty one has none. A refusal must leave no trace, or the right undo later would find steps
// marked as done.
TEST(UndoFolder, AFolderThatDoesNotHoldTheBatchIsRefusedAndLeavesItUndoableWhereItRan) {
    struct Case {
        const char* name;
        std::string (*folder)(PlayedBatch&);
    };
    const std::vector<Case> cases{
        {"a copy made before the batch",
         [](PlayedBatch& b) -> std::string { return b.work / "backup"; }},
        {"the folder above", [](PlayedBatch& b) -> std::string { return b.work.path; }},
        {"an empty folder",
         [](PlayedBatch& b) -> std::string {
             std::filesystem::create_directories(b.work / "empty");
             return b.work / "empty";
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PlayedBatch batch;
        const std::string a = batch.font("a.ttf", "regular");
        const std::string b = batch.font("sub/b.ttf", "bold");
        // Taken before the renames, so it holds a.ttf and sub/b.ttf but neither Dawn.ttf nor
        // Dusk.ttf.
        std::filesystem::copy(batch.fonts, batch.work / "backup",
                              std::filesystem::copy_options::recursive);
        const std::string dawn = batch.fonts + "/Dawn.ttf", dusk = batch.fonts + "/sub/Dusk.ttf";
        batch.renameWithPreview(a, dawn);
        batch.renameWithPreview(b, dusk);
        batch.end();
        batch.save();
        batch.undo({});  // the list gives the batch its number
        // Read only after the list has written the number. A difference found later can then come
        // only from the refused undo.
        const std::string journal = batch.saved();
        const std::string folder = c.folder(batch);

        const auto wrong = batch.undo({"1", folder});
        EXPECT_EQ(wrong.exitStatus, 2) << wrong.out << wrong.err;
        EXPECT_TRUE(wrong.err.ends_with(
            "目录 " + folder +
            " 里找不到这个批次改过名的字体（按新名字和内容都对不上），不是批次处理过的文件夹，"
            "这次不做任何改动。\n"))
            << wrong.err;
        EXPECT_EQ(batch.saved(), journal) << "nothing marked";
        EXPECT_EQ(testsupport::namesIn(batch.work / "backup"),
                  (std::set<std::string>{"a.ttf", "sub"}));

        // The same journal undone without a folder still works in full, in the subfolder too.
        const auto right = batch.undo();
        EXPECT_EQ(right.exitStatus, 0) << right.out << right.err;
        EXPECT_EQ(testsupport::namesIn(batch.fonts), (std::set<std::string>{"a.ttf", "sub"}));
        EXPECT_EQ(testsupport::namesIn(batch.fonts + "/sub"), (std::set<std::string>{"b.ttf"}));
    }
}

// The font is already back at a.ttf, so no font stands under its new name any more. The folder
// must still be accepted, or the preview left over could never be removed after the folder moved.
TEST(UndoFolder, AFolderHoldingTheBatchIsTrustedEvenWhereOnlyItsPreviewIsLeft) {
    PlayedBatch batch;
    const std::string a = batch.font("a.ttf", "regular");
    const std::string dawn = batch.fonts + "/Dawn.ttf";
    batch.rename(a, dawn);  // line 3
    batch.fontRead(dawn);
    testsupport::writeFile(dawn + ".jpg", "picture");
    batch.record(journal::PreviewOpened{dawn + ".jpg", false});
    // The record holds the picture's content besides its mark, and both are taken from the file
    // written just above, which therefore has to exist first.
    batch.record(journal::PreviewWritten{dawn + ".jpg", undotest::markOf(dawn + ".jpg"),
                                         PlayedBatch::contentOf("picture")});
    batch.end();
    // An earlier run put the font back and could not remove the preview.
    std::filesystem::rename(dawn, a);
    // Steps are named by the line of their record, so 3 settles the rename and leaves the preview
    // open.
    batch.record(journal::StepDone{3});
    batch.record(journal::UndoRun{"2026-12-16 10:00:00", 1});
    batch.save();
    const std::string moved = batch.work / "moved";
    std::filesystem::rename(batch.fonts, moved);
    const auto run = batch.undo({"1", moved});
    EXPECT_EQ(run.exitStatus, 0) << run.out << run.err;
    EXPECT_TRUE(has(run.out, "已删除预览图 " + moved + "/Dawn.ttf.jpg\n")) << run.out;
    EXPECT_EQ(testsupport::namesIn(moved), (std::set<std::string>{"a.ttf"}));
}

// Undo looks at a file and then changes it, and another undo can get in between. A step found
// already done by the other one counts as settled, not as an item left alone.
TEST(UndoAtOnce, AStepAnotherUndoTookMeanwhileIsNoFailure) {
    PlayedBatch batch;
    const std::string a = batch.font("a.ttf", "regular"), b = batch.font("b.ttf", "bold");
    const std::string dawn = batch.fonts + "/Dawn.ttf", dusk = batch.fonts + "/Dusk.ttf";
    batch.renameWithPreview(a, dawn);
    batch.renameWithPreview(b, dusk);
    batch.end();
    batch.save();
    // Read before the other undo runs, so this copy goes on listing every step as open while the
    // files change underneath it.
    auto read = undo::readJournalFile(batch.journalFolder + "/" + kJournal);
    ASSERT_TRUE(read.has_value()) << read.error();

    // This undo has looked at a step and is about to change it when another undo of the same
    // batch, started a moment later, runs through the whole batch.
    std::string said;
    std::vector<std::size_t> settled;
    bool otherRan = false;
    const undo::UndoIo io{[&](std::string_view text) { said += text; },
                          [&](std::size_t line) { settled.push_back(line); },
                          {},
                          {},
                          [&](const std::string&) {
                              if (otherRan) return;
                              // Set before the other undo starts, so that later calls of this hook
                              // return at once and the whole batch is undone by the other process
                              // just once.
                              otherRan = true;
                              const auto other = batch.undo();
                              EXPECT_EQ(other.exitStatus, 0) << other.out << other.err;
                          }};
    const undo::Outcome outcome = undo::undoBatch(*read, io);
    EXPECT_TRUE(otherRan);
    EXPECT_EQ(outcome.leftAlone, 0u) << said;
    EXPECT_FALSE(has(said, "未恢复")) << said;
    EXPECT_FALSE(has(said, "未删除")) << said;
    // Every step is reported as settled, those the other undo carried out included, so the journal
    // has nothing left open.
    EXPECT_EQ(settled.size(), undo::stepLines(*read).size()) << said;
    EXPECT_EQ(testsupport::namesIn(batch.fonts), (std::set<std::string>{"a.ttf", "b.ttf"}));
}

// The cut record has no line end. Records added straight after it would join the broken line and
// be skipped with it, and the batch would seem never undone.
TEST(UndoJournal, AJournalCutMidRecordGetsUndosRecordsOnALineOfTheirOwn) {
    OneFont batch;
    testsupport::writeFile(batch.picture, "picture");
    batch.record(journal::PreviewWritten{batch.picture, undotest::markOf(batch.picture),
                                         PlayedBatch::contentOf("picture")});
    // The disk filled up while the batch wrote its next record.
    batch.text += "rename\t" + batch.fonts + "/b.ttf\t" + batch.fonts + "/Du";
    batch.save();
    const auto first = batch.undo();
    EXPECT_EQ(first.exitStatus, 1) << first.out << first.err;
    EXPECT_TRUE(has(first.err, "第 7 行有误，已跳过：记录不完整")) << first.err;
    EXPECT_TRUE(has(first.out, "完成：恢复 1 个字体的原名，删除 1 个预览图，0 项保持原样。\n"))
        << first.out;
    EXPECT_FALSE(has(first.out, "还有 ")) << first.out;
    EXPECT_EQ(testsupport::namesIn(batch.fonts), (std::set<std::string>{"a.ttf"}));
    // Shows that undo's own records were read back from behind the cut line.
    EXPECT_TRUE(has(batch.undo({}).out, "，已撤销")) << batch.undo({}).out;
    const auto second = batch.undo();
    EXPECT_EQ(second.exitStatus, 0) << second.out << second.err;
    EXPECT_TRUE(has(second.out, " 撤销过，这次不做任何改动。\n")) << second.out;
}

TEST(UndoJournal, AnUndoKilledOnTheWayIsListedAsPartlyUndoneWithWhatIsLeft) {
    PlayedBatch batch;
    for (const char* name : {"a", "b", "c"}) {
        const std::string from = batch.font(std::string(name) + ".ttf", name);
        batch.rename(from, batch.fonts + "/" + name + "-new.ttf");
    }
    batch.end();
    batch.save();
    batch.undo({});  // the list gives the batch its number: undo's writes are then its own
    // The preloaded hook ends the program after its second journal write. With three fonts, two
    // steps are then recorded and one is left, the number the list has to show.
    const std::vector<std::string> env = testsupport::withSettings(
        batch.environment(), {"LD_PRELOAD=" + std::string(TYPORIN_KILL_HOOK),
                              "TYPORIN_TEST_KILL_AFTER_JOURNAL_WRITE=2"});
    const auto killed =
        testsupport::runProgram({TYPORIN_UNDO_BINARY, "1"}, "", env, batch.work.path);
    // An exit status of -1 stands for a program that did not end by itself, which proves that the
    // hook took effect.
    EXPECT_EQ(killed.exitStatus, -1) << killed.out << killed.err;
    const auto list = batch.undo({});
    EXPECT_TRUE(has(list.out, "改名 3 个字体，预览图 0 个，部分撤销（还有 1 项未撤销）\n"))
        << list.out;
    // Picks up from the journal: the two settled steps are not tried again, and the last one ends
    // with status 0.
    const auto rest = batch.undo();
    EXPECT_EQ(rest.exitStatus, 0) << rest.out << rest.err;
    EXPECT_EQ(testsupport::namesIn(batch.fonts),
              (std::set<std::string>{"a.ttf", "b.ttf", "c.ttf"}));
}

// A number stays with its batch once it has been shown. Were batches counted from the newest, 1
// would now mean the newer one, and undo would put back the wrong font.
TEST(UndoNumbers, ANumberReadBeforeANewerBatchStillNamesItsBatch) {
    PlayedBatch batch;
    const std::string a = batch.font("a.ttf", "regular");
    batch.rename(a, batch.fonts + "/Dawn.ttf");
    batch.end();
    batch.save("20261216-090507Z-100-1.journal");
    const auto listed = batch.undo({});
    ASSERT_TRUE(has(listed.out, "1  2026-12-16 09:05:07  " + batch.fonts)) << listed.out;

    // A newer batch in the same folder, started in another window meanwhile.
    batch.text = std::string(journal::header) + "\n" +
                 journal::encode(journal::Start{"2026-12-16 10:00:00", batch.fonts, "1.0.0"});
    const std::string b = batch.font("b.ttf", "bold");
    batch.rename(b, batch.fonts + "/Dusk.ttf");
    batch.end();
    batch.save("20261216-100000Z-100-2.journal");

    const auto run = batch.undo({"1"});
    EXPECT_EQ(run.exitStatus, 0) << run.out << run.err;
    EXPECT_TRUE(run.out.starts_with("批次 1：2026-12-16 09:05:07  ")) << run.out;
    // Dusk.ttf keeps its new name, so the batch undone was the older one.
    EXPECT_EQ(testsupport::namesIn(batch.fonts), (std::set<std::string>{"a.ttf", "Dusk.ttf"}));
    const auto list = batch.undo({}).out;
    EXPECT_TRUE(list.starts_with("2  2026-12-16 10:00:00  " + batch.fonts)) << list;
    EXPECT_TRUE(has(list, "\n1  2026-12-16 09:05:07  " + batch.fonts)) << list;
}

// The name of a journal of a batch started `ago` seconds ago.
std::string nameStarted(std::int64_t ago, unsigned long process) {
    const std::time_t at =
        std::chrono::system_clock::to_time_t(std::chrono::system_clock::now()) - ago;
    std::tm utc{};
    // The names of journals are built from UTC, so local time would shift them against the one
    // that Journal::start makes in the same folder.
    gmtime_r(&at, &utc);
    // In a tm the year counts from 1900 and the month from 0: 126 and 11 become 2026 and 12.
    return journal::journalFileName({utc.tm_year + 1900, utc.tm_mon + 1, utc.tm_mday, utc.tm_hour,
                                     utc.tm_min, utc.tm_sec},
                                    process, 1);
}

// The count is 1 batch with a font, 103 bare ones and 1 started through the journal's own code,
// 105 in all. The oldest must still be listed, keep a number and be undoable.
TEST(UndoNumbers, TheOldestOf105BatchesNotUndoneCanStillBeUndone) {
    PlayedBatch batch;
    const std::string a = batch.font("a.ttf", "regular");
    batch.rename(a, batch.fonts + "/Dawn.ttf");
    batch.end();
    // 200 minutes ago, while the batches made in the loop lie 1 to 103 minutes back, so this one
    // is the oldest by its name.
    batch.save(nameStarted(200 * 60, 1));
    for (unsigned long i = 0; i < 103; ++i) {
        // Starts the text afresh, so these journals describe no steps, and their folder differs
        // from the one searched for in the list.
        batch.text = std::string(journal::header) + "\n" +
                     journal::encode(journal::Start{"2026-12-16 10:00:00", "/elsewhere", "1.0.0"});
        batch.save(nameStarted(static_cast<std::int64_t>(i + 1) * 60, 100 + i));
    }
    auto newest = journal::Journal::start(batch.journalFolder, batch.work / "newest");
    ASSERT_TRUE(newest.has_value()) << newest.error().text;
    // Lets go of the new journal before undo lists the folder.
    newest->reset();

    const auto list = batch.undo({});
    const std::size_t line = list.out.find("  " + batch.fonts + "  改名 1 个字体");
    ASSERT_NE(line, std::string::npos) << list.out;
    // Goes back from the folder to the start of its line. On the very first line rfind gives npos,
    // and adding 1 wraps it round to 0, which is the right start there too.
    const std::size_t start = list.out.rfind('\n', line) + 1;
    const std::string number = list.out.substr(start, list.out.find(' ', start) - start);
    EXPECT_EQ(number, "1");
    const auto run = batch.undo({number});
    EXPECT_EQ(run.exitStatus, 0) << run.out << run.err;
    EXPECT_EQ(testsupport::readFile(a), "regular");
}

}  // namespace
