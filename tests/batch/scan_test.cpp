#include "batch/scan.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

#include "platform/path.h"
#include "tests/batch/scan_fixture.h"
#include "tests/support/system_rules.h"
#include "tests/support/temp_dir.h"

namespace {

using namespace scantest;
using testsupport::TempDir;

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
    // (No two names differ in letter case only: Windows would take them for one.)
    makeTree(tmp.path, {"字.ttf", "\xff.ttf", "é.ttf", "ab.ttf", "ab/", "ab/z.ttf", "a.ttf.ttf",
                        "a.ttf", "B.ttf", "Ac.ttf", "1.ttf"});
    EXPECT_EQ(batch::collectFontPaths(tmp.path),
              below(tmp.path, {"1.ttf", "Ac.ttf", "B.ttf", "a.ttf", "a.ttf.ttf", "ab/z.ttf",
                               "ab.ttf", "é.ttf", "字.ttf", testsupport::storedName("\xff.ttf")}));
}

TEST(CollectFontPaths, TakesTheStartPathAsItIs) {
    TempDir tmp;
    makeTree(tmp.path, {"empty/", "plain/", "plain/a.otf", "sub/", "sub/a.ttf", "sub/d/",
                        "sub/d/b.ttf", "lone.TTF"});
    const std::string sep(1, platform::kSeparator);

    struct Case {
        std::string start;
        Paths paths;
    };
    const std::vector<Case> cases = {
        {tmp / "empty", {}},
        {tmp / "plain", {}},
        {tmp / "missing", {}},
        // A start path that is a font file is the one path collected, unchanged.
        {tmp.path + sep + sep + "lone.TTF", {tmp.path + sep + sep + "lone.TTF"}},
        // Below the start, every path is brought into clean form.
        {tmp.path + sep + sep + "sub" + sep + "." + sep, below(tmp / "sub", {"a.ttf", "d/b.ttf"})},
        // "/" as the user may type it: below the start the system's separator only.
        {tmp.path + "//sub/", below(tmp / "sub", {"a.ttf", "d/b.ttf"})},
    };
    for (const Case& c : cases)
        EXPECT_EQ(batch::collectFontPaths(c.start), c.paths) << c.start;
}

}  // namespace
