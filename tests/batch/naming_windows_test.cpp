// Naming on Windows: names that the system would take for devices.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "tests/batch/naming_fixture.h"
#include "tests/support/temp_dir.h"

namespace {

using namespace namingtest;
using testsupport::TempDir;

// CON.ttf would be the console and NUL.ttf.jpg the null device: the preview's bytes would be
// shown on the screen or lost. Such a font keeps its name and gets no preview, like a font
// whose name holds "\".
TEST_F(TtfRename, AWindowsDeviceNameIsRefusedInAnyLetterCase) {
    for (const std::string name : {"CON", "nul", "Aux", "prn", "COM1", "lpt9", "Con.Bold"}) {
        TempDir tmp;
        testsupport::writeFile(tmp / "font01.ttf",
                               testsupport::textOf(fontNaming({english(name)})));
        const Observed seen = nameFont(tmp / "font01.ttf");
        EXPECT_EQ(seen.out, nameLine("", name));
        EXPECT_EQ(seen.err, "") << name;
        EXPECT_TRUE(seen.previews.empty()) << name;
        EXPECT_EQ(testsupport::namesIn(tmp.path), std::set<std::string>{"font01.ttf"}) << name;
    }
    // Names that only begin like one are ordinary.
    TempDir tmp;
    testsupport::writeFile(tmp / "font01.ttf",
                           testsupport::textOf(fontNaming({english("Console")})));
    const Observed seen = nameFont(tmp / "font01.ttf");
    EXPECT_EQ(seen.previews, std::vector<std::string>{tmp / "Console.ttf"});
    EXPECT_EQ(testsupport::namesIn(tmp.path), std::set<std::string>{"Console.ttf"});
}

}  // namespace
