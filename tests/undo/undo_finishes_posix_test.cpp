// typorin-undo over batches played file by file: a run that leaves something is taken up by the
// next, files are known by their content, the batch's folder is checked before anything is
// touched, and the window of its own asks for the batch.
#include <gtest/gtest.h>

#include <algorithm>
#include <deque>
#include <filesystem>
#include <string>
#include <vector>

#include "undo/commands.h"
#include "journal/journal_reader.h"
#include "undo/undo_batch.h"
#include "tests/undo/undo_fixture.h"

namespace {

using testsupport::pathExists;
using testsupport::readFile;
using undotest::has;
using undotest::PlayedBatch;

std::size_t count(const std::string& text, const std::string& part) {
    std::size_t n = 0;
    for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
        ++n;
    return n;
}

TEST(UndoRetry, ARunThatLeftSomethingIsTakenUpByTheNextAndNothingIsDoneTwice) {
    PlayedBatch batch;
    const std::string a = batch.font("a.ttf", "regular"), b = batch.font("b.ttf", "bold");
    const std::string dawn = batch.fonts + "/Dawn.ttf", dusk = batch.fonts + "/Dusk.ttf";
    batch.renameWithPreview(a, dawn);
    batch.renameWithPreview(b, dusk);
    batch.end();
    batch.save();
    testsupport::writeFile(a, "someone else's");  // the old name taken

    const auto first = batch.undo();
    EXPECT_EQ(first.exitStatus, 1) << first.out << first.err;
    EXPECT_TRUE(has(first.out, "未恢复 " + dawn + "：原名 " + a + " 已被占用\n")) << first.out;
    EXPECT_TRUE(has(first.out, "已恢复原名 " + dusk + " → " + b + "\n")) << first.out;
    EXPECT_TRUE(has(first.out, "还有 1 项未撤销；")) << first.out;
    EXPECT_TRUE(has(batch.undo({}).out, "部分撤销（还有 1 项未撤销）\n"));
    EXPECT_FALSE(pathExists(dusk + ".jpg"));

    std::filesystem::remove(a);
    const auto second = batch.undo();
    EXPECT_EQ(second.exitStatus, 0) << second.out << second.err;
    EXPECT_TRUE(has(second.out, "已恢复原名 " + dawn + " → " + a + "\n")) << second.out;
    // What the first run did is not done, nor said, again.
    EXPECT_FALSE(has(second.out, dusk)) << second.out;
    EXPECT_FALSE(has(second.out, "已删除预览图")) << second.out;
    EXPECT_TRUE(has(second.out, "完成：恢复 1 个字体的原名，删除 0 个预览图，0 项保持原样。\n"))
        << second.out;
    EXPECT_EQ(readFile(a), "regular");
    EXPECT_EQ(readFile(b), "bold");
    EXPECT_EQ(testsupport::namesIn(batch.fonts), (std::set<std::string>{"a.ttf", "b.ttf"}));
    EXPECT_TRUE(has(batch.undo({}).out, "，已撤销\n"));

    const auto third = batch.undo();
    EXPECT_EQ(third.exitStatus, 0);
    EXPECT_TRUE(has(third.out, " 撤销过，这次不做任何改动。\n")) << third.out;
    // One done record for each of the four steps, one undo record for each run that acted.
    const std::string journal = batch.saved();
    EXPECT_EQ(count(journal, "\ndone\t"), 4u) << journal;
    EXPECT_EQ(count(journal, "\nundo\t"), 2u) << journal;
}

TEST(UndoRetry, AJournalAnEarlierVersionMarkedUndoneIsCheckedAgainOnTheDisk) {
    PlayedBatch batch;
    const std::string a = batch.font("a.ttf"), b = batch.font("b.ttf");
    batch.rename(a, batch.fonts + "/Dawn.ttf");
    batch.rename(b, batch.fonts + "/Dusk.ttf");
    batch.end();
    // The earlier version put one back, was stopped by a taken name for the other, and marked
    // the batch undone all the same.
    std::filesystem::rename(batch.fonts + "/Dawn.ttf", a);
    batch.record(journal::Undone{"2026-12-16 10:00:00"});
    batch.save();
    EXPECT_TRUE(has(batch.undo({}).out, "，已撤销\n"));
    const auto run = batch.undo();
    EXPECT_EQ(run.exitStatus, 0) << run.out << run.err;
    EXPECT_TRUE(has(run.out, "这个批次曾于 2026-12-16 10:00:00 撤销过；")) << run.out;
    EXPECT_TRUE(has(run.out, "已恢复原名 " + batch.fonts + "/Dusk.ttf → " + b)) << run.out;
    EXPECT_FALSE(has(run.out, "Dawn")) << run.out;
    EXPECT_EQ(testsupport::namesIn(batch.fonts), (std::set<std::string>{"a.ttf", "b.ttf"}));
}

TEST(UndoRetry, AReplacedPreviewIsSaidOnceAndDoesNotKeepTheBatchOpen) {
    PlayedBatch batch;
    const std::string picture = batch.fonts + "/a.ttf.jpg";
    batch.replacePreview(picture, "the user's own picture", "the batch's picture");
    batch.end();
    batch.save();
    const auto first = batch.undo();
    EXPECT_EQ(first.exitStatus, 1);
    EXPECT_TRUE(has(first.out, "保留 " + picture + "：批次覆盖了原有的文件，原有内容无法恢复\n"))
        << first.out;
    EXPECT_FALSE(has(first.out, "还有 ")) << first.out;
    EXPECT_TRUE(has(batch.undo({}).out, "，已撤销\n"));
    const auto second = batch.undo();
    EXPECT_EQ(second.exitStatus, 0);
    EXPECT_FALSE(has(second.out, "保留")) << second.out;
    EXPECT_EQ(readFile(picture), "the batch's picture");
}

// FAT makes a file's number from where its directory entry lies, so a rename gives another
// number; it keeps local time, so a zone change moves every time. Neither may hide the file.
TEST(UndoRecognises, AFileByItsContentWhateverItsNumberAndTimeAndNothingElse) {
    struct Case {
        const char* name;
        std::string fontNow, pictureNow;
        bool back;
    };
    const std::vector<Case> cases{
        {"number and time differ, content the batch's", "font bytes", "picture", true},
        {"content differs, same size", "font bytez", "picturf", false},
    };
    // The font's hash as this version takes it, and as earlier versions did.
    for (const Case& c : cases)
    for (const journal::Hash kind : {journal::Hash::xxh3, journal::Hash::xxh64}) {
        SCOPED_TRACE(std::string(c.name) + (kind == journal::Hash::xxh3 ? ", XXH3" : ", XXH64"));
        PlayedBatch batch;
        const std::string a = batch.font("MSYH.TTF", "font bytes");
        const std::string wen = batch.fonts + "/微软雅黑.ttf";
        std::filesystem::rename(a, wen);
        testsupport::writeFile(wen + ".jpg", "picture");
        // The marks a FAT volume gave before the rename and after the writes.
        journal::Rename rename;
        rename.from = a;
        rename.to = wen;
        rename.file = journal::FileMark{"1:20", 10, 1000};
        batch.record(rename);
        batch.fontRead(wen, kind);
        batch.record(journal::PreviewOpened{wen + ".jpg", false});
        journal::PreviewWritten written;
        written.path = wen + ".jpg";
        written.file = journal::FileMark{"1:40", 7, 2000};
        written.content = PlayedBatch::contentOf("picture");
        batch.record(written);
        batch.end();
        batch.save();
        testsupport::writeFile(wen, c.fontNow);
        testsupport::writeFile(wen + ".jpg", c.pictureNow);
        const auto run = batch.undo();
        EXPECT_EQ(run.exitStatus, c.back ? 0 : 1) << run.out << run.err;
        EXPECT_EQ(pathExists(a), c.back);
        EXPECT_EQ(pathExists(wen + ".jpg"), !c.back);
        if (!c.back) {
            EXPECT_TRUE(has(run.out, "未恢复 " + wen + "：文件在改名后已被改动\n")) << run.out;
            EXPECT_TRUE(has(run.out, "未删除 " + wen + ".jpg：预览图在批次之后已被改动\n"))
                << run.out;
        }
    }
}

TEST(UndoRecognises, APreviewWhoseContentTheBatchDidNotChangeIsNoLoss) {
    PlayedBatch batch;
    const std::string picture = batch.fonts + "/a.ttf.jpg";
    testsupport::writeFile(picture, "same picture");
    batch.record(journal::PreviewOpened{picture, true, PlayedBatch::contentOf("same picture")});
    batch.record(journal::PreviewWritten{picture, undotest::markOf(picture),
                                         PlayedBatch::contentOf("same picture")});
    batch.end();
    batch.save();
    const auto run = batch.undo();
    EXPECT_EQ(run.exitStatus, 0) << run.out;
    EXPECT_TRUE(has(run.out, "保留 " + picture + "：内容与批次之前相同，没有丢失\n")) << run.out;
    EXPECT_EQ(readFile(picture), "same picture");
}

TEST(UndoFolder, AMissingOrOtherFolderChangesAndMarksNothing) {
    PlayedBatch batch;
    const std::string a = batch.font("a.ttf");
    batch.record(journal::Origin{1797331507, journal::folderIdOf(batch.fonts)});
    batch.rename(a, batch.fonts + "/Dawn.ttf");
    batch.end();
    batch.save();
    batch.undo({});  // the list gives the batch its number
    const std::string journal = batch.saved();

    // Another folder at the same path: a stick plugged in at the same drive letter.
    const std::string moved = batch.work / "moved";
    std::filesystem::rename(batch.fonts, moved);
    std::filesystem::create_directories(batch.fonts);
    const auto other = batch.undo();
    EXPECT_EQ(other.exitStatus, 2);
    EXPECT_EQ(other.err, "目录 " + batch.fonts +
                             " 已不是批次处理过的那个文件夹（可能是另一个 U 盘或网络驱动器占用了这个"
                             "位置），这次不做任何改动；如果字体已整体移到别处，请用“typorin-undo "
                             "序号 新位置”指明。\n");

    std::filesystem::remove(batch.fonts);
    const auto missing = batch.undo();
    EXPECT_EQ(missing.exitStatus, 2);
    EXPECT_EQ(missing.err, "批次的目录 " + batch.fonts +
                               " 不存在，U 盘或网络驱动器是否已连接？这次不做任何改动。\n");
    EXPECT_EQ(batch.saved(), journal);
    EXPECT_TRUE(has(batch.undo({}).out, "，未撤销\n"));

    const auto elsewhere = batch.undo({"1", "moved"});
    EXPECT_EQ(elsewhere.exitStatus, 0) << elsewhere.out << elsewhere.err;
    EXPECT_TRUE(has(elsewhere.out, "按新位置 " + moved + " 撤销这个批次。\n")) << elsewhere.out;
    EXPECT_TRUE(has(elsewhere.out, "已恢复原名 " + moved + "/Dawn.ttf → " + moved + "/a.ttf\n"))
        << elsewhere.out;
    EXPECT_EQ(testsupport::namesIn(moved), (std::set<std::string>{"a.ttf"}));

    const auto gone = batch.undo({"1", "nowhere"});
    EXPECT_EQ(gone.exitStatus, 0) << "a batch undone whole says so first" << gone.err;
}

TEST(UndoFolder, AFolderGivenInsteadStillChecksEveryFile) {
    PlayedBatch batch;
    const std::string a = batch.font("a.ttf", "font bytes");
    const std::string b = batch.font("b.ttf", "more font bytes");
    batch.rename(a, batch.fonts + "/Dawn.ttf");
    batch.fontRead(batch.fonts + "/Dawn.ttf");
    batch.rename(b, batch.fonts + "/Dusk.ttf");
    batch.fontRead(batch.fonts + "/Dusk.ttf");
    batch.end();
    batch.save();
    // A copy of the folder after the batch, one of its fonts edited since.
    const std::string copy = batch.work / "copy";
    std::filesystem::create_directories(copy);
    testsupport::writeFile(copy + "/Dawn.ttf", "font bytes");
    testsupport::writeFile(copy + "/Dusk.ttf", "another font");
    const auto run = batch.undo({"1", copy});
    EXPECT_EQ(run.exitStatus, 1);
    EXPECT_TRUE(has(run.out, "未恢复 " + copy + "/Dusk.ttf：文件在改名后已被改动\n")) << run.out;
    EXPECT_TRUE(pathExists(copy + "/Dusk.ttf"));
    EXPECT_EQ(testsupport::readFile(copy + "/a.ttf"), "font bytes");
}

TEST(UndoFolder, NeverGoesThroughAFolderThatHasBecomeALink) {
    PlayedBatch batch;
    const std::string a = batch.font("sub/a.ttf", "font bytes");
    const std::string dawn = batch.fonts + "/sub/Dawn.ttf";
    batch.rename(a, dawn);
    batch.preview(dawn + ".jpg");
    batch.end();
    batch.save();
    // The folder moved away and a link to it put in its place.
    const std::string real = batch.work / "real";
    std::filesystem::rename(batch.fonts + "/sub", real);
    std::filesystem::create_directory_symlink(real, batch.fonts + "/sub");
    const auto run = batch.undo();
    EXPECT_EQ(run.exitStatus, 1);
    const std::string why = "：途经的文件夹 " + batch.fonts + "/sub 现在是链接，撤销不经过链接\n";
    EXPECT_TRUE(has(run.out, "未恢复 " + dawn + why)) << run.out;
    EXPECT_TRUE(has(run.out, "未删除 " + dawn + ".jpg" + why)) << run.out;
    EXPECT_EQ(testsupport::namesIn(real), (std::set<std::string>{"Dawn.ttf", "Dawn.ttf.jpg"}));
}

TEST(UndoList, IsOrderedByWhenTheBatchesRanInUtcWhateverTheZoneDidMeanwhile) {
    PlayedBatch batch;
    const auto save = [&](const std::string& shown, const std::string& name) {
        batch.text = std::string(journal::header) + "\n" +
                     journal::encode(journal::Start{shown, batch.fonts, "1.0.0"});
        batch.save(name);
    };
    // Two batches an hour apart in UTC, the later one shown at an earlier local time (the
    // clocks went back), and one of an earlier version named by its local time.
    save("2026-10-25 02:30:00", "20261025-003000Z-1-1.journal");
    save("2026-10-25 02:10:00", "20261025-011000Z-1-2.journal");
    save("2026-10-25 09:20:00", "20261025-092000-1-3.journal");
    struct Case {
        const char* zone;
        std::vector<std::string> shown;  // newest first
    };
    const std::vector<Case> cases{
        // (POSIX zones count west: "UTC-9" is nine hours ahead of UTC.)
        {"UTC-9", {"02:10:00", "02:30:00", "09:20:00"}},  // the local name: 00:20 UTC
        {"UTC+1", {"09:20:00", "02:10:00", "02:30:00"}},  // the local name: 10:20 UTC
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.zone);
        std::vector<std::string> env = batch.environment();
        env.push_back(std::string("TZ=") + c.zone);
        const auto run = testsupport::runProgram({TYPORIN_UNDO_BINARY}, "", env, batch.work.path);
        EXPECT_EQ(run.exitStatus, 0) << run.err;
        // Newest first, one line each (the numbers, given at the first list, stay).
        std::size_t at = 0;
        for (const std::string& shown : c.shown) {
            const std::size_t found = run.out.find("  2026-10-25 " + shown, at);
            EXPECT_NE(found, std::string::npos) << shown << " in order in\n" << run.out;
            at = found == std::string::npos ? at : found;
        }
    }
}

TEST(UndoAsks, ForTheBatchInAWindowOfItsOwnAndWaitsBeforeItCloses) {
    PlayedBatch batch;
    const std::string a = batch.font("a.ttf");
    batch.rename(a, batch.fonts + "/Dawn.ttf");
    batch.end();
    batch.save();
    struct Case {
        const char* name;
        std::vector<std::string> typed;
        bool undone;
        int status;
    };
    const std::vector<Case> cases{
        {"Enter alone ends", {""}, false, 0},
        {"input ends", {}, false, 0},
        {"anything but y at the question changes nothing", {"1", "n", ""}, false, 0},
        {"a wrong number asks again", {"x", "1", "y", ""}, true, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::deque<std::string> lines(c.typed.begin(), c.typed.end());
        std::string out, err;
        const undo::Console console{[&](std::string_view t) { out += t; },
                                    [&](std::string_view t) { err += t; }};
        const int status = undo::askAndUndo(batch.journalFolder, console,
                                            [&]() -> std::optional<std::string> {
                                                if (lines.empty()) return std::nullopt;
                                                std::string line = lines.front();
                                                lines.pop_front();
                                                return line;
                                            });
        EXPECT_EQ(status, c.status) << out << err;
        EXPECT_TRUE(out.starts_with("1  2026-12-16 09:05:07  " + batch.fonts)) << out;
        EXPECT_TRUE(has(out, "请输入要撤销的批次序号，直接按回车键退出：")) << out;
        EXPECT_EQ(pathExists(a), c.undone);
        if (c.typed.size() > 1) {
            // The chosen batch is shown before anything is done to it.
            EXPECT_TRUE(has(out, "批次 1：2026-12-16 09:05:07  " + batch.fonts +
                                     "  改名 1 个字体，预览图 0 个，未撤销\n撤销这个批次吗？(y/n)"))
                << out;
            EXPECT_TRUE(out.ends_with("按回车键关闭窗口。\n")) << out;
        }
        if (c.typed.size() == 3) {
            EXPECT_TRUE(has(out, "没有撤销，这次不做任何改动。\n")) << out;
        }
        if (c.undone) {
            EXPECT_TRUE(has(out, "“x”不是批次的序号（从 1 起的整数）。\n")) << out;
            EXPECT_TRUE(out.ends_with("按回车键关闭窗口。\n")) << out;
            EXPECT_TRUE(lines.empty()) << "the last Enter was waited for";
        }
    }
    // The program started from a console lists and ends, as before.
    const auto listed = batch.undo({});
    EXPECT_FALSE(has(listed.out, "请输入")) << listed.out;
}

}  // namespace
