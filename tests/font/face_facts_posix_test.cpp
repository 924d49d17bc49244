// readFaceFacts over real fonts, against fontTools as the oracle (tests/font/face_facts_oracle.py,
// run with Debian's python3 and python3-fonttools, which scripts/install-deps installs: a
// missing one fails the test). Every fact of every face is compared, the mapped characters as
// the whole list of ranges.
#include "font/face_facts.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/run_program.h"
#include "tests/support/temp_dir.h"

namespace {

const std::string kOracle = std::string(TYPORIN_SOURCE_DIR) + "/tests/font/face_facts_oracle.py";
// A full path, so that another python3 earlier on the PATH, which may lack fontTools, is not
// picked up.
const std::string kPython = "/usr/bin/python3";

// The oracle prints one fact a line, key and value parted by a tab, so a line break or tab inside
// a name must not appear raw. The backslash is doubled too; otherwise a real line break and the
// two characters \n in a name would compare equal. Nothing is unescaped later: both sides are
// compared in this form.
std::string escaped(const std::string& text) {
    std::string out;
    for (const char c : text) {
        switch (c) {
            case '\\': out += "\\\\"; break;
            case '\n': out += "\\n"; break;
            case '\r': out += "\\r"; break;
            case '\t': out += "\\t"; break;
            default: out += c;
        }
    }
    return out;
}

// Numbers are compared as text, so both sides need the same count of decimals: 62.5 becomes
// "62.500000". Six are enough to tell neighbouring 16.16 Fixed values apart, as these differ by
// 1/65536, about 0.000015.
std::string fixed(double value) {
    char text[64];
    std::snprintf(text, sizeof text, "%.6f", value);
    return text;
}

std::string hex(char32_t value) {
    char text[16];
    std::snprintf(text, sizeof text, "%X", static_cast<unsigned>(value));
    return text;
}

using Facts = std::map<std::string, std::string>;  // "<face> <key>" -> escaped value

// Flattens the faces into one map. The face index leads each key, so the faces of a collection do
// not overwrite one another. An empty text still gets its entry, which keeps the number of facts
// per face constant at 19 and lets the caller compare the sizes of the two maps.
Facts factsOf(const std::vector<font::FaceFacts>& faces) {
    Facts facts;
    for (const font::FaceFacts& face : faces) {
        const std::string at = std::to_string(face.faceIndex) + " ";
        const std::pair<const char*, const std::string*> texts[] = {
            {"family_zh_cn", &face.familyZhCn}, {"family_zh_tw", &face.familyZhTw},
            {"family_ja", &face.familyJa},       {"family_ko", &face.familyKo},
            {"family_en", &face.familyEn},       {"full_name", &face.fullName},
            {"postscript_name", &face.postscriptName}, {"style", &face.style},
            {"version", &face.version},          {"manufacturer", &face.manufacturer},
            {"designer", &face.designer},        {"copyright", &face.copyright},
            {"licence", &face.licence},          {"licence_url", &face.licenceUrl},
            {"vendor", &face.vendor}};
        for (const auto& [key, value] : texts) facts[at + key] = escaped(*value);
        // A face without the value gives "none", which stays distinct from a stored 0.
        facts[at + "fs_type"] = face.fsType ? std::to_string(*face.fsType) : "none";
        facts[at + "glyphs"] = std::to_string(face.glyphs);
        // Axes keep the order of the face, each as tag, minimum, default and maximum, joined by
        // semicolons; a face without axes gives an empty text.
        std::string axes;
        for (const font::VariationAxis& axis : face.axes) {
            if (!axes.empty()) axes += ";";
            axes += axis.tag + " " + fixed(axis.minimum) + " " + fixed(axis.defaultValue) + " " +
                    fixed(axis.maximum);
        }
        facts[at + "axes"] = axes;
        // Both ends are always written, so a lone character A is "41-41". As the text is compared
        // whole, the same characters cut differently, say "20-7E" against "20-40,41-7E", count as
        // a difference.
        std::string mapped;
        for (const auto& [first, last] : face.mapped) {
            if (!mapped.empty()) mapped += ",";
            mapped += hex(first) + "-" + hex(last);
        }
        facts[at + "mapped"] = mapped;
    }
    return facts;
}

testsupport::ProgramRun runOracle(const std::vector<std::string>& arguments) {
    std::vector<std::string> argv = {kPython, kOracle};
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    return testsupport::runProgram(argv, "", testsupport::programEnvironment("/usr/bin:/bin"),
                                   "/", 300);
}

Facts oracleFacts(const std::string& path) {
    const testsupport::ProgramRun run = runOracle({path});
    // EXPECT, since gtest's ASSERT macros return without a value and so do not compile in a
    // function that returns one. After a failure the output is still parsed as far as it goes.
    EXPECT_EQ(run.exitStatus, 0) << "fontTools could not read " << path << ":\n" << run.err;
    Facts facts;
    std::istringstream lines(run.out);
    for (std::string line; std::getline(lines, line);) {
        // Only the first tab splits the line; a line without one is no fact and is passed over.
        const auto tab = line.find('\t');
        if (tab != std::string::npos) facts[line.substr(0, tab)] = line.substr(tab + 1);
    }
    return facts;
}

struct RealFont {
    std::string path;  // absolute, or below the temporary folder of made fonts
    std::size_t faces;
    std::string format;
};

TEST(FaceFactsOfRealFonts, EqualWhatFontToolsReads) {
    // The web fonts and a variable font are made by fontTools from DejaVu Sans.
    testsupport::TempDir made;
    const testsupport::ProgramRun making = runOracle({"--make", made.path});
    ASSERT_EQ(making.exitStatus, 0) << "fontTools could not make the test fonts:\n" << making.err;

    const std::vector<RealFont> fonts = {
        {"/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf", 1, "TTF"},
        {"/usr/share/fonts/truetype/lxgw-wenkai/LXGWWenKai-Regular.ttf", 1, "TTF"},
        {"/usr/share/fonts/truetype/wqy/wqy-zenhei.ttc", 3, "TTC"},
        {"/usr/share/fonts/opentype/cantarell/Cantarell-Regular.otf", 1, "OTF"},
        {made / "dejavu.woff", 1, "WOFF"},
        {made / "dejavu.woff2", 1, "WOFF2"},
        {made / "axes.ttf", 1, "TTF"},
    };
    for (const RealFont& real : fonts) {
        SCOPED_TRACE(real.path);
        ASSERT_TRUE(testsupport::isRegularFile(real.path)) << "scripts/install-deps installs it";
        const std::string bytes = testsupport::readFile(real.path);
        auto faces = font::readFaceFacts(std::span(
            reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()));
        ASSERT_TRUE(faces) << faces.error();
        ASSERT_EQ(faces->size(), real.faces);
        for (std::size_t i = 0; i < faces->size(); ++i) {
            EXPECT_EQ((*faces)[i].faceIndex, i);
            EXPECT_EQ((*faces)[i].format, real.format);
        }
        const Facts ours = factsOf(*faces);
        const Facts theirs = oracleFacts(real.path);
        // Equal sizes, together with the loop below finding each of the oracle's keys in ours,
        // prove that both maps hold the same keys, so no second loop over ours is needed.
        ASSERT_EQ(theirs.size(), ours.size()) << "fontTools printed other facts";
        for (const auto& [key, value] : theirs) {
            auto found = ours.find(key);
            ASSERT_NE(found, ours.end()) << key;
            EXPECT_EQ(found->second, value) << key;
        }
    }
}

// What the catalogue reads of a large font: its directories and the facts' tables, found from
// its first 64 KiB; the other bytes here garbage.
TEST(FaceFactsOfRealFonts, TheFactRangesAloneGiveTheSameFacts) {
    for (const std::string path : {"/usr/share/fonts/truetype/lxgw-wenkai/LXGWWenKai-Regular.ttf",
                                   "/usr/share/fonts/truetype/wqy/wqy-zenhei.ttc",
                                   "/usr/share/fonts/opentype/cantarell/Cantarell-Regular.otf"}) {
        SCOPED_TRACE(path);
        const std::string text = testsupport::readFile(path);
        const std::vector<std::uint8_t> file(text.begin(), text.end());
        // The reader sees at most the first 64 KiB but is told the full size. The min matters for
        // smaller files, as asking a span for more than it holds is undefined.
        const auto ranges = font::factRanges(
            std::span(file).first(std::min<std::size_t>(file.size(), 64 * 1024)), file.size());
        ASSERT_TRUE(ranges.has_value());
        // Same length as the file, so that the offsets stored in the font still hold. A fact read
        // from outside the ranges would come from this filler.
        std::vector<std::uint8_t> sparse(file.size(), 0xA5);
        std::uint64_t covered = 0;
        for (const font::FileRange& range : *ranges) {
            // Must stop the test, not just record a failure: the copy below would run past both
            // buffers.
            ASSERT_LE(range.offset + range.length, file.size());
            std::copy_n(file.begin() + static_cast<std::ptrdiff_t>(range.offset), range.length,
                        sparse.begin() + static_cast<std::ptrdiff_t>(range.offset));
            covered += range.length;
        }
        // Ranges that cover the whole file would make the comparison below pass trivially.
        // Overlapping ranges are counted twice, so the sum is never less than the bytes really
        // copied.
        EXPECT_LT(covered, file.size() / 2);
        const auto whole = font::readFaceFacts(file);
        const auto fromRanges = font::readFaceFacts(sparse);
        ASSERT_TRUE(whole && fromRanges);
        EXPECT_TRUE(*fromRanges == *whole);
    }
}

// The made variable font's axes, stated here too, so that a fault shared with the oracle's
// reading of Fixed numbers still shows.
TEST(FaceFactsOfRealFonts, ReadTheAxesOfAVariableFont) {
    testsupport::TempDir made;
    ASSERT_EQ(runOracle({"--make", made.path}).exitStatus, 0);
    const std::string bytes = testsupport::readFile(made / "axes.ttf");
    auto faces = font::readFaceFacts(
        std::span(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()));
    ASSERT_TRUE(faces) << faces.error();
    ASSERT_EQ(faces->size(), 1u);
    const auto& axes = (*faces)[0].axes;
    // Stops here on a wrong count, before the indexing below.
    ASSERT_EQ(axes.size(), 3u);
    EXPECT_EQ(axes[1].tag, "wdth");
    // Compared without a tolerance: 62.5, 112.5 and -12.25 are exact both in 16.16 Fixed and in a
    // double.
    EXPECT_EQ(axes[1].minimum, 62.5);
    EXPECT_EQ(axes[1].maximum, 112.5);
    EXPECT_EQ(axes[2].tag, "slnt");
    // The negative value shows that the sign is kept: the same 32 bits read as unsigned would give
    // 65523.75.
    EXPECT_EQ(axes[2].minimum, -12.25);
    EXPECT_EQ(axes[2].defaultValue, 0.0);
}

}  // namespace
