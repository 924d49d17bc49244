// What a batch records in its journal, and what it does when it cannot: over a small tree of
// fonts in a child process, with and without workers, and with the built program for names that
// hold any bytes.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <map>
#include <regex>
#include <span>
#include <string>
#include <vector>

#include "journal/journal.h"
#include "batch/options.h"
#include "batch/scan.h"
#include "tests/batch/batch_run_fixture.h"
#include "tests/journal/journal_fixture.h"
#include "tests/support/as_nobody.h"
#include "tests/support/font_builder.h"
#include "tests/support/in_child.h"
#include "tests/support/run_program.h"
#include "tests/support/temp_dir.h"

namespace {

namespace fs = std::filesystem;
using batchrun::BatchRun;
using batchrun::inWork;
using batchrun::maskStamps;
using batchrun::snapshot;
using journal::FileMark;
using journal::PreviewOpened;
using journal::PreviewWritten;
using journal::Record;
using journal::Rename;
using journaltest::markOfFile;
using journaltest::readJournal;
using journaltest::squaresNamed;
using testsupport::TempDir;

void put(const std::string& path, const testsupport::Bytes& bytes) {
    fs::create_directories(fs::path(path).parent_path());
    testsupport::writeFile(path, testsupport::textOf(bytes));
}

// Below `root`: a font renamed over an older preview, one named as it should be, a family whose
// second font keeps its name and previews the first again, a file that is no font, a font that
// cannot be drawn, and one renamed to its Chinese name.
void makeTree(const std::string& root) {
    put(root + "/a/Beta.ttf", squaresNamed("Beta", 200));
    put(root + "/a/one.ttf", squaresNamed("Alpha", 300));
    testsupport::writeFile(root + "/a/Alpha.ttf.jpg", "an older preview");
    put(root + "/b/1.ttf", squaresNamed("Fam", 400));
    put(root + "/b/2.ttf", squaresNamed("Fam", 500));
    testsupport::writeFile(root + "/b/3-not-a-font.ttf", "not a font at all");
    put(root + "/b/4-bad-glyph.ttf", journaltest::undrawableNamed("Broken"));
    put(root + "/c/x.ttf", squaresNamed("", 600, "晨光"));
}

// Runs `batch` over the tree at `work`/fonts in a child process, as `setUp` leaves it.
BatchRun runIn(const TempDir& work, const std::function<void(const std::string&)>& batch,
               const std::function<void()>& setUp = {}) {
    return batchrun::runInChild(work, batch, {}, setUp);
}

// The same batch without a journal, over a fresh tree.
BatchRun withoutJournal(unsigned workers) {
    TempDir work;
    makeTree(work / "fonts");
    return runIn(work, [workers](const std::string& dir) { batch::runBatch(dir, workers); });
}

void expectSameBatch(const BatchRun& run, const BatchRun& reference) {
    EXPECT_EQ(run.fault, reference.fault);
    EXPECT_EQ(run.out, reference.out);
    EXPECT_EQ(run.err, reference.err);
    EXPECT_TRUE(run.files == reference.files) << "the trees differ";
}

journal::Fingerprint contentOf(const std::string& bytes) {
    return journal::fingerprintOf(
        std::span(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()));
}

// Records the workers make, whose order among the others varies.
bool isWritten(const Record& record) {
    return std::holds_alternative<PreviewWritten>(record) ||
           std::holds_alternative<journal::FontContent>(record);
}

class JournalRecording : public testing::TestWithParam<unsigned> {};

TEST_P(JournalRecording, EveryRenameAndPreviewFileIsRecordedAndTheOutputIsUnchanged) {
    const unsigned workers = GetParam();
    TempDir work;
    const std::string root = work / "fonts";
    makeTree(root);
    testsupport::makeDirectory(work / "journal");
    const FileMark one = markOfFile(root + "/a/one.ttf"), first = markOfFile(root + "/b/1.ttf"),
                   bad = markOfFile(root + "/b/4-bad-glyph.ttf"), x = markOfFile(root + "/c/x.ttf");

    const BatchRun run = runIn(work, [&](const std::string& dir) {
        batch::runBatch(dir, workers, [&]() -> std::expected<std::string, platform::Error> {
            return work / "journal";
        });
    });
    expectSameBatch(run, withoutJournal(workers));

    const std::vector<std::string> journals = journaltest::journalsIn(work / "journal");
    ASSERT_EQ(journals.size(), 1u);
    const std::vector<Record> records = readJournal(work / "journal/" + journals[0]);
    ASSERT_GE(records.size(), 2u);
    const auto* start = std::get_if<journal::Start>(&records.front());
    ASSERT_NE(start, nullptr);
    EXPECT_EQ(start->folder, root);
    EXPECT_TRUE(std::holds_alternative<journal::End>(records.back()));

    // What the calling thread records, in font order.
    std::vector<Record> inOrder;
    ASSERT_TRUE(std::holds_alternative<journal::Origin>(records[1]));
    EXPECT_EQ(std::get<journal::Origin>(records[1]).folderId, journal::folderIdOf(root));
    std::copy_if(records.begin() + 2, records.end() - 1, std::back_inserter(inOrder),
                 [](const Record& r) { return !isWritten(r); });
    const std::vector<Record> expected = {
        PreviewOpened{root + "/a/Beta.ttf.jpg", false},
        Rename{root + "/a/one.ttf", root + "/a/Alpha.ttf", one},
        // The older preview's content, fingerprinted before the batch empties it.
        PreviewOpened{root + "/a/Alpha.ttf.jpg", true, contentOf("an older preview")},
        Rename{root + "/b/1.ttf", root + "/b/Fam.ttf", first},
        PreviewOpened{root + "/b/Fam.ttf.jpg", false},
        PreviewOpened{root + "/b/Fam.ttf.jpg", true},  // 2.ttf keeps its name, previews Fam.ttf
        Rename{root + "/b/4-bad-glyph.ttf", root + "/b/Broken.ttf", bad},
        PreviewOpened{root + "/b/Broken.ttf.jpg", false},
        Rename{root + "/c/x.ttf", root + "/c/晨光.ttf", x},
        PreviewOpened{root + "/c/晨光.ttf.jpg", false},
    };
    EXPECT_EQ(inOrder, expected);

    // Each picture written, after its file was recorded; the last one of a path is what the
    // batch left there. The preview that could not be drawn has none.
    std::map<std::string, std::vector<FileMark>> written;
    for (std::size_t i = 0; i < records.size(); ++i) {
        const auto* w = std::get_if<PreviewWritten>(&records[i]);
        if (!w) continue;
        written[w->path].push_back(w->file);
        const bool opened = std::any_of(records.begin(), records.begin() + static_cast<long>(i),
                                        [&](const Record& r) {
                                            const auto* o = std::get_if<PreviewOpened>(&r);
                                            return o && o->path == w->path;
                                        });
        EXPECT_TRUE(opened) << w->path;
    }
    const std::vector<std::string> previews = {"a/Beta.ttf.jpg", "a/Alpha.ttf.jpg",
                                               "b/Fam.ttf.jpg", "c/晨光.ttf.jpg"};
    EXPECT_EQ(written.size(), previews.size());
    for (const std::string& preview : previews) {
        ASSERT_EQ(written.count(root + "/" + preview), 1u) << preview;
        EXPECT_EQ(written[root + "/" + preview].back(), markOfFile(root + "/" + preview));
    }
    EXPECT_EQ(written[root + "/b/Fam.ttf.jpg"].size(), 2u);

    // The content of each picture as written, and of each renamed font as read for its preview:
    // what undo recognises them by.
    std::map<std::string, journal::Fingerprint> contents;
    for (const Record& r : records) {
        if (const auto* w = std::get_if<PreviewWritten>(&r)) {
            ASSERT_TRUE(w->content.has_value()) << w->path;
            contents[w->path] = *w->content;
        } else if (const auto* f = std::get_if<journal::FontContent>(&r)) {
            contents[f->path] = f->content;
        }
    }
    for (const std::string file : {"a/Beta.ttf.jpg", "a/Alpha.ttf.jpg", "b/Fam.ttf.jpg",
                                     "c/晨光.ttf.jpg"})
        EXPECT_EQ(contents[root + "/" + file], contentOf(run.files.at(file))) << file;
    for (const std::string file : {"a/Alpha.ttf", "b/Fam.ttf", "c/晨光.ttf"}) {
        const std::string& bytes = run.files.at(file);
        EXPECT_EQ(contents[root + "/" + file],
                  journal::fontFingerprintOf(std::span(
                      reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size())))
            << file;
    }
    // Beta.ttf kept its name: no content is kept for it. Broken.ttf could not be drawn, but its
    // bytes were read.
    EXPECT_EQ(contents.count(root + "/a/Beta.ttf"), 0u);
    EXPECT_EQ(run.files.at("b/Broken.ttf.jpg"), "");
}

INSTANTIATE_TEST_SUITE_P(Workers, JournalRecording, testing::Values(0u, 2u),
                         [](const testing::TestParamInfo<unsigned>& p) {
                             return std::to_string(p.param) + "_workers";
                         });

// The line that says the journal could not be made or written, with the system's reason.
std::string failureLine(const std::string& text) {
    return "Failed to write journal: " + text + "; this folder's changes cannot be undone\n";
}

// Runs the batch with the user's journal folder as `state` names it, in `work`.
BatchRun runWithStateFolder(const TempDir& work, const std::string& state, unsigned workers) {
    return runIn(
        work,
        [workers](const std::string& dir) { batch::runBatch(dir, workers, journal::journalFolder); },
        [&] { setenv("XDG_STATE_HOME", state.c_str(), 1); });
}

TEST(JournalUnwritable, AStateFolderThatIsAFileIsOneLineAndTheBatchGoesOn) {
    for (unsigned workers : {0u, 2u}) {
        TempDir work;
        makeTree(work / "fonts");
        testsupport::writeFile(work / "state", "a file");
        const BatchRun run = runWithStateFolder(work, work / "state", workers);
        BatchRun reference = withoutJournal(workers);
        reference.err = failureLine("mkdir WORK/state/typorin/journal: not a directory") + reference.err;
        expectSameBatch(run, reference);
    }
}

TEST(JournalUnwritable, AReadOnlyStateFolderIsOneLineAndTheBatchGoesOn) {
    TempDir work;
    makeTree(work / "fonts");
    testsupport::makeDirectory(work / "state");
    chmod((work / "state").c_str(), 0555);
    // The fonts are the unprivileged user's, the state folder is not.
    for (const auto& entry : fs::recursive_directory_iterator(work / "fonts"))
        ASSERT_EQ(lchown(entry.path().c_str(), 65534, 65534), 0);
    ASSERT_EQ(chown((work / "fonts").c_str(), 65534, 65534), 0);
    ASSERT_EQ(chmod(work.path.c_str(), 0777), 0);

    auto [result, fault] = testsupport::runAsNobody([&] {
        const BatchRun run = runWithStateFolder(work, work / "state", 2);
        return run.fault + "\n" + run.err + "\n" + run.out;
    });
    ASSERT_EQ(fault, "");
    BatchRun reference = withoutJournal(2);
    std::string expected = "\n";
    expected += failureLine("mkdir WORK/state/typorin: permission denied");
    expected += reference.err + "\n" + reference.out;
    EXPECT_EQ(result, expected);
    EXPECT_EQ(testsupport::namesIn(work / "state").size(), 0u);
}

TEST(JournalUnwritable, AJournalThatStopsTakingRecordsSaysSoOnceAndNothingMoreIsRenamed) {
    // Enough fonts that their records fill more than the one page the journal gets below.
    const auto makeLargerTree = [](const std::string& root) {
        makeTree(root);
        for (int i = 10; i < 40; ++i) {
            const std::string number = std::to_string(i);
            put(root + "/d/f" + number + ".ttf",
                squaresNamed("Many" + number, static_cast<std::int16_t>(10 * i)));
        }
    };
    TempDir reference;
    makeLargerTree(reference / "fonts");
    const BatchRun without =
        runIn(reference, [](const std::string& dir) { batch::runBatch(dir, 2); });

    TempDir work;
    makeLargerTree(work / "fonts");
    const std::string journals = work / "journal";
    testsupport::makeDirectory(journals);
    const BatchRun run = runIn(
        work,
        [&](const std::string& dir) {
            batch::runBatch(dir, 2, [&]() -> std::expected<std::string, platform::Error> {
                return journals;
            });
        },
        [&] {
            // A file system of two pages in a mount namespace of the child's own; a file of one
            // byte takes the first, so the journal gets one page.
            if (unshare(CLONE_NEWNS) != 0 ||
                mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
                mount("tmpfs", journals.c_str(), "tmpfs", 0, "size=8k") != 0)
                _exit(7);
            testsupport::writeFile(journals + "/filler", "x");
        });
    ASSERT_EQ(run.fault, "");
    static const std::regex line(
        "Failed to write journal: write WORK/journal/\\d{8}-\\d{6}Z-\\d+-\\d+\\.journal: no space left "
        "on device; this folder's changes cannot be undone\n");
    const auto found = std::sregex_iterator(run.err.begin(), run.err.end(), line);
    ASSERT_EQ(std::distance(found, std::sregex_iterator()), 1) << run.err;
    // Undo could not find a font renamed after that: the rest keep their names, said once.
    const std::string stopped = "日志写不进去了：这一批余下的字体不再改名，也不写预览图，保留原来的文件名\n";
    const std::size_t said = run.err.find(stopped);
    ASSERT_NE(said, std::string::npos) << run.err;
    EXPECT_GT(said, static_cast<std::size_t>(found->position()));
    EXPECT_EQ(run.err.find(stopped, said + 1), std::string::npos) << run.err;
    const auto fontsKeepingOldNames = [](const std::map<std::string, std::string>& files) {
        std::size_t count = 0, fonts = 0;
        for (const auto& [path, content] : files) {
            if (!path.ends_with(".ttf")) continue;
            ++fonts;
            if (path.starts_with("d/f")) ++count;
        }
        return std::pair(count, fonts);
    };
    EXPECT_EQ(fontsKeepingOldNames(without.files).first, 0u);
    EXPECT_GT(fontsKeepingOldNames(run.files).first, 0u);
    EXPECT_EQ(fontsKeepingOldNames(run.files).second, fontsKeepingOldNames(without.files).second);
}

// The built program over names that hold a tab, a line feed and bytes that are no UTF-8, in a
// folder whose name is as odd: every path comes back from the journal as it was.
TEST(JournalProgram, OddNamesComeBackFromTheJournalByteForByte) {
    TempDir work;
    const std::string fonts = work / "fonts";
    const std::string odd = fonts + "/sub\x01\tdir\xc3";
    put(odd + "/line\nfeed\xff\xfe.ttf", squaresNamed("Odd\tName", 300));
    put(odd + "/back\\slash\x7f.ttf", squaresNamed("", 400, "晨光\xe2\x80\xa8"));
    std::vector<std::string> env = testsupport::programEnvironment("/nonexistent");
    env.push_back("XDG_STATE_HOME=" + (work / "state"));
    const FileMark first = markOfFile(odd + "/back\\slash\x7f.ttf");
    const FileMark second = markOfFile(odd + "/line\nfeed\xff\xfe.ttf");

    const auto run = testsupport::runProgram({TYPORIN_BINARY}, "n\n" + fonts + "\n", env, work.path);
    EXPECT_EQ(run.err, "");

    const std::string folder = work / "state/typorin/journal";
    const std::vector<std::string> journals = journaltest::journalsIn(folder);
    ASSERT_EQ(journals.size(), 1u);
    const std::vector<Record> records = readJournal(folder + "/" + journals[0]);
    std::vector<Record> renames;
    std::copy_if(records.begin(), records.end(), std::back_inserter(renames),
                 [](const Record& r) { return std::holds_alternative<Rename>(r); });
    EXPECT_EQ(renames, (std::vector<Record>{
                           Rename{odd + "/back\\slash\x7f.ttf", odd + "/晨光\xe2\x80\xa8.ttf", first},
                           Rename{odd + "/line\nfeed\xff\xfe.ttf", odd + "/Odd\tName.ttf", second},
                       }));
    EXPECT_TRUE(testsupport::pathExists(odd + "/Odd\tName.ttf"));
    // The file is text, one record a line, valid UTF-8 whatever the names hold.
    const std::string text = testsupport::readFile(folder + "/" + journals[0]);
    EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), static_cast<long>(records.size() + 1));
    EXPECT_EQ(text.find('\xff'), std::string::npos);
    struct stat mode {};
    ASSERT_EQ(stat(folder.c_str(), &mode), 0);
    EXPECT_EQ(mode.st_mode & 0777, 0700u);
    ASSERT_EQ(stat((folder + "/" + journals[0]).c_str(), &mode), 0);
    EXPECT_EQ(mode.st_mode & 0777, 0600u);
}

// The built program when it cannot make its journal: one line on standard error before the
// batch's own, and otherwise the same output and the same files as with a journal.
TEST(JournalProgram, WithoutAJournalTheProgramSaysSoOnceAndDoesTheSame) {
    const auto runOnce = [](bool journalled) {
        TempDir work;
        makeTree(work / "fonts");
        fs::copy_file(std::string(TYPORIN_SOURCE_DIR) + "/badge.png", work / "badge.png");
        testsupport::writeFile(work / "blocked", "");
        std::vector<std::string> env = testsupport::programEnvironment("/nonexistent");
        env.push_back("XDG_STATE_HOME=" + (journalled ? work / "state" : work / "blocked"));
        const auto run =
            testsupport::runProgram({TYPORIN_BINARY}, "n\n" + (work / "fonts") + "\n", env, work.path);
        static const std::regex stamp(R"(\d{4}-\d\d-\d\d \d\d:\d\d:\d\d)");
        return BatchRun{std::regex_replace(inWork(run.out, work.path), stamp, "<time>"),
                        maskStamps(inWork(run.err, work.path)), std::to_string(run.exitStatus),
                        snapshot(work / "fonts")};
    };
    BatchRun journalled = runOnce(true);
    const BatchRun unjournalled = runOnce(false);
    EXPECT_NE(journalled.files.count("a/Alpha.ttf"), 0u);
    EXPECT_NE(journalled.err.find("Failed to parse font: "), std::string::npos);
    journalled.err = failureLine("mkdir WORK/blocked/typorin/journal: not a directory") + journalled.err;
    expectSameBatch(unjournalled, journalled);
}

}  // namespace
