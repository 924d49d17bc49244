// typorin.exe under Wine over names that Windows' own path rules would change, folders that
// the system keeps for itself, and the author's address handed to cmd's "start".
#include <gtest/gtest.h>
#include <sys/xattr.h>

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <set>
#include <stdexcept>
#include <string>

#include "tests/support/run_program.h"
#include "tests/support/temp_dir.h"
#include "tests/support/wine.h"
#include "tests/wine/wine_fixture.h"

namespace {

using testsupport::onDriveZ;
using testsupport::TempDir;
using winetest::nameLine;

const std::string kDejaVu = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

void copyFont(const std::string& to) {
    testsupport::writeFile(to, testsupport::readFile(kDejaVu));
}

testsupport::ProgramRun runTyped(const TempDir& work, const std::string& input) {
    const testsupport::Wine wine = testsupport::wineFromEnvironment();
    return testsupport::runProgram(testsupport::wineCommand(wine, wine.prefix), input,
                                   winetest::environment(work), work.path, 300);
}

// DOS attributes as Wine keeps them for a Linux file: "0x" and the attribute bits in hex, in
// the extended attribute user.DOSATTRIB (what "attrib +h" under Wine writes).
void setDosAttributes(const std::string& path, unsigned attributes) {
    char text[16];
    const int length = std::snprintf(text, sizeof text, "0x%x", attributes);
    if (setxattr(path.c_str(), "user.DOSATTRIB", text, static_cast<std::size_t>(length), 0) != 0)
        throw std::runtime_error("setxattr " + path + " failed");
}

constexpr unsigned kHidden = 0x2, kSystem = 0x4;

// Folders from macOS, Linux and network shares: "abc." beside "abc", "sp " with a blank at its
// end, and a font lying in a file named like a device. Each font is named, renamed and
// previewed once, in its own folder.
TEST(WindowsProgram, EveryListedNameIsReachedExactly) {
    TempDir work;
    winetest::prepare(work);
    for (const char* folder : {"fonts", "fonts/abc.", "fonts/abc", "fonts/sp ", "fonts/sp /x. "})
        testsupport::makeDirectory(work / folder);
    copyFont(work / "fonts/abc./b1.ttf");
    copyFont(work / "fonts/abc/b2.ttf");
    copyFont(work / "fonts/sp /x. /b3.ttf");
    copyFont(work / "fonts/CON.ttf");

    const auto run = runTyped(work, "n\n" + onDriveZ(work / "fonts") + "\n");

    const std::string dejaVu = nameLine("", "DejaVu Sans");
    EXPECT_NE(run.out.find("开始处理时间"), std::string::npos) << run.out;
    EXPECT_NE(run.out.find(dejaVu + dejaVu + dejaVu + dejaVu + "结束处理时间"), std::string::npos)
        << run.out;
    EXPECT_EQ(run.err, "");
    const std::set<std::string> renamed = {"DejaVu Sans.ttf", "DejaVu Sans.ttf.jpg"};
    EXPECT_EQ(testsupport::namesIn(work / "fonts"),
              (std::set<std::string>{"DejaVu Sans.ttf", "DejaVu Sans.ttf.jpg", "abc", "abc.",
                                     "sp "}));
    EXPECT_EQ(testsupport::namesIn(work / "fonts/abc."), renamed);
    EXPECT_EQ(testsupport::namesIn(work / "fonts/abc"), renamed);
    EXPECT_EQ(testsupport::namesIn(work / "fonts/sp /x. "), renamed);
    EXPECT_TRUE(winetest::isDrawnPreview(work / "fonts/DejaVu Sans.ttf.jpg"));
    EXPECT_TRUE(winetest::isDrawnPreview(work / "fonts/abc./DejaVu Sans.ttf.jpg"));
    EXPECT_TRUE(winetest::isDrawnPreview(work / "fonts/sp /x. /DejaVu Sans.ttf.jpg"));
}

// A drive root holds the recycle bin, hidden and system at once: a deleted font renamed there
// could no longer be restored. A folder with the system attribute alone (customised with
// desktop.ini) is walked.
TEST(WindowsProgram, TheRecycleBinIsLeftAlone) {
    TempDir work;
    winetest::prepare(work);
    const std::string bin = "fonts/$RECYCLE.BIN/S-1-5-21-1004336348-1177238915-682003330-1001";
    testsupport::makeDirectory(work / "fonts");
    testsupport::makeDirectory(work / "fonts/$RECYCLE.BIN");
    testsupport::makeDirectory(work / bin);
    testsupport::makeDirectory(work / "fonts/customised");
    copyFont(work / (bin + "/$RB7K2Q1.ttf"));
    copyFont(work / "fonts/customised/font01.ttf");
    setDosAttributes(work / "fonts/$RECYCLE.BIN", kHidden | kSystem);
    setDosAttributes(work / "fonts/customised", kSystem);

    const auto run = runTyped(work, "n\n" + onDriveZ(work / "fonts") + "\n");

    const std::string dejaVu = nameLine("", "DejaVu Sans");
    const std::size_t first = run.out.find(dejaVu);
    EXPECT_NE(first, std::string::npos) << run.out;
    EXPECT_EQ(run.out.find(dejaVu, first + 1), std::string::npos) << run.out;  // only one font
    EXPECT_EQ(run.err, "");
    EXPECT_EQ(testsupport::namesIn(work / bin), std::set<std::string>{"$RB7K2Q1.ttf"});
    EXPECT_EQ(testsupport::namesIn(work / "fonts/customised"),
              (std::set<std::string>{"DejaVu Sans.ttf", "DejaVu Sans.ttf.jpg"}));
}

// An address with its percent escapes decoded; a "%" that starts none stays.
std::string decoded(const std::string& address) {
    const auto hex = [](char c) { return std::isxdigit(static_cast<unsigned char>(c)) != 0; };
    std::string text;
    for (std::size_t i = 0; i < address.size(); ++i) {
        if (address[i] == '%' && i + 2 < address.size() && hex(address[i + 1]) &&
            hex(address[i + 2])) {
            text += static_cast<char>(std::stoi(address.substr(i + 1, 2), nullptr, 16));
            i += 2;
        } else {
            text += address[i];
        }
    }
    return text;
}

// The address reaches the browser as written, whatever cmd would make of it: Wine hands what
// "start" gets to the Linux desktop's xdg-open, which the fixture replaces by a recorder.
// Wine's launcher percent-escapes a few characters on the way (a blank, "|", "^"), as a browser
// would; the address is the same. (Wine's own "start" replaces %NAME% in any address by the
// variable, with or without cmd, so a "%" around a variable's name is left to the unit test.)
TEST(WindowsProgram, TheWebAddressReachesTheBrowserAsWritten) {
    const char* probe = std::getenv("TYPORIN_URL_PROBE");
    if (probe == nullptr) throw std::runtime_error("TYPORIN_URL_PROBE is not set");
    testsupport::Wine wine = testsupport::wineFromEnvironment();
    wine.exe = probe;
    for (const std::string url : {
             "https://example.org/a?x=1&y=2",
             "https://example.org/a?q=x|y<z>w^v",
             "https://example.org/a b/c%20d",
             "https://example.org/(a)!b,c;d=e",
             "https://example.org/中文/页",
         }) {
        TempDir work;
        winetest::prepare(work);
        const auto run = testsupport::runProgram(testsupport::wineCommand(wine, wine.prefix, {url}),
                                                 "", winetest::environment(work), work.path, 300);
        EXPECT_EQ(run.out + run.err, "") << url;
        const std::string opened = winetest::openedAddress(work);
        EXPECT_TRUE(opened.ends_with('\n')) << url;
        EXPECT_EQ(decoded(opened), decoded(url + "\n")) << opened;
    }
}

}  // namespace
