// typorin-undo over batches played file by file: what it puts back, what it leaves and why,
// and what it says.
#include <gtest/gtest.h>
#include <pwd.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "tests/support/as_nobody.h"
#include "tests/undo/undo_fixture.h"

namespace {

using testsupport::pathExists;
using testsupport::readFile;
using undotest::has;
using undotest::PlayedBatch;

// Plays a batch by hand through PlayedBatch, runs the undo program on its journal, and checks the
// exit status, what it prints and the files left. Calls such as rename and preview change the
// files and add their records to the batch's text together; save puts that text on disk, so
// records have to be added before it and undo run after it. Undo without arguments takes batch 1,
// while an empty argument list prints the batches. Status 1 tells of items left alone or bad
// records, and 2 of a journal or arguments refused outright.
TEST(UndoProgram, PutsEveryFontBackAndRemovesThePreviewsItMade) {
    PlayedBatch batch;
    const std::string a = batch.font("a.ttf", "regular"), b = batch.font("sub/b.TTF", "bold");
    const std::string dawn = batch.fonts + "/Dawn.ttf", wen = batch.fonts + "/sub/霞鹜文楷.ttf";
    batch.rename(a, dawn);
    batch.preview(dawn + ".jpg");
    batch.rename(b, wen);
    batch.preview(wen + ".jpg");
    batch.end();
    batch.save();

    const auto run = batch.undo();
    EXPECT_EQ(run.exitStatus, 0) << run.out << run.err;
    EXPECT_EQ(run.err, "");
    EXPECT_EQ(readFile(a), "regular");
    EXPECT_EQ(readFile(b), "bold");
    // The whole set of names is compared, so a preview left behind or a font standing under both
    // names would fail here, not only a missing old name.
    EXPECT_EQ(testsupport::namesIn(batch.fonts), (std::set<std::string>{"a.ttf", "sub"}));
    EXPECT_EQ(testsupport::namesIn(batch.fonts + "/sub"), (std::set<std::string>{"b.TTF"}));
    // The batch's reverse order, one line each, then the sum.
    EXPECT_EQ(run.out, "批次 1：2026-12-16 09:05:07  " + batch.fonts +
                           "  改名 2 个字体，预览图 2 个，未撤销\n"
                           "已删除预览图 " +
                           wen +
                           ".jpg\n"
                           "已恢复原名 " +
                           wen + " → " + b +
                           "\n"
                           "已删除预览图 " +
                           dawn +
                           ".jpg\n"
                           "已恢复原名 " +
                           dawn + " → " + a +
                           "\n"
                           "完成：恢复 2 个字体的原名，删除 2 个预览图，0 项保持原样。\n");
}

// The first undo leaves its mark in the journal. The second has to stop at that mark, with status
// 0, even though files lie at the batch's names again.
TEST(UndoProgram, ASecondUndoSaysSoAndChangesNothing) {
    PlayedBatch batch;
    const std::string a = batch.font("a.ttf");
    batch.rename(a, batch.fonts + "/Dawn.ttf");
    batch.preview(batch.fonts + "/Dawn.ttf.jpg");
    batch.end();
    batch.save();
    ASSERT_EQ(batch.undo().exitStatus, 0);
    EXPECT_TRUE(has(batch.undo({}).out, "1  2026-12-16 09:05:07  " + batch.fonts +
                                            "  改名 1 个字体，预览图 1 个，已撤销\n"));

    // The same names again, as if the batch had run once more outside the journal.
    std::filesystem::rename(a, batch.fonts + "/Dawn.ttf");
    // With the font moved back and a picture of the same name beside it, the folder looks as it
    // did before the first undo. Only the journal can tell that this batch is finished.
    testsupport::writeFile(batch.fonts + "/Dawn.ttf.jpg", "picture");
    const auto again = batch.undo();
    EXPECT_EQ(again.exitStatus, 0);
    EXPECT_TRUE(has(again.out, "这个批次已于 ")) << again.out;
    EXPECT_TRUE(has(again.out, " 撤销过，这次不做任何改动。\n")) << again.out;
    EXPECT_TRUE(pathExists(batch.fonts + "/Dawn.ttf"));
    EXPECT_TRUE(pathExists(batch.fonts + "/Dawn.ttf.jpg"));
}

// One change made between the batch and its undo. The members are functions of the batch because
// its folder is known only once the loop has built it, so neither the expected line nor the paths
// can be fixed in the table.
struct LeftAlone {
    std::string name;
    std::function<void(PlayedBatch&, const std::string& font)> after;  // after the batch
    std::function<std::string(const PlayedBatch&)> line;
    std::function<bool(const PlayedBatch&)> stillThere;  // what was left holds
};

// Three steps are played in every case: two renames and one preview. The change spoils one of
// them, and the other two must still be undone, which gives status 1 and a sum of one item left.
TEST(UndoProgram, LeavesAloneWhatChangedSinceWithItsLineAndStatusOne) {
    // The cases hold this helper by reference, so it has to stay in the same scope as the table
    // and outlive the loop.
    const auto dawn = [](const PlayedBatch& b) { return b.fonts + "/Dawn.ttf"; };
    const std::vector<LeftAlone> cases{
        {"a font changed after the batch",
         [&](PlayedBatch& b, const std::string&) {
             testsupport::writeFile(dawn(b), "font bytes, edited");
         },
         [&](const PlayedBatch& b) { return "未恢复 " + dawn(b) + "：文件在改名后已被改动\n"; },
         [&](const PlayedBatch& b) { return readFile(dawn(b)) == "font bytes, edited"; }},
        {"an old name taken since",
         [](PlayedBatch&, const std::string& font) { testsupport::writeFile(font, "newcomer"); },
         [&](const PlayedBatch& b) {
             return "未恢复 " + dawn(b) + "：原名 " + b.fonts + "/a.ttf 已被占用\n";
         },
         [&](const PlayedBatch& b) {
             // Both files must survive: a plain POSIX rename back to a.ttf would silently replace
             // the newcomer.
             return readFile(b.fonts + "/a.ttf") == "newcomer" && pathExists(dawn(b));
         }},
        {"a font deleted since",
         [&](PlayedBatch& b, const std::string&) { std::filesystem::remove(dawn(b)); },
         [&](const PlayedBatch& b) { return "未恢复 " + dawn(b) + "：文件已不存在\n"; },
         [](const PlayedBatch& b) { return testsupport::namesIn(b.fonts).count("a.ttf") == 0; }},
        {"a preview edited since",
         [&](PlayedBatch& b, const std::string&) {
             testsupport::writeFile(dawn(b) + ".jpg", "my own picture");
         },
         [&](const PlayedBatch& b) {
             // The line names the preview, not the font: here the font itself goes back to a.ttf
             // and only the edited picture stays.
             return "未删除 " + dawn(b) + ".jpg：预览图在批次之后已被改动\n";
         },
         [&](const PlayedBatch& b) { return readFile(dawn(b) + ".jpg") == "my own picture"; }},
    };
    for (const LeftAlone& c : cases) {
        SCOPED_TRACE(c.name);
        PlayedBatch batch;
        const std::string font = batch.font("a.ttf");
        batch.rename(font, dawn(batch));
        batch.preview(dawn(batch) + ".jpg");
        // A second font that goes back whatever happens to the first.
        const std::string other = batch.font("b.ttf", "other");
        // Its record comes after those of the first font, and undo works backwards, so this font
        // is put back before the spoiled step is reached.
        batch.rename(other, batch.fonts + "/Other.ttf");
        batch.end();
        batch.save();
        // The change has to come after the batch is played and its journal saved, or the journal
        // would describe the changed files as the batch's own.
        c.after(batch, font);

        const auto run = batch.undo();
        EXPECT_EQ(run.exitStatus, 1) << run.out << run.err;
        EXPECT_TRUE(has(run.out, c.line(batch))) << run.out;
        EXPECT_TRUE(has(run.out, "1 项保持原样")) << run.out;
        EXPECT_TRUE(c.stillThere(batch)) << run.out;
        EXPECT_EQ(readFile(other), "other");
    }
}

// Removing the preview would not bring the older picture back, so it stays, and the lost content
// makes the status 1. No font is renamed here, which leaves the preview as the single step.
TEST(UndoProgram, LeavesAPreviewThatReplacedAnOlderFileAndSaysWhy) {
    PlayedBatch batch;
    const std::string dawn = batch.font("Dawn.ttf");
    testsupport::writeFile(dawn + ".jpg", "an older picture");
    batch.preview(dawn + ".jpg", "the new picture");
    batch.end();
    batch.save();
    const auto run = batch.undo();
    EXPECT_EQ(run.exitStatus, 1);
    EXPECT_TRUE(has(run.out, "保留 " + dawn + ".jpg：批次覆盖了原有的文件，原有内容无法恢复\n"))
        << run.out;
    EXPECT_EQ(readFile(dawn + ".jpg"), "the new picture");
}

// Renaming or removing a file needs write permission on its folder, not on the file. The test must
// itself run as root, since it gives files away with chown.
TEST(UndoProgram, SaysThePermissionDeniedWithTheSystemsReason) {
    PlayedBatch batch;
    const std::string font = batch.font("a.ttf");
    const std::string dawn = batch.fonts + "/Dawn.ttf";
    batch.rename(font, dawn);
    batch.preview(dawn + ".jpg");
    batch.end();
    batch.save();
    // The journal is nobody's; the fonts' folder stays root's, so nobody can change nothing in it.
    const passwd* nobody = getpwnam("nobody");
    // getpwnam returns null where the system has no such user, and the ids are read from it just
    // below.
    ASSERT_NE(nobody, nullptr);
    for (const auto& entry : std::filesystem::recursive_directory_iterator(batch.work / "state"))
        ASSERT_EQ(chown(entry.path().c_str(), nobody->pw_uid, nobody->pw_gid), 0);
    // The recursive walk above yields what lies below the folder but not the folder itself, so it
    // is handed over separately.
    ASSERT_EQ(chown((batch.work / "state").c_str(), nobody->pw_uid, nobody->pw_gid), 0);

    // The run's status is put on the first line of the returned text, so that one string carries
    // both the status and what the program said.
    auto [out, fault] = testsupport::runAsNobody([&] {
        const auto run = batch.undo();
        return std::to_string(run.exitStatus) + "\n" + run.out + run.err;
    });
    ASSERT_EQ(fault, "");
    EXPECT_TRUE(out.starts_with("1\n")) << out;
    EXPECT_TRUE(has(out, "未删除 " + dawn + ".jpg：remove " + dawn + ".jpg: permission denied\n"))
        << out;
    // The failed preview does not end the undo: the font's step is still tried, and its line names
    // both paths of the rename.
    EXPECT_TRUE(
        has(out, "未恢复 " + dawn + "：rename " + dawn + " " + font + ": permission denied\n"))
        << out;
    EXPECT_TRUE(pathExists(dawn));
    EXPECT_TRUE(pathExists(dawn + ".jpg"));
}

struct Damaged {
    std::string name;
    std::string tail;  // appended to a whole journal of one renamed font
    std::string message;
};

TEST(UndoProgram, NamesEachBadRecordAndUndoesOnlyWhatTheJournalDescribes) {
    // The numbers in the messages follow from the tails. In /f\q.ttf.jpg the backslash is byte 3
    // of the path. The huge line has 9 bytes up to the slash, 70000 of x, 8 of .ttf.jpg and 4 for
    // the tab and new, which makes 70021 without its line end.
    const std::vector<Damaged> cases{
        {"cut mid-record", "rename\t/etc/passwd\t/etc/x", "第 7 行有误，已跳过：记录不完整"},
        {"bad escape", "preview\t/f\\q.ttf.jpg\tnew\n",
         "第 7 行有误，已跳过：预览图路径：第 3 字节的转义序列有误"},
        {"unknown record", "remove\t/etc/passwd\n", "第 7 行有误，已跳过：未知的记录“remove”"},
        {"huge line", "preview\t/" + std::string(70000, 'x') + ".ttf.jpg\tnew\n",
         "第 7 行有误，已跳过：行长 70021 字节，超过 65536 字节"},
    };
    for (const Damaged& c : cases) {
        SCOPED_TRACE(c.name);
        PlayedBatch batch;
        const std::string font = batch.font("a.ttf");
        batch.rename(font, batch.fonts + "/Dawn.ttf");
        batch.preview(batch.fonts + "/Dawn.ttf.jpg");
        batch.end();
        batch.text += c.tail;
        batch.save();
        const auto run = batch.undo();
        EXPECT_EQ(run.exitStatus, 1) << run.out << run.err;
        EXPECT_TRUE(has(run.err, c.message)) << run.err;
        EXPECT_TRUE(has(run.err, batch.journalFolder)) << run.err;
        // The records before the bad line still count: the font is back and its preview gone.
        EXPECT_EQ(readFile(font), "font bytes");
        EXPECT_FALSE(pathExists(batch.fonts + "/Dawn.ttf.jpg"));
    }
}

TEST(UndoProgram, NeverTouchesAPathOutsideTheBatchsFolder) {
    PlayedBatch batch;
    const std::string outside = batch.work / "elsewhere.ttf";
    testsupport::writeFile(outside, "not the batch's");
    const std::string picture = batch.work / "elsewhere.ttf.jpg";
    testsupport::writeFile(picture, "not the batch's");
    batch.record(journal::Rename{batch.work / "old.ttf", outside, undotest::markOf(outside)});
    batch.record(journal::PreviewOpened{picture, false});
    batch.record(journal::PreviewWritten{picture, undotest::markOf(picture)});
    batch.save();
    const auto run = batch.undo();
    EXPECT_EQ(run.exitStatus, 1);
    EXPECT_TRUE(has(run.err, "第 3 行有误")) << run.err;
    EXPECT_TRUE(has(run.err, "第 4 行有误")) << run.err;
    EXPECT_TRUE(has(run.err, "第 5 行有误")) << run.err;
    EXPECT_EQ(readFile(outside), "not the batch's");
    EXPECT_EQ(readFile(picture), "not the batch's");
}

// Without the right first line and a start record after it nothing in the journal can be relied
// on, so undo gives up with status 2 instead of skipping lines.
TEST(UndoProgram, RefusesAnUnreadableJournalWithStatusTwo) {
    const std::vector<std::pair<std::string, std::string>> cases{
        {"typorin-journal 9\n", "第 1 行不是“typorin-journal 1”"},
        {"typorin-journal 1\nend\t2026-12-16 09:05:09\n", "第 2 行不是 start 记录"},
    };
    for (const auto& [text, message] : cases) {
        PlayedBatch batch;
        batch.text = text;
        batch.save();
        const auto run = batch.undo();
        EXPECT_EQ(run.exitStatus, 2);
        EXPECT_TRUE(has(run.err, message)) << run.err;
    }
    PlayedBatch huge;
    huge.save();
    // One byte over the limit, 67108865 in all. The text at the front is still a valid header and
    // start, so the size alone is the reason for refusing it.
    std::filesystem::resize_file(huge.journalFolder + "/20261216-090507-100-1.journal",
                                 journal::maxFileBytes + 1);
    const auto run = huge.undo();
    EXPECT_EQ(run.exitStatus, 2);
    EXPECT_TRUE(has(run.err, "日志大于 67108864 字节，不予读取")) << run.err;
    // An unreadable journal keeps its place and number in the list, shown by its file name because
    // no start time was read from it.
    EXPECT_TRUE(has(huge.undo({}).out, "1  20261216-090507-100-1.journal：无法读取，日志大于"));
}

// Both journals carry the same start record, so the time printed cannot order them; their file
// names differ by a day. The text file beside them gets neither a line nor a number.
TEST(UndoProgram, ListsTheBatchesNewestFirst) {
    PlayedBatch batch;
    // Saved before anything is renamed, so this journal holds only the header and start and is
    // listed with 0 fonts and 0 previews. The text then goes on growing for the second journal.
    batch.save("20261215-235959-7-1.journal");
    const std::string a = batch.font("a.ttf");
    batch.rename(a, batch.fonts + "/Dawn.ttf");
    batch.preview(batch.fonts + "/Dawn.ttf.jpg");
    batch.save("20261216-090507-100-2.journal");  // killed: no end record
    testsupport::writeFile(batch.journalFolder + "/notes.txt", "not a journal");
    const auto run = batch.undo({});
    EXPECT_EQ(run.exitStatus, 0);
    // Numbered in the order the batches started.
    EXPECT_EQ(run.out, "2  2026-12-16 09:05:07  " + batch.fonts +
                           "  改名 1 个字体，预览图 1 个，未撤销（批次未正常结束）\n"
                           "1  2026-12-16 09:05:07  " +
                           batch.fonts +
                           "  改名 0 个字体，预览图 0 个，未撤销（批次未正常结束）\n");
    // Never saved, so there is no journal to list, and the message names the folder that was
    // looked in.
    PlayedBatch none;
    EXPECT_EQ(none.undo({}).out, "日志中还没有批次（" + none.journalFolder + "）。\n");
}

TEST(UndoProgram, ExplainsItsUsage) {
    PlayedBatch batch;
    batch.save();
    const auto help = batch.undo({"-h"});
    EXPECT_EQ(help.exitStatus, 0);
    EXPECT_TRUE(help.out.starts_with("用法：typorin-undo [N [目录]]\n")) << help.out;
    // Numbers count from 1, so 0 and -1 are refused like a word is. The rest are too many
    // arguments, a bad number before a valid folder, an empty folder, and a number too large for
    // 64 bits.
    for (const std::vector<std::string>& args : std::vector<std::vector<std::string>>{
             {"x"}, {"0"}, {"-1"}, {"1", "2", "3"}, {"x", "/"}, {"1", ""},
             {"99999999999999999999999"}}) {
        const auto run = batch.undo(args);
        EXPECT_EQ(run.exitStatus, 2) << args[0];
        EXPECT_TRUE(has(run.err, "用法：typorin-undo [N [目录]]")) << run.err;
    }
    // A well-formed number that no batch has is no misuse: the status is 2 as well, but the
    // message gives the count and leaves the usage out.
    const auto beyond = batch.undo({"2"});
    EXPECT_EQ(beyond.exitStatus, 2);
    EXPECT_EQ(beyond.err, "没有第 2 个批次：日志中共有 1 个批次。\n");
}

}  // namespace
