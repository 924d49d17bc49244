// Typorin itself over a tree of real fonts, then typorin-undo: the tree comes back name for
// name and byte for byte, after a whole batch and after one killed between any two steps.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <fstream>
#include <iostream>
#include <map>
#include <string>
#include <vector>

#include "tests/support/run_program.h"
#include "tests/support/temp_dir.h"

namespace {

using testsupport::TempDir;

const std::string kDejaVu = "/usr/share/fonts/truetype/dejavu/";

struct Placed {
    std::string source;  // a real font, or empty for a broken one
    std::string as;      // below the folder
};

// Every entry below `folder`: files with their size and a hash of their bytes, folders as "/".
std::map<std::string, std::string> snapshot(const std::string& folder) {
    std::map<std::string, std::string> entries;
    const auto summary = [](const std::string& bytes) {
        return std::to_string(bytes.size()) + " bytes, hash " +
               std::to_string(std::hash<std::string>{}(bytes));
    };
    for (const auto& entry : std::filesystem::recursive_directory_iterator(folder)) {
        const std::string relative =
            testsupport::utf8Of(std::filesystem::relative(entry.path(), folder));
        entries[relative] = entry.is_directory()
                                ? "/"
                                : summary(testsupport::readFile(testsupport::utf8Of(entry.path())));
    }
    return entries;
}

struct Tree {
    TempDir work;
    std::string fonts = work / "fonts";

    explicit Tree(const std::vector<Placed>& placed) {
        std::filesystem::create_directories(work / "bin");
        testsupport::writeFile(work / "bin/xdg-open", "#!/bin/sh\nexit 0\n");
        std::filesystem::permissions(work / "bin/xdg-open", std::filesystem::perms::owner_all);
        std::filesystem::copy_file(std::string(TYPORIN_SOURCE_DIR) + "/badge.png",
                                   work / "badge.png");
        for (const Placed& p : placed) {
            const std::string to = fonts + "/" + p.as;
            std::filesystem::create_directories(std::filesystem::path(to).parent_path());
            if (p.source.empty())
                testsupport::writeFile(to, "no font at all, only its name");
            else
                std::filesystem::copy_file(p.source, to);
        }
    }

    std::vector<std::string> environment(const std::vector<std::string>& more = {}) const {
        std::vector<std::string> env = testsupport::programEnvironment(work / "bin");
        env.push_back("XDG_STATE_HOME=" + (work / "state"));
        return testsupport::withSettings(std::move(env), more);
    }

    testsupport::ProgramRun typorin(const std::vector<std::string>& more = {}) const {
        return testsupport::runProgram({TYPORIN_BINARY}, "n\n" + fonts + "\n", environment(more),
                                       work.path, 300);
    }

    testsupport::ProgramRun undo(const std::vector<std::string>& args = {"1"}) const {
        std::vector<std::string> argv{TYPORIN_UNDO_BINARY};
        argv.insert(argv.end(), args.begin(), args.end());
        return testsupport::runProgram(argv, "", environment(), work.path);
    }
};

TEST(UndoRoundTrip, EveryNameAndByteComesBackAfterAWholeBatch) {
    const Tree tree({
        {kDejaVu + "DejaVuSans.ttf", "latin/font01.ttf"},
        // Of one family with the font above: keeps its name, and shares its preview.
        {kDejaVu + "DejaVuSans-Bold.ttf", "latin/font02.ttf"},
        // Named well already: keeps its name, gets a preview.
        {kDejaVu + "DejaVuSansMono.ttf", "latin/DejaVu Sans Mono.ttf"},
        {"/usr/share/fonts/truetype/arphic-gbsn00lp/gbsn00lp.ttf", "中文/宋体 副本.TTF"},
        {"/usr/share/fonts/truetype/lxgw-wenkai/LXGWWenKai-Regular.ttf", "中文/楷/wenkai.ttf"},
        {"", "broken.ttf"},
    });
    testsupport::writeFile(tree.fonts + "/中文/说明.txt", "not a font");
    const auto before = snapshot(tree.fonts);

    const auto batch = tree.typorin();
    ASSERT_EQ(batch.exitStatus, 0) << batch.err;
    const auto after = snapshot(tree.fonts);
    ASSERT_TRUE(after.contains("latin/DejaVu Sans.ttf")) << batch.out;
    ASSERT_TRUE(after.contains("中文/楷/霞鹜文楷.ttf.jpg")) << batch.out;
    ASSERT_TRUE(after.contains("latin/DejaVu Sans Mono.ttf.jpg")) << batch.out;

    const auto undone = tree.undo();
    EXPECT_EQ(undone.exitStatus, 0) << undone.out << undone.err;
    EXPECT_EQ(undone.err, "");
    EXPECT_EQ(snapshot(tree.fonts), before) << undone.out;
    EXPECT_NE(undone.out.find("完成：恢复 3 个字体的原名，删除 4 个预览图，0 项保持原样。\n"),
              std::string::npos)
        << undone.out;
}

TEST(UndoRoundTrip, EveryRenameAndNewPreviewIsUndoneAfterABatchKilledBetweenAnyTwoSteps) {
    const std::vector<Placed> placed{
        {kDejaVu + "DejaVuSans.ttf", "a/font01.ttf"},
        {kDejaVu + "DejaVuSans-Bold.ttf", "a/font02.ttf"},
        {kDejaVu + "DejaVuSansMono.ttf", "b/名字.ttf"},
        {"", "b/broken.ttf"},
        {kDejaVu + "DejaVuSerif.ttf", "DejaVu Serif.ttf"},
    };
    // The journal's writes of a whole batch: the header with the start and the origin, the
    // records, the end.
    std::size_t writes = 0;
    {
        const Tree whole(placed);
        ASSERT_EQ(whole.typorin().exitStatus, 0);
        for (const auto& entry :
             std::filesystem::directory_iterator(whole.work / "state/typorin/journal")) {
            const std::string text = testsupport::readFile(testsupport::utf8Of(entry.path()));
            writes = static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n')) - 2;
        }
        ASSERT_GT(writes, 10u);
    }
    for (std::size_t at = 1; at <= writes; ++at) {
        for (const char* when : {"BEFORE", "AFTER"}) {
            if (at == 1 && std::string(when) == "BEFORE") continue;  // no journal, no change
            SCOPED_TRACE(std::string(when) + " write " + std::to_string(at));
            const Tree tree(placed);
            const auto before = snapshot(tree.fonts);
            const auto killed = tree.typorin(
                {"LD_PRELOAD=" + std::string(TYPORIN_KILL_HOOK),
                 "TYPORIN_TEST_KILL_" + std::string(when) + "_JOURNAL_WRITE=" + std::to_string(at)});
            EXPECT_EQ(killed.exitStatus, -1) << killed.out;
            const auto undone = tree.undo();
            EXPECT_EQ(undone.exitStatus, 0) << undone.out << undone.err;
            EXPECT_EQ(snapshot(tree.fonts), before) << undone.out;
        }
    }
}

// The number of the journal write of a whole batch over `placed` (of one font) after which its
// preview is recorded, and its font, but not the picture written: the header, start and origin
// are the first write, then one record a write.
std::size_t previewUnwrittenWrite(const std::vector<Placed>& placed) {
    const Tree whole(placed);
    EXPECT_EQ(whole.typorin().exitStatus, 0);
    std::size_t last = 0;
    for (const auto& entry :
         std::filesystem::directory_iterator(whole.work / "state/typorin/journal")) {
        const std::string text = testsupport::readFile(testsupport::utf8Of(entry.path()));
        std::size_t line = 1;
        for (std::size_t at = 0; at < text.size(); at = text.find('\n', at) + 1, ++line) {
            if (text.compare(at, 8, "preview\t") == 0 || text.compare(at, 5, "font\t") == 0)
                last = line - 2;
        }
    }
    EXPECT_NE(last, 0u) << "no preview recorded";
    return last;
}

// Killed once the preview is recorded and before it is written whole; the user then puts a
// picture of their own at its name, in the folder or in a copy of it given as FOLDER.
TEST(UndoRoundTrip, APictureAtTheNameOfAPreviewNeverWrittenWholeIsLeft) {
    const std::vector<Placed> placed{{kDejaVu + "DejaVuSans.ttf", "font01.ttf"}};
    const std::size_t write = previewUnwrittenWrite(placed);
    ASSERT_GT(write, 1u);
    for (const bool elsewhere : {false, true}) {
        SCOPED_TRACE(elsewhere ? "FOLDER" : "the batch's folder");
        const Tree tree(placed);
        const auto killed = tree.typorin({"LD_PRELOAD=" + std::string(TYPORIN_KILL_HOOK),
                                          "TYPORIN_TEST_KILL_AFTER_JOURNAL_WRITE=" +
                                              std::to_string(write)});
        EXPECT_EQ(killed.exitStatus, -1) << killed.out;
        std::string folder = tree.fonts;
        std::vector<std::string> args{"1"};
        if (elsewhere) {
            folder = tree.work / "other";
            std::filesystem::copy(tree.fonts, folder);
            args.push_back(folder);
        }
        ASSERT_TRUE(testsupport::pathExists(folder + "/DejaVu Sans.ttf"));
        testsupport::writeFile(folder + "/DejaVu Sans.ttf.jpg", "a picture of the user's");

        const auto undone = tree.undo(args);
        EXPECT_EQ(undone.exitStatus, 0) << undone.out << undone.err;
        EXPECT_EQ(testsupport::readFile(folder + "/DejaVu Sans.ttf.jpg"), "a picture of the user's");
        EXPECT_NE(undone.out.find("保留 " + folder + "/DejaVu Sans.ttf.jpg：批次没有写成这个预览图，"
                                  "这个文件不是批次写的\n"),
                  std::string::npos)
            << undone.out;
        EXPECT_TRUE(testsupport::pathExists(folder + "/font01.ttf")) << undone.out;
    }
}

TEST(UndoRoundTrip, AFolderAtAPreviewsNameIsLeftAndNothingIsSaidLost) {
    const Tree tree({{kDejaVu + "DejaVuSerif.ttf", "DejaVu Serif.ttf"}});
    std::filesystem::create_directories(tree.fonts + "/DejaVu Serif.ttf.jpg");
    testsupport::writeFile(tree.fonts + "/DejaVu Serif.ttf.jpg/inside.txt", "the user's");
    const auto before = snapshot(tree.fonts);
    ASSERT_EQ(tree.typorin().exitStatus, 0);
    const auto undone = tree.undo();
    EXPECT_EQ(undone.exitStatus, 0) << undone.out << undone.err;
    EXPECT_NE(undone.out.find("保留 " + tree.fonts +
                              "/DejaVu Serif.ttf.jpg：这是一个文件夹，批次没有改动它，没有丢失\n"),
              std::string::npos)
        << undone.out;
    EXPECT_EQ(undone.out.find("批次覆盖了原有的文件"), std::string::npos) << undone.out;
    EXPECT_EQ(snapshot(tree.fonts), before);
}

TEST(UndoRoundTrip, ABatchRunTwiceAndUndoneNewestFirstLeavesTheTreeAsBeforeTheFirst) {
    const Tree tree({
        {kDejaVu + "DejaVuSans.ttf", "latin/font01.ttf"},
        {kDejaVu + "DejaVuSans-Bold.ttf", "latin/font02.ttf"},  // shares font01's preview
        {kDejaVu + "DejaVuSansMono.ttf", "latin/DejaVu Sans Mono.ttf"},
        {"/usr/share/fonts/truetype/lxgw-wenkai/LXGWWenKai-Regular.ttf", "中文/wenkai.ttf"},
    });
    testsupport::writeFile(tree.fonts + "/中文/wenkai.ttf.jpg", "a picture of the user's");
    const auto before = snapshot(tree.fonts);
    ASSERT_EQ(tree.typorin().exitStatus, 0);
    ASSERT_EQ(tree.typorin().exitStatus, 0);

    // Numbered in the order the batches started: the newer is 2.
    const auto newer = tree.undo({"2"});
    EXPECT_EQ(newer.exitStatus, 0) << newer.out << newer.err;
    // The second batch wrote every preview again with the bytes it found there.
    EXPECT_NE(newer.out.find("保留 " + tree.fonts +
                             "/latin/DejaVu Sans Mono.ttf.jpg：内容与批次之前相同，没有丢失\n"),
              std::string::npos)
        << newer.out;
    EXPECT_EQ(newer.out.find("无法恢复"), std::string::npos) << newer.out;
    const auto older = tree.undo({"1"});
    EXPECT_EQ(older.exitStatus, 0) << older.out << older.err;
    EXPECT_EQ(older.out.find("已被改动"), std::string::npos) << older.out;
    EXPECT_EQ(snapshot(tree.fonts), before) << older.out;
}

// A folder typed relative to the working folder, above it: the journal records where the
// files were, so that undo finds them from any folder.
TEST(UndoRoundTrip, AFolderTypedAsAPathAboveTheWorkingFolderComesBack) {
    const Tree tree({{kDejaVu + "DejaVuSans.ttf", "font01.ttf"}});
    const auto before = snapshot(tree.fonts);
    std::filesystem::create_directory(tree.work / "here");
    const auto batch = testsupport::runProgram({TYPORIN_BINARY}, "n\n../fonts\n",
                                               tree.environment(), tree.work / "here", 300);
    ASSERT_EQ(batch.exitStatus, 0) << batch.err;
    ASSERT_TRUE(snapshot(tree.fonts).contains("DejaVu Sans.ttf")) << batch.out;

    const auto undone = tree.undo();
    EXPECT_EQ(undone.exitStatus, 0) << undone.out << undone.err;
    EXPECT_EQ(snapshot(tree.fonts), before) << undone.out << undone.err;
}

// A font editor saves a font with new table checksums; the size and time put back as they were
// hide nothing from undo.
TEST(UndoRoundTrip, AFontEditedAfterTheBatchIsLeftAloneWithItsLine) {
    const Tree tree({{kDejaVu + "DejaVuSans.ttf", "font01.ttf"}});
    ASSERT_EQ(tree.typorin().exitStatus, 0);
    const std::string renamed = tree.fonts + "/DejaVu Sans.ttf";
    const auto time = std::filesystem::last_write_time(renamed);
    std::string bytes = testsupport::readFile(renamed);
    // The first table's checksum in the directory, and head's checksumAdjustment.
    bytes[12 + 4] = static_cast<char>(bytes[12 + 4] ^ 0x5a);
    const std::size_t head = bytes.find("head");
    ASSERT_NE(head, std::string::npos);
    const auto offsetByte = [&](std::size_t i) {
        return static_cast<std::size_t>(static_cast<unsigned char>(bytes[head + 8 + i]));
    };
    const std::size_t table =
        offsetByte(0) << 24 | offsetByte(1) << 16 | offsetByte(2) << 8 | offsetByte(3);
    ASSERT_LT(table + 12, bytes.size());
    bytes[table + 8] = static_cast<char>(bytes[table + 8] ^ 0x33);
    {
        // Written in place, as an editor saving over the file does: the same file, same size.
        std::fstream file(renamed, std::ios::in | std::ios::out | std::ios::binary);
        file.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    }
    std::filesystem::last_write_time(renamed, time);

    const auto run = tree.undo();
    EXPECT_EQ(run.exitStatus, 1) << run.out << run.err;
    EXPECT_NE(run.out.find("未恢复 " + renamed + "：文件在改名后已被改动\n"), std::string::npos)
        << run.out;
    EXPECT_EQ(testsupport::readFile(renamed), bytes);
    EXPECT_FALSE(testsupport::pathExists(tree.fonts + "/font01.ttf"));
    EXPECT_NE(tree.undo({}).out.find("部分撤销（还有 1 项未撤销）"), std::string::npos);
}

// Runs a command of the system; its status, or -1.
int system(const std::vector<std::string>& argv) {
    const pid_t child = fork();
    if (child == 0) {
        std::vector<char*> args;
        for (const std::string& a : argv)
            args.push_back(const_cast<char*>(a.c_str()));
        args.push_back(nullptr);
        execvp(args[0], args.data());
        _exit(127);
    }
    int status = 0;
    if (child < 0 || waitpid(child, &status, 0) != child || !WIFEXITED(status)) return -1;
    return WEXITSTATUS(status);
}

// A real exFAT volume (the driver of the FUSE package, over a loop device): fonts with 8.3 names
// renamed to long Chinese names, the volume unmounted and mounted again, then undone.
TEST(UndoRoundTrip, OnARealExfatVolumeAfterARemount) {
    if (geteuid() != 0) GTEST_SKIP() << "a loop device and a mount need root";
    TempDir place;
    const std::string image = place / "stick.img", mounted = place / "stick";
    std::filesystem::create_directories(mounted);
    {
        std::ofstream(image).close();
        std::filesystem::resize_file(image, 64u << 20);
    }
    if (system({"sh", "-c", "mkfs.exfat '" + image + "' > /dev/null"}) != 0)
        GTEST_SKIP() << "mkfs.exfat (exfatprogs) is missing or refused the image";
    const std::string loopFile = place / "loop";
    if (system({"sh", "-c", "losetup -f --show '" + image + "' > '" + loopFile + "'"}) != 0)
        GTEST_SKIP() << "this machine gives no loop device (a container without /dev/loop*)";
    std::string loop = testsupport::readFile(loopFile);
    while (!loop.empty() && loop.back() == '\n') loop.pop_back();
    struct Detach {
        std::string loop;
        ~Detach() { system({"losetup", "-d", loop}); }
    } detach{loop};
    const auto mount = [&] { return system({"mount.exfat-fuse", loop, mounted}); };
    if (mount() != 0) GTEST_SKIP() << "FUSE is not available here (no /dev/fuse)";
    struct Unmount {
        std::string at;
        bool mounted = true;
        ~Unmount() {
            if (mounted) system({"umount", at});
        }
    } unmount{mounted};

    const Tree tree({});
    const std::string fonts = mounted + "/FONTS";
    for (const auto& [source, as] : std::vector<std::pair<std::string, std::string>>{
             {kDejaVu + "DejaVuSans.ttf", "SANS.TTF"},
             {kDejaVu + "DejaVuSansMono.ttf", "MONO~1.TTF"},
             {"/usr/share/fonts/truetype/lxgw-wenkai/LXGWWenKai-Regular.ttf", "WENKAI.TTF"}}) {
        std::filesystem::create_directories(fonts);
        std::filesystem::copy_file(source, fonts + "/" + as);
    }
    const auto before = snapshot(fonts);
    const auto batch = testsupport::runProgram({TYPORIN_BINARY}, "n\n" + fonts + "\n",
                                               tree.environment(), tree.work.path, 300);
    ASSERT_EQ(batch.exitStatus, 0) << batch.err;
    ASSERT_TRUE(snapshot(fonts).contains("霞鹜文楷.ttf")) << batch.out;

    ASSERT_EQ(system({"umount", mounted}), 0);
    unmount.mounted = false;
    ASSERT_EQ(mount(), 0);
    unmount.mounted = true;

    // The same folder by its path; FUSE numbers files anew at each mount, so the folder is
    // named (as after a drive letter changed) and every file is known by its content.
    auto undone = tree.undo({"1"});
    if (undone.exitStatus == 2) {
        std::cout << "[ NOTE     ] the remounted folder has another identity: undone with FOLDER\n";
        EXPECT_NE(undone.err.find("已不是批次处理过的那个文件夹"), std::string::npos) << undone.err;
        undone = tree.undo({"1", fonts});
    }
    EXPECT_EQ(undone.exitStatus, 0) << undone.out << undone.err;
    EXPECT_EQ(snapshot(fonts), before) << undone.out;
}

}  // namespace
