// Typorin and typorin-undo over real folders where something stands in the batch's way: a kill
// in the middle of a preview, links at the previews' paths, an undo while the batch still runs,
// a start path whose ".." follows a link, a family name too long for a preview's name, and old
// previews written over by a second batch.
#include <gtest/gtest.h>

#include <algorithm>
#include <signal.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "tests/journal/journal_fixture.h"
#include "tests/support/run_program.h"
#include "tests/support/temp_dir.h"

namespace {

using testsupport::TempDir;

const std::string kDejaVu = "/usr/share/fonts/truetype/dejavu/";

// Every entry below `folder`, its bytes or "->target" for a link, "/" for a folder.
std::map<std::string, std::string> snapshot(const std::string& folder) {
    std::map<std::string, std::string> entries;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(folder)) {
        const std::string relative =
            testsupport::utf8Of(std::filesystem::relative(entry.path(), folder));
        if (entry.is_symlink())
            entries[relative] = "->" + std::filesystem::read_symlink(entry.path()).string();
        else if (entry.is_directory())
            entries[relative] = "/";
        else
            entries[relative] = testsupport::readFile(testsupport::utf8Of(entry.path()));
    }
    return entries;
}

struct Work {
    TempDir work;
    std::string fonts = work / "fonts";

    Work() {
        std::filesystem::create_directories(work / "bin");
        std::filesystem::create_directories(fonts);
        testsupport::writeFile(work / "bin/xdg-open", "#!/bin/sh\nexit 0\n");
        std::filesystem::permissions(work / "bin/xdg-open", std::filesystem::perms::owner_all);
        std::filesystem::copy_file(std::string(TYPORIN_SOURCE_DIR) + "/badge.png",
                                   work / "badge.png");
    }

    void copy(const std::string& source, const std::string& as) const {
        const std::string to = fonts + "/" + as;
        std::filesystem::create_directories(std::filesystem::path(to).parent_path());
        std::filesystem::copy_file(source, to);
    }

    std::vector<std::string> environment(const std::vector<std::string>& more = {}) const {
        std::vector<std::string> env = testsupport::programEnvironment(work / "bin");
        env.push_back("XDG_STATE_HOME=" + (work / "state"));
        return testsupport::withSettings(std::move(env), more);
    }

    testsupport::ProgramRun typorin(const std::string& folder, const std::string& in = "",
                                    const std::vector<std::string>& more = {}) const {
        return testsupport::runProgram({TYPORIN_BINARY}, "n\n" + folder + "\n", environment(more),
                                       in.empty() ? work.path : in, 300);
    }

    testsupport::ProgramRun undo(const std::vector<std::string>& args) const {
        std::vector<std::string> argv{TYPORIN_UNDO_BINARY};
        argv.insert(argv.end(), args.begin(), args.end());
        return testsupport::runProgram(argv, "", environment(), work.path);
    }

    std::vector<std::string> killedAfter(int write) const {
        return {"LD_PRELOAD=" + std::string(TYPORIN_KILL_HOOK),
                "TYPORIN_TEST_KILL_AFTER_JOURNAL_WRITE=" + std::to_string(write)};
    }
};

// A batch killed while a font's preview is being drawn leaves at most an empty file at the
// preview's path; a picture the user then puts there is theirs, whichever folder undo is given.
TEST(BatchGuards, APictureAtAPreviewPathAfterABatchKilledMidPreviewIsTheUsers) {
    // Writes: 1 the header, 2 the rename, 3 the preview file, 4 the font read by its preview.
    for (const bool withFolder : {false, true}) {
        SCOPED_TRACE(withFolder ? "undo with FOLDER" : "undo");
        const Work w;
        w.copy(kDejaVu + "DejaVuSans.ttf", "font01.ttf");
        const std::string preview = w.fonts + "/DejaVu Sans.ttf.jpg";
        const auto killed = w.typorin(w.fonts, "", w.killedAfter(4));
        ASSERT_EQ(killed.exitStatus, -1) << killed.out << killed.err;
        ASSERT_TRUE(testsupport::pathExists(preview));
        EXPECT_EQ(testsupport::readFile(preview), "");

        testsupport::writeFile(preview, "the user's own picture");
        const auto undone = withFolder ? w.undo({"1", w.fonts}) : w.undo({"1"});
        EXPECT_EQ(testsupport::readFile(preview), "the user's own picture") << undone.out;
        EXPECT_TRUE(testsupport::pathExists(w.fonts + "/font01.ttf")) << undone.out;
    }
}

// A preview's path that is a link, to a file outside the folder or to nothing, is left as it is:
// nothing is written, created or deleted through it, by the batch or by its undo.
TEST(BatchGuards, APreviewPathThatIsALinkIsLeftAloneWithALine) {
    const Work w;
    w.copy(kDejaVu + "DejaVuSans.ttf", "font01.ttf");
    w.copy(kDejaVu + "DejaVuSerif.ttf", "font02.ttf");
    std::filesystem::create_directories(w.work / "photos");
    testsupport::writeFile(w.work / "photos/photo.jpg", "a photo");
    std::filesystem::create_symlink("../photos/photo.jpg", w.fonts + "/DejaVu Sans.ttf.jpg");
    std::filesystem::create_symlink("../photos/none.jpg", w.fonts + "/DejaVu Serif.ttf.jpg");
    const auto photos = snapshot(w.work / "photos");

    const auto batch = w.typorin(w.fonts);
    ASSERT_EQ(batch.exitStatus, 0) << batch.err;
    for (const std::string name : {"DejaVu Sans", "DejaVu Serif"})
        EXPECT_NE(batch.out.find("未写预览图 " + w.fonts + "/" + name +
                                 ".ttf.jpg：这里是一个链接，Typorin 不经过链接写文件\n"),
                  std::string::npos)
            << batch.out;
    EXPECT_EQ(snapshot(w.work / "photos"), photos);
    EXPECT_TRUE(std::filesystem::is_symlink(w.fonts + "/DejaVu Sans.ttf.jpg"));
    EXPECT_TRUE(std::filesystem::is_symlink(w.fonts + "/DejaVu Serif.ttf.jpg"));

    const auto undone = w.undo({"1"});
    EXPECT_EQ(undone.exitStatus, 0) << undone.out << undone.err;
    EXPECT_EQ(snapshot(w.work / "photos"), photos);
    EXPECT_TRUE(testsupport::pathExists(w.fonts + "/font01.ttf"));
    EXPECT_TRUE(testsupport::pathExists(w.fonts + "/font02.ttf"));
}

// Whether every thread of the process `pid` is stopped.
bool isStopped(pid_t pid) {
    const std::string tasks = "/proc/" + std::to_string(pid) + "/task";
    std::error_code error;
    bool any = false;
    for (const auto& task : std::filesystem::directory_iterator(tasks, error)) {
        std::ifstream stat(task.path() / "stat");
        std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
        const std::size_t close = text.rfind(')');
        if (close == std::string::npos || close + 2 >= text.size() || text[close + 2] != 'T')
            return false;
        any = true;
    }
    return any;
}

// The names below `folder` with the size of each file.
std::map<std::string, std::size_t> namesAndSizes(const std::string& folder) {
    std::map<std::string, std::size_t> names;
    for (const auto& [name, content] : snapshot(folder))
        names[name] = content.size();
    return names;
}

// typorin-undo while a batch of many fonts still runs changes nothing and says so, as often as
// it is tried; once the batch is over, one undo puts every font back at its old name.
TEST(BatchGuards, UndoWhileTheBatchRunsChangesNothingAndTheFinalUndoPutsEveryFontBack) {
    const Work w;
    for (int i = 0; i < 64; ++i)
        testsupport::writeFile(
            w.fonts + "/f" + std::to_string(i) + ".ttf",
            testsupport::textOf(journaltest::squaresNamed("Family " + std::to_string(i),
                                                          static_cast<std::int16_t>(100 + i))));
    const auto before = namesAndSizes(w.fonts);
    // Stopped in the middle of the batch, some fonts renamed and some not.
    testsupport::RunningProgram batch(
        {TYPORIN_BINARY}, "n\n" + w.fonts + "\n",
        w.environment({"LD_PRELOAD=" + std::string(TYPORIN_KILL_HOOK),
                       "TYPORIN_TEST_STOP_AFTER_JOURNAL_WRITE=60"}),
        w.work.path);
    while (batch.running() && !isStopped(batch.pid))
        usleep(10000);
    ASSERT_TRUE(isStopped(batch.pid));
    const auto during = namesAndSizes(w.fonts);
    ASSERT_NE(during, before);
    for (int attempt = 0; attempt < 5; ++attempt) {
        const auto undone = w.undo({"1"});
        EXPECT_EQ(undone.exitStatus, 2) << undone.out << undone.err;
        EXPECT_EQ(undone.err, "这个批次还在进行中，等它结束后再撤销。这次不做任何改动。\n");
        EXPECT_EQ(namesAndSizes(w.fonts), during);
    }
    const auto list = w.undo({});
    EXPECT_NE(list.out.find("进行中"), std::string::npos) << list.out;

    ASSERT_EQ(kill(batch.pid, SIGCONT), 0);
    while (batch.running())
        usleep(10000);
    const auto ended = batch.stop();
    EXPECT_EQ(ended.exitStatus, 0) << ended.err;

    const auto undone = w.undo({"1"});
    EXPECT_EQ(undone.exitStatus, 0) << undone.out << undone.err;
    EXPECT_EQ(namesAndSizes(w.fonts), before) << undone.out;
}

// "R/link/../fonts" where link leads to real/inner: the system reaches real/fonts, its text
// names R/fonts. Neither is touched.
TEST(BatchGuards, AStartPathWhoseDotDotFollowsALinkIsRefusedWithALine) {
    const Work w;
    const std::string r = w.work.path;
    std::filesystem::create_directories(r + "/real/inner");
    std::filesystem::create_directories(r + "/real/fonts");
    std::filesystem::copy_file(kDejaVu + "DejaVuSans.ttf", r + "/real/fonts/font01.ttf");
    w.copy(kDejaVu + "DejaVuSans.ttf", "font01.ttf");
    testsupport::writeFile(w.fonts + "/DejaVu Sans.ttf.jpg", "the user's picture");
    std::filesystem::create_symlink("real/inner", r + "/link");
    const auto real = snapshot(r + "/real");
    const auto fonts = snapshot(w.fonts);

    const std::string given = r + "/link/../fonts";
    const auto batch = w.typorin(given);
    EXPECT_EQ(batch.exitStatus, 0) << batch.err;
    EXPECT_NE(batch.err.find("目录 " + given + " 里的“..”跟在链接后面，系统到达的文件夹不是 " +
                             w.fonts + "，这次不处理这个目录。\n"),
              std::string::npos)
        << batch.err;
    EXPECT_EQ(snapshot(r + "/real"), real);
    EXPECT_EQ(snapshot(w.fonts), fonts);
}

// A family name of 250 bytes: the font's new name fits the file system, its preview's does not.
// The batch says so once and records no preview; undo ends.
TEST(BatchGuards, AFamilyNameTooLongForThePreviewsNameLetsUndoEnd) {
    const Work w;
    const std::string name(250, 'N');
    testsupport::writeFile(w.fonts + "/long.ttf",
                           testsupport::textOf(journaltest::squaresNamed(name, 300)));
    const auto before = snapshot(w.fonts);
    const auto batch = w.typorin(w.fonts);
    ASSERT_EQ(batch.exitStatus, 0) << batch.err;
    ASSERT_TRUE(testsupport::pathExists(w.fonts + "/" + name + ".ttf")) << batch.out;
    EXPECT_NE(batch.out.find("open " + w.fonts + "/" + name + ".ttf.jpg: file name too long\n"),
              std::string::npos)
        << batch.out;

    const auto undone = w.undo({"1"});
    EXPECT_EQ(undone.exitStatus, 0) << undone.out << undone.err;
    EXPECT_EQ(snapshot(w.fonts), before) << undone.out;
    EXPECT_NE(w.undo({}).out.find("已撤销"), std::string::npos);
}

// The same folder from two working folders, one without badge.png: the second batch draws other
// pictures over the first's. Undone newest first, the folder is as before the first, byte for
// byte, a picture of the user's included.
TEST(BatchGuards, TwoRunsFromTwoWorkingFoldersUndoneNewestFirstLeaveTheFolderAsBefore) {
    const Work w;
    w.copy(kDejaVu + "DejaVuSans.ttf", "latin/font01.ttf");
    w.copy(kDejaVu + "DejaVuSansMono.ttf", "latin/DejaVu Sans Mono.ttf");
    testsupport::writeFile(w.fonts + "/latin/DejaVu Sans Mono.ttf.jpg", "the user's picture");
    std::filesystem::create_directories(w.work / "plain");
    const auto before = snapshot(w.fonts);

    ASSERT_EQ(w.typorin(w.fonts).exitStatus, 0);
    const auto first = snapshot(w.fonts);
    ASSERT_EQ(w.typorin(w.fonts, w.work / "plain").exitStatus, 0);
    ASSERT_NE(snapshot(w.fonts), first);  // other pictures

    // Numbered in the order the batches started: the newer is 2.
    const auto newer = w.undo({"2"});
    EXPECT_EQ(newer.exitStatus, 0) << newer.out << newer.err;
    EXPECT_EQ(newer.out.find("无法恢复"), std::string::npos) << newer.out;
    EXPECT_EQ(snapshot(w.fonts), first) << newer.out;
    const auto older = w.undo({"1"});
    EXPECT_EQ(older.exitStatus, 0) << older.out << older.err;
    EXPECT_EQ(older.out.find("已被改动"), std::string::npos) << older.out;
    EXPECT_EQ(snapshot(w.fonts), before) << older.out;
}

}  // namespace
