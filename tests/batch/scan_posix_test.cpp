// The walk where only POSIX can set the scene: symbolic links, and a directory that an
// unprivileged user cannot list.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <utility>

#include "batch/scan.h"
#include "tests/batch/scan_fixture.h"
#include "tests/support/as_nobody.h"
#include "tests/support/temp_dir.h"

namespace {

namespace fs = std::filesystem;
using namespace scantest;
using testsupport::TempDir;

TEST(CollectFontPaths, CollectsLinksByNameAndNeverFollowsThem) {
    TempDir tmp;
    makeTree(tmp.path, {"start/", "elsewhere/", "elsewhere/far.ttf"});
    const std::string start = tmp / "start";
    fs::create_symlink(tmp / "missing", start + "/dangling.ttf");
    fs::create_directory_symlink(tmp / "elsewhere", start + "/dir.ttf");
    fs::create_directory_symlink(tmp / "elsewhere", start + "/elsewhere");
    EXPECT_EQ(batch::collectFontPaths(start), below(start, {"dangling.ttf", "dir.ttf"}));
}

TEST(CollectFontPaths, ALinkToADirectoryIsNotWalkedAsTheStartPath) {
    TempDir tmp;
    makeTree(tmp.path, {"sub/", "sub/a.ttf", "sub/d/", "sub/d/b.ttf"});
    fs::create_directory_symlink(tmp / "sub", tmp / "link");
    // A link to a directory is examined without being followed, like any other link.
    EXPECT_EQ(batch::collectFontPaths(tmp / "link"), Paths{});
    EXPECT_EQ(batch::collectFontPaths(tmp / "link/"), below(tmp / "link", {"a.ttf", "d/b.ttf"}));
}

// Runs the walk as the unprivileged user "nobody", for whom mode 0000 means what it says, and
// gives the paths found; the second part is empty when the child ran cleanly, else its fault.
std::pair<Paths, std::string> collectAsNobody(const std::string& dir) {
    auto [out, fault] = testsupport::runAsNobody([&] {
        std::string found;
        for (const std::string& path : batch::collectFontPaths(dir))
            found += path + '\0';
        return found;
    });
    Paths paths;
    for (std::size_t start = 0, end; (end = out.find('\0', start)) != std::string::npos;
         start = end + 1) {
        paths.push_back(out.substr(start, end - start));
    }
    return {paths, fault};
}

TEST(CollectFontPaths, SkipsADirectoryThatCannotBeListed) {
    TempDir tmp;
    makeTree(tmp.path, {"a.ttf", "b/", "b/x.ttf", "c/", "c/y.ttf", "c/inner/", "c/inner/w.ttf",
                        "d/", "d/z.ttf", "e.ttf"});
    fs::permissions(tmp / "c", fs::perms::none);

    auto [paths, fault] = collectAsNobody(tmp.path);
    ASSERT_EQ(fault, "");
    EXPECT_EQ(paths, below(tmp.path, {"a.ttf", "b/x.ttf", "d/z.ttf", "e.ttf"}));
}

}  // namespace
