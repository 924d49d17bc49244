#include "batch/naming.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "batch/preview_text.h"
#include "platform/path.h"
#include "tests/batch/naming_fixture.h"
#include "tests/support/font_builder.h"
#include "tests/support/system_rules.h"
#include "tests/support/temp_dir.h"

namespace {

using namespace namingtest;
using testsupport::Bytes;
using testsupport::NameEntry;
using testsupport::namesIn;
using testsupport::TempDir;

const std::string kPrevious = "The name of the font before";  // 27 bytes

// One font and what must be seen once the naming has run on it. An empty nameLine or err means
// that nothing may be written there, not that the check is skipped.
struct NamingCase {
    const char* what;
    std::string file;  // the font's file name in an otherwise empty directory
    Bytes font;
    std::string nameLine;  // "" when none is printed
    std::string err;
    std::set<std::string> after;         // the directory's entries afterwards
    std::optional<std::string> preview;  // file name handed to the preview, if any
    std::string line0;
    double size0;
};

// GoogleTest finds this overload through the namespace of NamingCase and prints the row's title in
// a failure; without it the row would be shown as a dump of its bytes.
void PrintTo(const NamingCase& c, std::ostream* out) {
    *out << c.what;
}

class NamingRows : public KeepsPreviewText, public testing::WithParamInterface<NamingCase> {};

TEST_P(NamingRows, NameRenameAndPreview) {
    const NamingCase& c = GetParam();
    TempDir tmp;
    testsupport::writeFile(tmp / c.file, testsupport::textOf(c.font));
    // Marks that the naming itself would not set: 100 is neither 60 nor 120, so a row that expects
    // 100 shows that the size was not touched, and one that expects kPrevious shows the same of
    // the line.
    batch::text[0] = kPrevious;
    batch::textsize[0] = 100;

    const Observed seen = nameFont(tmp / c.file);

    EXPECT_EQ(seen.out, c.nameLine);
    EXPECT_EQ(seen.err, c.err);
    EXPECT_EQ(namesIn(tmp.path), c.after);
    std::vector<std::string> expectedPreviews;
    if (c.preview) expectedPreviews.push_back(tmp / *c.preview);
    EXPECT_EQ(seen.previews, expectedPreviews);
    // Alone in its folder, the font is the file at its preview's path, renamed there or named
    // right already: its stamp is passed on, as the file there has it. Where names ignore letter
    // case, a name right but for its case leads to the same file without a rename; the naming
    // cannot tell that from another file there and passes nothing on.
    if (c.preview) {
        ASSERT_EQ(seen.stamps.size(), 1u);
        // True, for example, for Dawn.TTF where letter case is ignored: the entry keeps its name
        // while the preview is given Dawn.ttf. A stamp may then be absent, but one that is passed
        // on must still match the file. Where letter case counts this is false and the stamp is
        // required.
        const bool sameFileUnrenamed =
            testsupport::kNamesIgnoreLetterCase && c.after == std::set<std::string>{c.file};
        if (!sameFileUnrenamed || seen.stamps[0]) {
            EXPECT_EQ(seen.stamps[0], platform::fileStamp(tmp / *c.preview).value());
        }
    }
    EXPECT_EQ(batch::text[0], c.line0);
    EXPECT_EQ(batch::textsize[0], c.size0);
    // The font's bytes are never lost, whatever its name now is.
    if (c.after.size() == 1) {
        EXPECT_EQ(testsupport::readFile(tmp / *c.after.begin()), testsupport::textOf(c.font));
    }
}

// English comes first in the table, so a row that expects 晨光 shows that the first record found
// does not simply win.
const Bytes kBoth = fontNaming({english("Dawn"), chinese("晨光")});
const Bytes kEnglishOnly = fontNaming({english("Dawn")});

INSTANTIATE_TEST_SUITE_P(
    Rows, NamingRows,
    testing::Values(
        NamingCase{"already Chinese name", "晨光.ttf", kBoth, nameLine("晨光", "Dawn"), "",
                   {"晨光.ttf"}, "晨光.ttf", "晨光", 120},
        NamingCase{"English file name, Chinese wins", "Dawn.ttf", kBoth, nameLine("晨光", "Dawn"),
                   "", {"晨光.ttf"}, "晨光.ttf", "晨光", 120},
        NamingCase{"already English name", "Dawn.ttf", kEnglishOnly, nameLine("", "Dawn"), "",
                   {"Dawn.ttf"}, "Dawn.ttf", "Dawn", 120},
        NamingCase{"renamed to English", "font01.ttf", kEnglishOnly, nameLine("", "Dawn"), "",
                   {"Dawn.ttf"}, "Dawn.ttf", "Dawn", 120},
        // Letter case counts: on a case-sensitive file system the extension is corrected; where
        // letter case is ignored, the target is the file itself and nothing is renamed.
        NamingCase{"upper-case extension", "Dawn.TTF", kEnglishOnly, nameLine("", "Dawn"), "",
                   {testsupport::kNamesIgnoreLetterCase ? "Dawn.TTF" : "Dawn.ttf"}, "Dawn.ttf",
                   "Dawn", 120},
        NamingCase{"no name table", "font01.ttf",
                   testsupport::sfnt({{"head", testsupport::minimalHead()}}), nameLine("", ""), "",
                   {"font01.ttf"}, std::nullopt, kPrevious, 60},
        NamingCase{"only other languages and platforms", "font01.ttf",
                   fontNaming({{3, 1, 1028, 1, testsupport::utf16be("晨光")},
                               {1, 0, 0, 1, testsupport::bytesOf("Dawn")},
                               {3, 1, 1033, 4, testsupport::utf16be("Dawn Regular")}}),
                   nameLine("", ""), "", {"font01.ttf"}, std::nullopt, kPrevious, 60},
        NamingCase{"later empty record wins", "font01.ttf",
                   fontNaming({chinese("晨光"), english("Dawn"), chinese("")}),
                   nameLine("", "Dawn"), "", {"Dawn.ttf"}, "Dawn.ttf", "Dawn", 120},
        NamingCase{"eight CJK characters", "a.ttf", fontNaming({chinese("一二三四五六七八")}),
                   nameLine("一二三四五六七八", ""), "", {"一二三四五六七八.ttf"},
                   "一二三四五六七八.ttf", "一二三四五六七八", 120},
        NamingCase{"nine CJK characters", "a.ttf", fontNaming({chinese("一二三四五六七八九")}),
                   nameLine("一二三四五六七八九", ""), "", {"一二三四五六七八九.ttf"},
                   "一二三四五六七八九.ttf", "一二三四五六七八九", 60},
        NamingCase{"24 letters", "a.ttf", fontNaming({english("ABCDEFGHIJKLMNOPQRSTUVWX")}),
                   nameLine("", "ABCDEFGHIJKLMNOPQRSTUVWX"), "", {"ABCDEFGHIJKLMNOPQRSTUVWX.ttf"},
                   "ABCDEFGHIJKLMNOPQRSTUVWX.ttf", "ABCDEFGHIJKLMNOPQRSTUVWX", 120},
        NamingCase{"25 letters", "a.ttf", fontNaming({english("ABCDEFGHIJKLMNOPQRSTUVWXY")}),
                   nameLine("", "ABCDEFGHIJKLMNOPQRSTUVWXY"), "", {"ABCDEFGHIJKLMNOPQRSTUVWXY.ttf"},
                   "ABCDEFGHIJKLMNOPQRSTUVWXY.ttf", "ABCDEFGHIJKLMNOPQRSTUVWXY", 60},
        NamingCase{"byte-order mark kept", "a.ttf",
                   fontNaming({{3, 1, 1033, 1, {0xFE, 0xFF, 0x00, 'D'}}}),
                   nameLine("", "\uFEFF" "D"), "", {"\uFEFF" "D.ttf"}, "\uFEFF" "D.ttf",
                   "\uFEFF" "D", 120},
        NamingCase{"raw bytes of the older PRC encoding", "a.ttf",
                   fontNaming({{3, 3, 2052, 1, {0xB3, 0xBF, 0xB9, 0xE2}}}),
                   nameLine("\xB3\xBF\xB9\xE2", ""), "",
                   {testsupport::storedName("\xB3\xBF\xB9\xE2.ttf")},
                   "\xB3\xBF\xB9\xE2.ttf", "\xB3\xBF\xB9\xE2", 120},
        NamingCase{"slash in the name", "a.ttf", fontNaming({english("Dawn/Bold")}),
                   nameLine("", "Dawn/Bold"), "", {"a.ttf"}, std::nullopt, "Dawn/Bold", 120},
        NamingCase{"climbing out with dot-dot-backslash", "a.ttf", fontNaming({chinese("..\\晨光")}),
                   nameLine("..\\晨光", ""), "", {"a.ttf"}, std::nullopt, "..\\晨光", 120},
        NamingCase{"colon in the name", "a.ttf", fontNaming({english("C:Dawn")}),
                   nameLine("", "C:Dawn"), "", {"a.ttf"}, std::nullopt, "C:Dawn", 120},
        NamingCase{"NUL in the name", "a.ttf", fontNaming({english(std::string("Da\0wn", 5))}),
                   nameLine("", std::string("Da\0wn", 5)), "", {"a.ttf"}, std::nullopt,
                   std::string("Da\0wn", 5), 120},
        NamingCase{"WOFF 1.0 content", "a.ttf",
                   testsupport::woff(testsupport::familyNameTables("晨光", "Dawn")),
                   nameLine("晨光", "Dawn"), "", {"晨光.ttf"}, "晨光.ttf", "晨光", 120},
        NamingCase{"WOFF 2.0 content", "a.ttf",
                   testsupport::woff2(testsupport::familyNameTables("晨光", "Dawn")),
                   nameLine("晨光", "Dawn"), "", {"晨光.ttf"}, "晨光.ttf", "晨光", 120},
        // A failed read leaves the font without names: nothing more is done.
        NamingCase{"empty file", "a.ttf", {}, "", "Failed to parse font: EOF\n", {"a.ttf"},
                   std::nullopt, kPrevious, 100},
        NamingCase{"collection", "a.ttf", testsupport::bytesOf("ttcf\0\2\0\0"), "",
                   "Failed to parse font: unsupported font format\n", {"a.ttf"}, std::nullopt,
                   kPrevious, 100},
        NamingCase{"record outside the name table", "a.ttf",
                   [] {
                       Bytes table = testsupport::nameTable({english("Dawn")});
                       // Dawn takes eight bytes in UTF-16BE; without the table's last byte its
                       // record reaches one byte past the end. The font is wrapped after the cut,
                       // so the container is built around the shortened table and the name table
                       // alone is broken.
                       table.resize(table.size() - 1);
                       return testsupport::sfnt(
                           {{"head", testsupport::minimalHead()}, {"name", table}});
                   }(),
                   "", "unexpected EOF\n", {"a.ttf"}, std::nullopt, kPrevious, 100}));

// A path written with "/" in the system's own separator.
std::string native(std::string path) {
    std::replace(path.begin(), path.end(), '/', platform::kSeparator);
    return path;
}

TEST(TargetFor, StaysInTheFontsOwnDirectory) {
    struct Case {
        std::string fontname, name;
        std::optional<std::string> target;
    };
    // A slash, backslash or colon gives no target on either system, even where a file name could
    // hold the character. The name .. is accepted, because with the extension it becomes ...ttf,
    // an ordinary file name and no step upwards. The NUL row gives its length, 11, because a
    // string made from the bare literal would stop after Dawn.
    const std::vector<Case> cases = {
        {native("/fonts/sub/font01.ttf"), "Dawn", native("/fonts/sub/Dawn.ttf")},
        {"font01.ttf", "Dawn", "Dawn.ttf"},
        // The root, not the working directory.
        {native("/font01.ttf"), "Dawn", native("/Dawn.ttf")},
        {native("/fonts/a.ttf"), "..", native("/fonts/...ttf")},
        {native("/fonts/a.ttf"), "Dawn/Bold", std::nullopt},
        {native("/fonts/a.ttf"), "..\\Dawn", std::nullopt},
        {native("/fonts/a.ttf"), "D:Dawn", std::nullopt},
        {native("/fonts/a.ttf"), std::string("Dawn\0.ttf/x", 11), std::nullopt},
    };
    for (const Case& c : cases)
        EXPECT_EQ(batch::targetFor(c.fontname, c.name), c.target) << c.name;
}

// Walked from a bare drive ("E:", "E:."), a font's path is "E:a.ttf": it lies in the current
// folder of drive E:, and so does its target, not in the working folder, which may be on
// another drive. On POSIX "E:" is an ordinary relative name.
TEST(TargetFor, AFontOnABareDriveStaysOnThatDrive) {
    const bool windows = platform::kNativePathStyle == platform::PathStyle::Windows;
    // On POSIX the path holds no separator, so E:font01.ttf is one file name in the working folder
    // and the target is plain Dawn.ttf.
    EXPECT_EQ(batch::targetFor("E:font01.ttf", "Dawn"), windows ? "E:Dawn.ttf" : "Dawn.ttf");
    EXPECT_EQ(batch::targetFor("e:font01.ttf", "晨光"), windows ? "e:晨光.ttf" : "晨光.ttf");
    EXPECT_EQ(batch::targetFor(native("E:sub/font01.ttf"), "Dawn"), native("E:sub/Dawn.ttf"));
    // The row that keeps a font already named so: its name, not "E:" with it, is compared.
    const batch::NameChoice kept = batch::chooseName("E:Dawn.ttf", {"", "Dawn"});
    // On Windows the part after E: is already Dawn.ttf, so the target equals the font's own path.
    // On POSIX the file name is the whole of E:Dawn.ttf, which differs, and the target becomes
    // Dawn.ttf.
    EXPECT_EQ(kept.target, windows ? "E:Dawn.ttf" : "Dawn.ttf");
    EXPECT_EQ(kept.shown, "Dawn");
}

// Windows takes CON.ttf, NUL.ttf.jpg and the like for devices: such a name gets no target
// there, in any letter case. Elsewhere these are ordinary names.
TEST(TargetFor, RefusesWindowsDeviceNamesOnlyOnWindows) {
    const bool windows = platform::kNativePathStyle == platform::PathStyle::Windows;
    // CON.x becomes CON.x.ttf: Windows goes by the part before the first dot, so a further
    // extension does not make the name ordinary.
    for (const std::string name : {"CON", "nul", "Aux", "PRN", "COM1", "lpt9", "CON.x"}) {
        const std::optional<std::string> expected =
            windows ? std::nullopt : std::optional(native("/fonts/") + name + ".ttf");
        EXPECT_EQ(batch::targetFor(native("/fonts/a.ttf"), name), expected) << name;
    }
    // COM and LPT name a device with one digit after them, so COM10 and a bare LPT are ordinary,
    // as is NUL with a digit. The target is therefore the same on both systems.
    for (const std::string name : {"CONSOLE", "COM10", "NUL1", "LPT"})
        EXPECT_EQ(batch::targetFor(native("/fonts/a.ttf"), name), native("/fonts/") + name + ".ttf")
            << name;
}

// Both fonts declare the family Dawn, since the style Bold is a separate record that plays no part
// in the choice. The bold font is named first and gets Dawn.ttf. The regular one finds the name
// taken, keeps its old name without an error, and still asks for a preview at Dawn.ttf, where the
// bold font now lies. The order of the two calls decides which font gets the name.
TEST_F(TtfRename, RegularAndBoldOfOneFamilyKeepTheSecondName) {
    TempDir tmp;
    const Bytes bold = fontNaming({english("Dawn"), {3, 1, 1033, 2, testsupport::utf16be("Bold")}});
    testsupport::writeFile(tmp / "Dawn-Bold.ttf", testsupport::textOf(bold));
    testsupport::writeFile(tmp / "Dawn-Regular.ttf", testsupport::textOf(kEnglishOnly));

    const Observed first = nameFont(tmp / "Dawn-Bold.ttf");
    const Observed second = nameFont(tmp / "Dawn-Regular.ttf");

    EXPECT_EQ(first.previews, std::vector<std::string>{tmp / "Dawn.ttf"});
    EXPECT_EQ(second.previews, std::vector<std::string>{tmp / "Dawn.ttf"});
    // The first was renamed there: what the naming knew of it is passed on. The second was
    // not: the file at its preview's path is another, of which the naming knows nothing.
    ASSERT_EQ(first.stamps.size(), 1u);
    EXPECT_EQ(first.stamps[0], platform::fileStamp(tmp / "Dawn.ttf").value());
    EXPECT_EQ(second.stamps, std::vector<std::optional<platform::FileStamp>>{std::nullopt});
    EXPECT_EQ(second.err, "");
    EXPECT_EQ(namesIn(tmp.path), (std::set<std::string>{"Dawn.ttf", "Dawn-Regular.ttf"}));
    EXPECT_EQ(testsupport::readFile(tmp / "Dawn.ttf"), testsupport::textOf(bold));
    EXPECT_EQ(testsupport::readFile(tmp / "Dawn-Regular.ttf"), testsupport::textOf(kEnglishOnly));
}

TEST_F(TtfRename, ReportsAFontThatCannotBeOpened) {
    TempDir tmp;
    const Observed seen = nameFont(tmp / "missing.ttf");
    EXPECT_EQ(seen.out, "");
    EXPECT_EQ(seen.err, "Failed to open font: open " + (tmp / "missing.ttf") + ": " +
                            testsupport::kNoSuchFile + "\n");
    EXPECT_TRUE(seen.previews.empty());
}

// A taken target is not reported as an error: the font stays font01.ttf, and the preview is asked
// for at Dawn.ttf although the file there is not this font. No stamp goes with it, for the reason
// given in the test of the two fonts above.
TEST_F(TtfRename, NeverReplacesAnotherFileAtTheTarget) {
    TempDir tmp;
    testsupport::writeFile(tmp / "Dawn.ttf", "someone else's file");
    testsupport::writeFile(tmp / "font01.ttf", testsupport::textOf(kEnglishOnly));
    const Observed seen = nameFont(tmp / "font01.ttf");
    EXPECT_EQ(seen.err, "");
    EXPECT_EQ(seen.previews, std::vector<std::string>{tmp / "Dawn.ttf"});
    EXPECT_EQ(seen.stamps, std::vector<std::optional<platform::FileStamp>>{std::nullopt});
    EXPECT_EQ(testsupport::readFile(tmp / "Dawn.ttf"), "someone else's file");
    EXPECT_EQ(testsupport::readFile(tmp / "font01.ttf"), testsupport::textOf(kEnglishOnly));
}

// Fonts from Debian packages, with the names they are known to declare.
TEST_F(TtfRename, NamesRealFonts) {
    struct RealFont {
        std::string source;
        std::string nameLine;
        std::string renamedTo;
    };
    const std::vector<RealFont> fonts = {
        {"/usr/share/fonts/truetype/arphic-gbsn00lp/gbsn00lp.ttf",
         nameLine("文鼎ＰＬ简报宋", "AR PL SungtiL GB"), "文鼎ＰＬ简报宋.ttf"},
        {"/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf", nameLine("", "DejaVu Sans"),
         "DejaVu Sans.ttf"},
        {"/usr/share/fonts/truetype/dejavu/DejaVuSerif-Bold.ttf", nameLine("", "DejaVu Serif"),
         "DejaVu Serif.ttf"},
    };
    for (const RealFont& f : fonts) {
        TempDir tmp;
        ASSERT_TRUE(testsupport::pathExists(f.source))
            << f.source << " is installed by scripts/install-deps";
        // Works on a copy, so that the rename happens in the temporary folder and the installed
        // font stays where it is.
        std::filesystem::copy_file(testsupport::fsPath(f.source),
                                   testsupport::fsPath(tmp / "font01.ttf"));
        const Observed seen = nameFont(tmp / "font01.ttf");
        EXPECT_EQ(seen.out, f.nameLine);
        EXPECT_EQ(seen.err, "");
        EXPECT_EQ(namesIn(tmp.path), std::set<std::string>{f.renamedTo});
        EXPECT_EQ(seen.previews, std::vector<std::string>{tmp / f.renamedTo});
    }
}

}  // namespace

namespace {

TEST(FamilyNames, OnlyTheLastMatchOfEachLanguageIsDecoded) {
    const Bytes table = testsupport::nameTableOfSharedStrings(u"最后");
    // A format 0 name table has a header of 6 bytes and 12 bytes for each record: 6 + 65,535 × 12
    // = 786,426. That leaves no room for separate strings, so they lie over the record bytes and
    // overlap. With up to 65,535 bytes in a string, decoding them all could mean some 4 GB of work
    // from a table of under 1 MB.
    ASSERT_EQ(table.size(), 786'426u);
    auto records = font::readNameRecords(table);
    ASSERT_TRUE(records) << records.error().text;
    ASSERT_EQ(records->size(), 0xFFFFu);
    EXPECT_EQ((*records)[1].string.size(), 0xFFFFu);

    const batch::FamilyRecords found = batch::familyRecords(*records);
    // The pointers lead into the vector given to the function, so it must outlive them and stay
    // unchanged while they are in use. Counted from 0, the last record, 65,534, is the Chinese one
    // and the record before it the English one.
    EXPECT_EQ(found.chinese, &(*records)[0xFFFE]);
    EXPECT_EQ(found.english, &(*records)[0xFFFD]);

    TempDir tmp;
    testsupport::writeFile(tmp / "big.ttf",
                           testsupport::textOf(testsupport::sfnt(
                               {{"head", testsupport::minimalHead()}, {"name", table}})));
    const Observed seen = nameFont(tmp / "big.ttf");
    EXPECT_EQ(seen.err, "");
    EXPECT_EQ(seen.out, nameLine("最后", "最后"));
    EXPECT_EQ(namesIn(tmp.path), std::set<std::string>{"最后.ttf"});
}

TEST(FamilyRecords, AreTheLastWindowsFamilyRecordsOfEachLanguageEvenEmptyOnes) {
    // Counted from 0, the records are 甲, A, style, mac, the empty Chinese name, B and jp. Record 4
    // is taken although it is empty, and so hides 甲. Record 2 has another name ID, record 3
    // another platform and record 6 another language, so none of these counts.
    const Bytes table = testsupport::nameTable({
        chinese("甲"), english("A"), {3, 1, 2052, 2, testsupport::utf16be("style")},
        {1, 0, 2052, 1, testsupport::bytesOf("mac")}, chinese(""), english("B"),
        {3, 1, 1041, 1, testsupport::utf16be("jp")},
    });
    auto records = font::readNameRecords(table);
    ASSERT_TRUE(records);
    const batch::FamilyRecords found = batch::familyRecords(*records);
    EXPECT_EQ(found.chinese, &(*records)[4]);
    EXPECT_EQ(found.english, &(*records)[5]);
    // Copies records 2 and 3, the style and the Mac one. Without a match both pointers are null,
    // which is not the same as a match with an empty string, such as record 4 above.
    const std::vector<font::NameRecord> none(records->begin() + 2, records->begin() + 4);
    const batch::FamilyRecords nothing = batch::familyRecords(none);
    EXPECT_EQ(nothing.chinese, nullptr);
    EXPECT_EQ(nothing.english, nullptr);
}

}  // namespace
