// Typorin itself over a tree of real fonts, then typorin-undo: the tree comes back name for
// name and byte for byte, after a whole batch and after one killed between any two steps.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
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
        for (const std::string& setting : more) {
            // A sanitizer's options already set get the new ones after theirs.
            const std::string name = setting.substr(0, setting.find('=') + 1);
            auto it = std::find_if(env.begin(), env.end(),
                                   [&](const std::string& e) { return e.starts_with(name); });
            if (it == env.end())
                env.push_back(setting);
            else
                it->append(":").append(setting, name.size());
        }
        return env;
    }

    testsupport::ProgramRun typorin(const std::vector<std::string>& more = {}) const {
        return testsupport::runProgram({TYPORIN_BINARY}, "n\n" + fonts + "\n", environment(more),
                                       work.path, 300);
    }

    testsupport::ProgramRun undo() const {
        return testsupport::runProgram({TYPORIN_UNDO_BINARY, "1"}, "", environment(), work.path);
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
                 "TYPORIN_TEST_KILL_" + std::string(when) + "_JOURNAL_WRITE=" + std::to_string(at),
                 "ASAN_OPTIONS=verify_asan_link_order=0"});
            EXPECT_EQ(killed.exitStatus, -1) << killed.out;
            const auto undone = tree.undo();
            EXPECT_EQ(undone.exitStatus, 0) << undone.out << undone.err;
            EXPECT_EQ(snapshot(tree.fonts), before) << undone.out;
        }
    }
}

}  // namespace
