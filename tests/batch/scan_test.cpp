#include "batch/scan.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

#include "tests/support/as_nobody.h"
#include "tests/support/temp_dir.h"

namespace {

namespace fs = std::filesystem;
using testsupport::TempDir;
using Paths = std::vector<std::string>;

// Creates each entry below `root`: a name ending in "/" is a directory (searchable by all),
// any other an empty file. Parents must come before their entries.
void makeTree(const std::string& root, std::initializer_list<std::string_view> entries) {
    for (std::string_view entry : entries) {
        if (entry.ends_with('/')) {
            const std::string dir = root + "/" + std::string(entry.substr(0, entry.size() - 1));
            fs::create_directory(dir);
            fs::permissions(dir, fs::perms(0755));
        } else {
            testsupport::writeFile(root + "/" + std::string(entry), "");
        }
    }
}

Paths below(const std::string& root, std::initializer_list<std::string_view> names) {
    Paths paths;
    for (std::string_view name : names)
        paths.push_back(root + "/" + std::string(name));
    return paths;
}

TEST(CollectFontPaths, WalksDepthFirstInByteOrderAndKeepsOnlyFonts) {
    TempDir tmp;
    makeTree(tmp.path, {"b.ttf", "A.TTF", "C.otf", "d.ttf.bak", "e.ttf/", "e.ttf/x.Ttf", "sub/",
                        "sub/y.ttf"});
    EXPECT_EQ(batch::collectFontPaths(tmp.path),
              below(tmp.path, {"A.TTF", "b.ttf", "e.ttf/x.Ttf", "sub/y.ttf"}));
}

TEST(CollectFontPaths, SortsNamesByTheirUtf8Bytes) {
    TempDir tmp;
    // Digits < upper case < lower case < other Latin < Chinese < bytes that are no UTF-8; a
    // name that begins another comes first, so the directory "ab" is walked before "ab.ttf".
    makeTree(tmp.path, {"字.ttf", "\xff.ttf", "é.ttf", "ab.ttf", "ab/", "ab/z.ttf", "a.ttf.ttf",
                        "a.ttf", "B.ttf", "Ab.ttf", "1.ttf"});
    EXPECT_EQ(batch::collectFontPaths(tmp.path),
              below(tmp.path, {"1.ttf", "Ab.ttf", "B.ttf", "a.ttf", "a.ttf.ttf", "ab/z.ttf",
                               "ab.ttf", "é.ttf", "字.ttf", "\xff.ttf"}));
}

TEST(CollectFontPaths, CollectsLinksByNameAndNeverFollowsThem) {
    TempDir tmp;
    makeTree(tmp.path, {"start/", "elsewhere/", "elsewhere/far.ttf"});
    const std::string start = tmp / "start";
    fs::create_symlink(tmp / "missing", start + "/dangling.ttf");
    fs::create_directory_symlink(tmp / "elsewhere", start + "/dir.ttf");
    fs::create_directory_symlink(tmp / "elsewhere", start + "/elsewhere");
    EXPECT_EQ(batch::collectFontPaths(start), below(start, {"dangling.ttf", "dir.ttf"}));
}

TEST(CollectFontPaths, TakesTheStartPathAsItIs) {
    TempDir tmp;
    makeTree(tmp.path, {"empty/", "plain/", "plain/a.otf", "sub/", "sub/a.ttf", "sub/d/",
                        "sub/d/b.ttf", "lone.TTF"});
    fs::create_directory_symlink(tmp / "sub", tmp / "link");

    struct Case {
        std::string start;
        Paths paths;
    };
    const std::vector<Case> cases = {
        {tmp / "empty", {}},
        {tmp / "plain", {}},
        {tmp / "missing", {}},
        // A link to a directory is examined without being followed, like any other link.
        {tmp / "link", {}},
        {tmp / "link/", below(tmp / "link", {"a.ttf", "d/b.ttf"})},
        // A start path that is a font file is the one path collected, unchanged.
        {tmp.path + "//lone.TTF", {tmp.path + "//lone.TTF"}},
        // Below the start, every path is brought into clean form.
        {tmp.path + "//sub/./", below(tmp / "sub", {"a.ttf", "d/b.ttf"})},
    };
    for (const Case& c : cases)
        EXPECT_EQ(batch::collectFontPaths(c.start), c.paths) << c.start;
}

// Runs the walk as the unprivileged user "nobody", for whom mode 0000 means what it says, and
// gives the paths found; the second part is empty when the child ran cleanly, else its fault.
std::pair<Paths, std::string> collectAsNobody(const std::string& dir) {
    auto [out, fault] = testsupport::runAsNobody([&] {
        std::string found;
        for (const std::string& path : batch::collectFontPaths(dir)) found += path + '\0';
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
