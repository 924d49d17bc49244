// The batch with its previews drawn on worker threads against the batch that handles one font
// after the other on one thread: over a tree of real and broken fonts, with one worker and with
// several, the streams, the file tree and every file's bytes must come out the same.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <map>
#include <regex>
#include <string>
#include <vector>

#include "batch/naming.h"
#include "batch/options.h"
#include "batch/scan.h"
#include "tests/batch/batch_run_fixture.h"
#include "tests/support/font_builder.h"
#include "tests/support/in_child.h"
#include "tests/support/temp_dir.h"

namespace {

namespace fs = std::filesystem;
using batchrun::BatchRun;
using testsupport::box;
using testsupport::Bytes;
using testsupport::FontRecipe;
using testsupport::TempDir;

constexpr const char* kDejaVu = "/usr/share/fonts/truetype/dejavu/";

// A drawable font whose every character is a square of `side` units, so that each font's
// preview differs from the others; named as given.
Bytes squaresNamed(const std::string& english, std::int16_t side, const std::string& chinese = "") {
    FontRecipe recipe;
    recipe.glyphs = {testsupport::simpleGlyph({box(0, 0, side, side)})};
    std::vector<testsupport::NameEntry> names;
    if (!chinese.empty()) names.push_back({3, 1, 2052, 1, testsupport::utf16be(chinese)});
    if (!english.empty()) names.push_back({3, 1, 1033, 1, testsupport::utf16be(english)});
    recipe.extraTables = {{"name", testsupport::nameTable(names)}};
    return testsupport::trueTypeFont(recipe);
}

// A font named `english` whose every character is a grid of small squares: slow to draw and a
// large picture, so that its preview is still being made when the fonts after it are handled.
Bytes gridNamed(const std::string& english) {
    std::vector<testsupport::Contour> squares;
    for (std::int16_t y = 0; y < 1000; y += 50)
        for (std::int16_t x = 0; x < 1000; x += 50)
            squares.push_back(
                box(x, y, static_cast<std::int16_t>(x + 30), static_cast<std::int16_t>(y + 30)));
    FontRecipe recipe;
    recipe.glyphs = {testsupport::simpleGlyph(squares)};
    recipe.extraTables = {
        {"name", testsupport::nameTable({{3, 1, 1033, 1, testsupport::utf16be(english)}})}};
    return testsupport::trueTypeFont(recipe);
}

void put(const std::string& path, const Bytes& bytes) {
    fs::create_directories(fs::path(path).parent_path());
    testsupport::writeFile(path, testsupport::textOf(bytes));
}

// The same tree for every run: below `root`, fonts whose handling depends on the fonts before
// them, and a failure of every kind, interleaved so that the output of fonts being drawn meets
// the naming lines of the fonts after them.
void makeTree(const std::string& root) {
    // Failures before the first preview, then failures of previews.
    put(root + "/1/a-not-a-font.ttf", testsupport::bytesOf("not a font at all"));
    put(root + "/1/b-empty.ttf", {});
    fs::create_symlink(root + "/nowhere", root + "/1/c-dangling.ttf");
    {
        Bytes table = testsupport::nameTable({{3, 1, 1033, 1, testsupport::utf16be("Cut")}});
        table.resize(table.size() - 1);
        put(root + "/1/d-cut-name.ttf",
            testsupport::sfnt({{"head", testsupport::minimalHead()}, {"name", table}}));
    }
    {
        FontRecipe nameless;
        nameless.extraTables = {{"name", testsupport::nameTable({})}};
        put(root + "/1/e-no-name.ttf", testsupport::trueTypeFont(nameless));
    }
    put(root + "/1/f-slash.ttf", squaresNamed("Dawn/Bold", 300));
    {
        FontRecipe cff;
        cff.extraTables = {
            {"name", testsupport::nameTable({{3, 1, 1033, 1, testsupport::utf16be("Cff")}})}};
        put(root + "/1/g-cff.ttf", testsupport::sfnt(testsupport::trueTypeTables(cff), 0x4F54544F));
    }
    {
        FontRecipe broken;
        broken.glyphs = {Bytes{0xFF, 0xFD, 0, 0, 0, 0, 0, 9, 0, 9}};
        broken.extraTables = {
            {"name", testsupport::nameTable({{3, 1, 1033, 1, testsupport::utf16be("Broken")}})}};
        put(root + "/1/h-bad-glyph.ttf", testsupport::trueTypeFont(broken));
    }
    put(root + "/1/i-good.ttf", squaresNamed("Good", 400));
    // A name too long for a file name: the rename, the preview file and the read all fail.
    put(root + "/1/j-long.ttf", squaresNamed(std::string(300, 'L'), 500));
    put(root + "/1/k-dir.ttf", squaresNamed("Dir", 600));
    fs::create_directory(root + "/1/Dir.ttf.jpg");

    // The regular and the bold of one family: the second preview empties the first's file again.
    fs::create_directories(root + "/2");
    fs::copy_file(std::string(kDejaVu) + "DejaVuSans.ttf", root + "/2/DejaVuSans.ttf");
    fs::copy_file(std::string(kDejaVu) + "DejaVuSans-Bold.ttf", root + "/2/DejaVuSans-Bold.ttf");
    put(root + "/2/z-after.ttf", squaresNamed("After", 700));

    // A target that exists already (A.ttf is drawn from the slow font still at B.ttf), then
    // that font renamed away, then a third font renamed into B.ttf, whose preview file A's
    // preview is still writing.
    put(root + "/3/A.ttf", squaresNamed("B", 100));
    put(root + "/3/B.ttf", gridNamed("C"));
    put(root + "/3/D.ttf", squaresNamed("B", 800));
    put(root + "/3/E.ttf", squaresNamed("", 900, "晨光"));

    // A real CJK font, renamed to its Chinese name.
    fs::create_directories(root + "/4");
    fs::copy_file("/usr/share/fonts/truetype/arphic-gbsn00lp/gbsn00lp.ttf", root + "/4/font.ttf");
}

// One font after the other on this thread, as the program did before it had workers.
void oneAfterTheOther(const std::string& dir) {
    for (const std::string& path : batch::collectFontPaths(dir))
        batch::ttfRename(path);
}

// Runs `batch` over a fresh copy of the tree in a child process whose standard streams go to
// files, with the command line `args` and, when given, a limit to the size of files it writes.
BatchRun runBatch(const std::function<void(const std::string&)>& batch,
                  const std::vector<std::string>& args, rlim_t fileSizeLimit = RLIM_INFINITY,
                  bool badge = true) {
    TempDir work;
    const std::string root = work / "fonts";
    makeTree(root);
    if (badge) fs::copy_file(std::string(TYPORIN_SOURCE_DIR) + "/badge.png", work / "badge.png");
    return batchrun::runInChild(work, batch, args, [fileSizeLimit] {
        if (fileSizeLimit != RLIM_INFINITY) {
            signal(SIGXFSZ, SIG_IGN);
            const rlimit limit{fileSizeLimit, fileSizeLimit};
            if (setrlimit(RLIMIT_FSIZE, &limit) != 0) _exit(6);
        }
    });
}

void expectSame(const BatchRun& run, const BatchRun& reference, const std::string& what) {
    EXPECT_EQ(run.fault, reference.fault) << what;
    EXPECT_EQ(run.out, reference.out) << what;
    EXPECT_EQ(run.err, reference.err) << what;
    EXPECT_EQ(run.files.size(), reference.files.size()) << what;
    for (const auto& [path, bytes] : reference.files) {
        auto found = run.files.find(path);
        if (found == run.files.end()) {
            ADD_FAILURE() << what << ": " << path << " is missing";
            continue;
        }
        EXPECT_TRUE(found->second == bytes) << what << ": " << path << " differs";
    }
}

struct Variant {
    const char* name;
    std::vector<std::string> args;
    rlim_t fileSizeLimit;
    std::vector<std::string> errHolds;  // what the reference's standard error must show
    bool badge = true;                   // badge.png in the working directory
};

void PrintTo(const Variant& variant, std::ostream* out) {
    *out << variant.name;
}

class PreviewPipeline : public testing::TestWithParam<Variant> {};

TEST_P(PreviewPipeline, GivesWhatOneFontAfterTheOtherGivesWhateverTheNumberOfWorkers) {
    const Variant& v = GetParam();
    const BatchRun reference = runBatch(oneAfterTheOther, v.args, v.fileSizeLimit, v.badge);
    for (const std::string& text : v.errHolds)
        EXPECT_NE(reference.err.find(text), std::string::npos) << text;
    if (v.args.empty() && v.badge) {
        // B.ttf was renamed away and D.ttf renamed into its place; its preview is D's.
        EXPECT_EQ(reference.files.count("3/D.ttf"), 0u);
        EXPECT_EQ(reference.files.count("3/C.ttf"), 1u);
        EXPECT_NE(reference.files.at("3/B.ttf.jpg"), "");
        EXPECT_NE(reference.files.at("2/DejaVu Sans.ttf.jpg"), "");
        EXPECT_EQ(reference.files.at("1/Dir.ttf.jpg"), "directory");
    }
    if (!v.badge) {
        EXPECT_NE(reference.out.find("open badge.png: "), std::string::npos);
    }
    for (unsigned workers : {0u, 1u, 3u}) {
        const BatchRun run =
            runBatch([workers](const std::string& dir) { batch::runBatch(dir, workers); }, v.args,
                     v.fileSizeLimit, v.badge);
        expectSame(run, reference, std::to_string(workers) + " workers");
    }
}

INSTANTIATE_TEST_SUITE_P(
    Batches, PreviewPipeline,
    testing::Values(
        Variant{"plain",
                {},
                RLIM_INFINITY,
                {"Failed to parse font: unsupported font format\n", "Failed to parse font: EOF\n",
                 "Failed to open font: open ", "unexpected EOF\n", "bad TTF version\n",
                 "negative number of contours\n", "Failed to rename font: rename ",
                 ": file name too long\n"}},
        // Previews of real fonts are larger than this, those of the built fonts smaller.
        Variant{"file_size_limit", {"-size", "50"}, 40000, {".jpg: file too large\n"}},
        // Each preview says on standard output that the badge is missing, the second of one
        // family's previews too, whose file waits for the first preview to be written.
        Variant{"no_badge", {}, RLIM_INFINITY, {}, false},
        Variant{"option_error",
                {"-bogus"},
                RLIM_INFINITY,
                {"flag provided but not defined: -bogus\n"}}),
    [](const testing::TestParamInfo<Variant>& p) { return std::string(p.param.name); });

}  // namespace
