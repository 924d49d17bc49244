// The built program over hostile fonts, overlays and folders: each fault is reported, the next
// font follows, no font file is lost or changed, and the program's memory stays within the
// bounds the README states (peak resident set of the child, measured by the kernel).
#include <brotli/encode.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zlib.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

#include "tests/support/font_builder.h"
#include "tests/support/png_files.h"
#include "tests/support/run_program.h"
#include "tests/support/temp_dir.h"

namespace {

namespace fs = std::filesystem;
using testsupport::Bytes;
using testsupport::TempDir;

constexpr std::size_t kMiB = std::size_t{1} << 20;
// The largest table, and all the data of a WOFF 2.0 font, that the reader takes.
constexpr std::size_t kTableCap = 256 * kMiB;

#if defined(__SANITIZE_ADDRESS__)
// AddressSanitizer keeps freed blocks in quarantine (256 MiB) and adds redzones and shadow
// memory (about 430 MB for this program at rest), so the same program holds more.
constexpr bool kSanitized = true;
#else
constexpr bool kSanitized = false;
#endif

// The bound on the program's resident set when a batch holds inputs of `fileBytes` and the
// reader's data of `heldBytes` at once.
long boundKilobytes(std::size_t fileBytes, std::size_t heldBytes) {
    const std::size_t program = 64 * kMiB;  // code, libraries, the canvas, the badge
    std::size_t bound = program + fileBytes + heldBytes;
    if (kSanitized) bound = 2 * bound + 512 * kMiB;
    return static_cast<long>(bound / 1024);
}

std::vector<std::string> environment(const TempDir& work) {
    return testsupport::programEnvironment(work / "bin");
}

// A working folder with a browser stand-in, the repository's badge and an empty "fonts".
void prepare(const TempDir& work) {
    fs::create_directories(work / "bin");
    fs::create_directories(work / "fonts");
    testsupport::writeFile(work / "bin/xdg-open", "#!/bin/sh\nexit 0\n");
    fs::permissions(work / "bin/xdg-open", fs::perms::owner_all);
    fs::copy_file(std::string(TYPORIN_SOURCE_DIR) + "/badge.png", work / "badge.png");
}

testsupport::ProgramRun runOn(const TempDir& work, const std::vector<std::string>& folders) {
    std::string input = "n\n";
    for (const auto& folder : folders) input += folder + "\n";
    return testsupport::runProgram({TYPORIN_BINARY}, input, environment(work), work.path, 300);
}

// A drawable font whose family (US English) is `name`: a box for every letter and digit.
Bytes goodFont(const std::string& name) {
    testsupport::FontRecipe recipe;
    recipe.glyphs = {Bytes{}, testsupport::simpleGlyph({testsupport::box(50, 0, 450, 700)})};
    for (char32_t c = U'0'; c <= U'z'; ++c) recipe.characters.push_back({c, 1});
    recipe.extraTables = {{"name", testsupport::nameTable({{3, 1, 1033, 1, testsupport::utf16be(name)}})}};
    return testsupport::trueTypeFont(recipe);
}

void put(const std::string& path, const Bytes& bytes) {
    testsupport::writeFile(path, testsupport::textOf(bytes));
}

bool isPng(const std::string& path) {
    return fs::is_regular_file(path) && testsupport::readFile(path).rfind("\x89PNG\r\n\x1a\n", 0) == 0;
}

// `size` zero bytes, zlib-compressed (about 1,000 to 1), made in 1 MiB steps.
Bytes deflatedZeros(std::size_t size) {
    z_stream stream{};
    if (deflateInit(&stream, 9) != Z_OK) throw std::runtime_error("deflateInit");
    const Bytes zeros(kMiB);
    Bytes out;
    Bytes chunk(kMiB);
    std::size_t left = size;
    int status = Z_OK;
    do {
        const std::size_t now = std::min(left, zeros.size());
        stream.next_in = const_cast<Bytef*>(zeros.data());
        stream.avail_in = static_cast<uInt>(now);
        left -= now;
        const int flush = left == 0 ? Z_FINISH : Z_NO_FLUSH;
        do {
            stream.next_out = chunk.data();
            stream.avail_out = static_cast<uInt>(chunk.size());
            status = deflate(&stream, flush);
            out.insert(out.end(), chunk.data(), chunk.data() + (chunk.size() - stream.avail_out));
        } while (stream.avail_out == 0);
    } while (left > 0);
    deflateEnd(&stream);
    if (status != Z_STREAM_END) throw std::runtime_error("deflate");
    return out;
}

// `prefix` and then `zeros` zero bytes as one Brotli stream, made in 1 MiB steps.
Bytes brotliOfZeros(const Bytes& prefix, std::size_t zeros) {
    BrotliEncoderState* encoder = BrotliEncoderCreateInstance(nullptr, nullptr, nullptr);
    BrotliEncoderSetParameter(encoder, BROTLI_PARAM_QUALITY, 1);
    Bytes out;
    auto feed = [&](const std::uint8_t* data, std::size_t size, BrotliEncoderOperation op) {
        std::size_t availableIn = size;
        const std::uint8_t* nextIn = data;
        do {
            std::uint8_t buffer[65536];
            std::size_t availableOut = sizeof buffer;
            std::uint8_t* nextOut = buffer;
            if (!BrotliEncoderCompressStream(encoder, op, &availableIn, &nextIn, &availableOut,
                                             &nextOut, nullptr))
                throw std::runtime_error("brotli");
            out.insert(out.end(), buffer, nextOut);
        } while (availableIn > 0 || BrotliEncoderHasMoreOutput(encoder) ||
                 (op == BROTLI_OPERATION_FINISH && !BrotliEncoderIsFinished(encoder)));
    };
    feed(prefix.data(), prefix.size(), BROTLI_OPERATION_PROCESS);
    const Bytes block(kMiB);
    for (std::size_t left = zeros; left > 0;) {
        const std::size_t now = std::min(left, block.size());
        feed(block.data(), now, BROTLI_OPERATION_PROCESS);
        left -= now;
    }
    feed(nullptr, 0, BROTLI_OPERATION_FINISH);
    BrotliEncoderDestroyInstance(encoder);
    return out;
}

// A WOFF 1.0 font whose `name` table inflates to 256 MiB of zeros: the most one table may
// hold, from a file of about 260 KB.
Bytes woffNameBomb() {
    Bytes font = testsupport::woff({{"head", testsupport::minimalHead()}, {"name", Bytes(64)}}, false);
    // Replace the stored name table (the last 64 bytes) by the compressed zeros, and set its
    // entry: offset, compressed length, original length (directory entry 2, at 44 + 20).
    const std::size_t nameAt = font.size() - 64;
    font.resize(nameAt);
    const Bytes zeros = deflatedZeros(kTableCap);
    font.insert(font.end(), zeros.begin(), zeros.end());
    auto put32 = [&](std::size_t at, std::size_t value) {
        for (int i = 0; i < 4; ++i)
            font.at(at + static_cast<std::size_t>(i)) =
                static_cast<std::uint8_t>(value >> (24 - 8 * i));
    };
    put32(44 + 20 + 4, nameAt);
    put32(44 + 20 + 8, zeros.size());
    put32(44 + 20 + 12, kTableCap);
    put32(8, font.size());  // the header's file length
    return font;
}

// A WOFF 2.0 font whose font data decompresses to 256 MiB: `head` and a `name` table of zeros.
Bytes woff2Bomb() {
    const Bytes head = testsupport::minimalHead();
    testsupport::Woff2Parts parts =
        testsupport::woff2Parts({{"head", head}, {"name", Bytes(4)}});
    const std::size_t nameLength = kTableCap - head.size();
    parts.directory = {1};  // head, a known tag
    const Bytes headLength = testsupport::uintBase128(static_cast<std::uint32_t>(head.size()));
    parts.directory.insert(parts.directory.end(), headLength.begin(), headLength.end());
    parts.directory.push_back(5);  // name
    const Bytes length = testsupport::uintBase128(static_cast<std::uint32_t>(nameLength));
    parts.directory.insert(parts.directory.end(), length.begin(), length.end());
    parts.compressed = brotliOfZeros(head, nameLength);
    parts.trailing.assign((4 - (48 + parts.directory.size() + parts.compressed.size()) % 4) % 4, 0);
    return testsupport::assembleWoff2(parts);
}

// A font with family "Bad" whose table `tag` is changed by `spoil`.
Bytes spoiledFont(const std::string& tag, const std::function<void(Bytes&)>& spoil) {
    testsupport::FontRecipe recipe;
    recipe.glyphs = {Bytes{}, testsupport::simpleGlyph({testsupport::box(50, 0, 450, 700)})};
    recipe.characters = {{U'B', 1}, {U'a', 1}, {U'd', 1}};
    recipe.extraTables = {{"name", testsupport::nameTable({{3, 1, 1033, 1, testsupport::utf16be("Bad")}})}};
    auto tables = testsupport::trueTypeTables(recipe);
    for (auto& t : tables)
        if (t.tag == tag) spoil(t.bytes);
    return testsupport::sfnt(tables);
}

// A PNG file whose header claims `width` × `height` pixels, with one small IDAT.
Bytes pngClaiming(std::uint32_t width, std::uint32_t height) {
    Bytes header;
    for (std::uint32_t v : {width, height})
        for (int i = 0; i < 4; ++i) header.push_back(static_cast<std::uint8_t>(v >> (24 - 8 * i)));
    header.insert(header.end(), {8, 6, 0, 0, 0});
    Bytes file = testsupport::kPngSignature;
    for (const auto& chunk : {testsupport::makeChunk("IHDR", header),
                              testsupport::makeChunk("IDAT", {0x78, 0x9C, 0x03, 0, 0, 0, 0, 1}),
                              testsupport::makeChunk("IEND", {})})
        file.insert(file.end(), chunk.begin(), chunk.end());
    return file;
}

struct BoundCase {
    const char* what;
    std::string file;             // the bad font's file name, which naming leaves as it is
    std::function<Bytes()> make;  // the bad font; empty for a bad badge
    std::function<Bytes()> badge;
    std::string out;         // a line the program prints on standard output
    std::string err;         // a text on standard error ("" for none)
    std::size_t heldBytes;   // what the reader may hold for it beyond the file
};

void PrintTo(const BoundCase& c, std::ostream* out) {
    *out << c.what;
}

class MemoryBound : public testing::TestWithParam<BoundCase> {};

TEST_P(MemoryBound, TheFaultIsReportedTheNextFontFollowsAndMemoryStaysBounded) {
    const BoundCase& c = GetParam();
    TempDir work;
    prepare(work);
    Bytes bad;
    if (c.make) {
        bad = c.make();
        put(work / ("fonts/" + c.file), bad);
    }
    if (c.badge) put(work / "badge.png", c.badge());
    put(work / "fonts/b.ttf", goodFont("Good"));

    const auto run = runOn(work, {work / "fonts"});
    EXPECT_EQ(run.exitStatus, 0);
    EXPECT_NE(run.out.find(c.out), std::string::npos) << run.out;
    if (c.err.empty())
        EXPECT_EQ(run.err, "");
    else
        EXPECT_NE(run.err.find(c.err), std::string::npos) << run.err;
    // The bad font stays where and as it was; the good one is renamed and previewed.
    if (c.make) {
        EXPECT_EQ(testsupport::readFile(work / ("fonts/" + c.file)), testsupport::textOf(bad));
    }
    EXPECT_TRUE(isPng(work / "fonts/Good.ttf.jpg"));
    EXPECT_FALSE(fs::exists(work / "fonts/b.ttf"));
    const std::size_t files = bad.size() + fs::file_size(work / "badge.png");
    EXPECT_LE(run.peakKilobytes, boundKilobytes(files, c.heldBytes)) << "kB at peak";
    std::cout << c.what << ": peak resident set " << run.peakKilobytes << " kB\n";
}

INSTANTIATE_TEST_SUITE_P(
    HostileInputs, MemoryBound,
    testing::Values(
        // Inflating grows the table by doubling: the last step holds the old and the new
        // buffer, and the allocator keeps some of the smaller ones.
        BoundCase{"woff_name_table_of_256_MiB", "a.ttf", woffNameBomb, {}, "中文名称:  英文名称： \n", "",
                  2 * kTableCap},
        // The data, grown by doubling, and the name table copied out of it.
        BoundCase{"woff2_data_of_256_MiB", "a.ttf", woff2Bomb, {}, "中文名称:  英文名称： \n", "",
                  2 * kTableCap},
        BoundCase{"name_table_of_65535_records", "Last.ttf",
                  [] {
                      return testsupport::sfnt(
                          {{"head", testsupport::minimalHead()}, {"name", testsupport::nameTableOfSharedStrings(u"Last")}});
                  },
                  {}, "中文名称: Last 英文名称： Last\n", "truetype: invalid TrueType format", 16 * kMiB},
        BoundCase{"hmtx_claiming_65535_metrics", "Bad.ttf",
                  [] {
                      return spoiledFont("hhea", [](Bytes& hhea) { hhea[34] = 0xFF, hhea[35] = 0xFF; });
                  },
                  {}, "中文名称:  英文名称： Bad\n", "truetype: invalid TrueType format: bad hmtx length",
                  16 * kMiB},
        BoundCase{"loca_pointing_past_the_file", "Bad.ttf",
                  [] {
                      return spoiledFont("loca", [](Bytes& loca) {
                          loca[4] = 0xFF, loca[5] = 0xF0;  // glyph 1 ends at 131,040
                      });
                  },
                  {}, "中文名称:  英文名称： Bad\n",
                  "truetype: invalid TrueType format: glyph 1 lies outside the glyf table", 16 * kMiB},
        BoundCase{"badge_claiming_100000_by_100000_pixels", "", {},
                  [] { return pngClaiming(100'000, 100'000); }, "中文名称:  英文名称： Good\n", "",
                  16 * kMiB},
        // Found by fuzzing the overlay: a chunk of 49 bytes claiming 2 GB cost 2 GB.
        BoundCase{"badge_with_a_chunk_claiming_2_GB", "", {},
                  [] {
                      Bytes png = pngClaiming(8, 6);
                      png.resize(33);  // signature and IHDR
                      const Bytes text = {0x7a, 0, 0, 0, 't', 'E', 'X', 't', 'I', 'E', 'N', 'D'};
                      png.insert(png.end(), text.begin(), text.end());
                      return png;
                  },
                  "中文名称:  英文名称： Good\n", "", 16 * kMiB}),
    [](const testing::TestParamInfo<BoundCase>& p) { return std::string(p.param.what); });

// A font declaring `name` in `encoding` (1: UTF-16, else the raw bytes) for US English.
Bytes fontNamed(const std::string& name, std::uint16_t encoding = 1) {
    testsupport::FontRecipe recipe;
    recipe.glyphs = {Bytes{}, testsupport::simpleGlyph({testsupport::box(50, 0, 450, 700)})};
    recipe.characters = {{U'x', 1}};
    const Bytes text = encoding == 1 ? testsupport::utf16be(name) : testsupport::bytesOf(name);
    recipe.extraTables = {{"name", testsupport::nameTable({{3, encoding, 1033, 1, text}})}};
    return testsupport::trueTypeFont(recipe);
}

std::map<std::string, std::string> contentsOf(const std::string& folder) {
    std::map<std::string, std::string> files;
    for (const auto& entry : fs::directory_iterator(folder))
        if (fs::is_regular_file(entry.symlink_status()))
            files[entry.path().filename()] = testsupport::readFile(entry.path());
    return files;
}

// Odd file names, odd family names, links that loop, FIFOs and a directory in the way: one
// batch over all of them. Each fault has its line, every font is still there with its bytes,
// and every font that can be named and previewed is.
TEST(HostileFiles, OneBatchMeetsEveryOddEntryAndLosesNoFont) {
    TempDir work;
    prepare(work);
    const std::string f = work / "fonts";
    const std::string longName(251, 'L');   // "<name>.ttf" is 255 bytes, the most allowed
    const std::string tooLong(252, 'T');    // "<name>.ttf" is 256 bytes
    std::map<std::string, Bytes> fonts = {
        {"with blank.ttf", fontNamed("Blank")},
        {"new\nline.ttf", fontNamed("Newline")},
        {"\xFF\xFE.ttf", fontNamed("Bytes")},
        {std::string(251, 'f') + ".ttf", fontNamed("Long file")},
        {"a1.ttf", fontNamed("Two\nlines")},
        {"a2.ttf", fontNamed("\xC3\x28 raw", 0)},
        {"a3.ttf", fontNamed(longName)},
        {"a4.ttf", fontNamed(tooLong)},
        {"a5.ttf", fontNamed("Dir")},
        {"a6.ttf", fontNamed("Fifo")},
    };
    for (const auto& [name, bytes] : fonts) put(f + "/" + name, bytes);
    fs::create_symlink("loop.ttf", f + "/loop.ttf");
    fs::create_symlink("..", f + "/up");
    ASSERT_EQ(mkfifo((f + "/pipe.ttf").c_str(), 0644), 0);
    fs::create_directory(f + "/Dir.ttf.jpg");
    ASSERT_EQ(mkfifo((f + "/Fifo.ttf.jpg").c_str(), 0644), 0);

    const auto run = runOn(work, {f});
    EXPECT_EQ(run.exitStatus, 0) << "the batch must end, FIFOs or not";

    const std::string tooLongTarget = f + "/" + tooLong + ".ttf";
    for (const std::string& text : {
             "Failed to open font: open " + f + "/loop.ttf: too many levels of symbolic links\n",
             "Failed to parse font: read " + f + "/pipe.ttf: illegal seek\n",
             "Failed to rename font: rename " + f + "/a4.ttf " + tooLongTarget +
                 ": file name too long\n",
             "open " + tooLongTarget + ": file name too long\n",
         }) {
        EXPECT_NE(run.err.find(text), std::string::npos) << text << "\nin:\n" << run.err;
    }
    for (const std::string& line : {
             "open " + f + "/" + longName + ".ttf.jpg: file name too long\n",
             "open " + tooLongTarget + ".jpg: file name too long\n",
             "open " + f + "/Dir.ttf.jpg: is a directory\n",
             std::string("中文名称:  英文名称： Two\nlines\n"),
         }) {
        EXPECT_NE(run.out.find(line), std::string::npos) << line << "\nin:\n" << run.out;
    }

    // Every font is still there with its bytes, under its new name where it got one.
    const std::map<std::string, std::string> renamed = {
        {"with blank.ttf", "Blank.ttf"}, {"new\nline.ttf", "Newline.ttf"},
        {"\xFF\xFE.ttf", "Bytes.ttf"},   {std::string(251, 'f') + ".ttf", "Long file.ttf"},
        {"a1.ttf", "Two\nlines.ttf"},    {"a2.ttf", "\xC3\x28 raw.ttf"},
        {"a3.ttf", longName + ".ttf"},   {"a4.ttf", "a4.ttf"},
        {"a5.ttf", "Dir.ttf"},           {"a6.ttf", "Fifo.ttf"},
    };
    const auto after = contentsOf(f);
    for (const auto& [from, to] : renamed) {
        ASSERT_TRUE(after.contains(to)) << to;
        EXPECT_EQ(after.at(to), testsupport::textOf(fonts.at(from))) << to;
    }
    for (const char* previewed : {"Blank", "Newline", "Bytes", "Long file", "Two\nlines",
                                  "\xC3\x28 raw"}) {
        EXPECT_TRUE(isPng(f + "/" + previewed + ".ttf.jpg")) << previewed;
    }
    EXPECT_TRUE(fs::is_directory(f + "/Dir.ttf.jpg"));
    EXPECT_TRUE(fs::is_fifo(f + "/Fifo.ttf.jpg"));
    EXPECT_TRUE(fs::is_fifo(f + "/pipe.ttf"));
    EXPECT_TRUE(fs::is_symlink(f + "/loop.ttf"));
    EXPECT_TRUE(fs::is_symlink(f + "/up"));
}

// 100,000 entries in one folder: the walk lists them all, takes the two fonts and leaves the
// rest alone.
TEST(HostileFiles, AFolderOfAHundredThousandEntries) {
    TempDir work;
    prepare(work);
    const std::string f = work / "fonts";
    // Hard links, entries of their own without an inode each; a file takes 65,000 at most.
    for (int i = 0; i < 99'998; ++i) {
        const std::string name = f + "/n" + std::to_string(i) + ".txt";
        const std::string first = f + "/n" + std::to_string(i / 50'000 * 50'000) + ".txt";
        if (name == first)
            testsupport::writeFile(name, "");
        else
            ASSERT_EQ(::link(first.c_str(), name.c_str()), 0) << name;
    }
    put(f + "/m.ttf", goodFont("Good"));
    testsupport::writeFile(f + "/o.ttf", "no font");

    const auto run = runOn(work, {f});
    EXPECT_EQ(run.exitStatus, 0);
    EXPECT_EQ(run.err, "Failed to parse font: unsupported font format\n");
    EXPECT_NE(run.out.find("中文名称:  英文名称： Good\n"), std::string::npos);
    EXPECT_TRUE(isPng(f + "/Good.ttf.jpg"));
    EXPECT_TRUE(fs::exists(f + "/o.ttf"));
    std::size_t entries = 0;
    for ([[maybe_unused]] const auto& entry : fs::directory_iterator(f)) ++entries;
    EXPECT_EQ(entries, 100'001u);  // the preview is the one new entry
}

// A font named `name` whose every letter is glyph 1, as `glyphs` lay it out.
Bytes fontWithGlyphs(const std::string& name, std::vector<Bytes> glyphs,
                     const Bytes& fpgm = {}) {
    testsupport::FontRecipe recipe;
    recipe.glyphs = std::move(glyphs);
    recipe.longLoca = true;
    recipe.fpgm = fpgm;
    for (char32_t c = U'A'; c <= U'z'; ++c) recipe.characters.push_back({c, 1});
    recipe.extraTables = {
        {"name", testsupport::nameTable({{3, 1, 1033, 1, testsupport::utf16be(name)}})}};
    return testsupport::trueTypeFont(recipe);
}

// Fonts made to take the most time: hinting programs that never end and a glyph of 8,000
// points drawn for every letter. Each preview ends (FreeType's limits), with its text where
// it is refused; the next font follows. (Composites that nest too deep or would hold 2^30
// copies of a glyph are refused by the glyph checks: tests/font/drawing_test.cpp.)
TEST(TimeBound, EndlessProgramsAndHugeOutlinesEndTheirPreviewAndTheBatchGoesOn) {
    using testsupport::box;
    using testsupport::simpleGlyph;
    TempDir work;
    prepare(work);
    const std::string f = work / "fonts";
    // PUSHW -3, JMPR: back to the push, forever.
    put(f + "/Jump.ttf", fontWithGlyphs("Jump", {Bytes{}, simpleGlyph({box(0, 0, 400, 500)},
                                                                       {0xB8, 0xFF, 0xFD, 0x1C})}));
    // Function 0 calls itself: FDEF ... PUSHB 0, CALL, ENDF; the glyph calls it.
    put(f + "/Recurse.ttf",
        fontWithGlyphs("Recurse", {Bytes{}, simpleGlyph({box(0, 0, 400, 500)}, {0xB0, 0x00, 0x2B})},
                       {0xB0, 0x00, 0x2C, 0xB0, 0x00, 0x2B, 0x2D}));
    std::vector<testsupport::Contour> grid;
    for (int i = 0; i < 2000; ++i) {
        const auto x = static_cast<std::int16_t>(i % 64 * 7), y = static_cast<std::int16_t>(i / 64 * 5);
        grid.push_back(box(x, y, static_cast<std::int16_t>(x + 5), static_cast<std::int16_t>(y + 4)));
    }
    put(f + "/Points.ttf", fontWithGlyphs("Points", {Bytes{}, simpleGlyph(grid)}));
    put(f + "/z.ttf", goodFont("Good"));

    const auto run = testsupport::runProgram({TYPORIN_BINARY, "-hinting", "full"},
                                             "n\n" + f + "\n", environment(work), work.path, 300);
    EXPECT_EQ(run.exitStatus, 0);
    for (const char* text : {"truetype: hinting: too many steps\n",
                             "truetype: hinting: ",  // the recursion, by FreeType's own limit
                         }) {
        EXPECT_NE(run.err.find(text), std::string::npos) << text << "\nin:\n" << run.err;
    }
    EXPECT_EQ(testsupport::readFile(f + "/Jump.ttf.jpg"), "");
    EXPECT_EQ(testsupport::readFile(f + "/Recurse.ttf.jpg"), "");
    EXPECT_TRUE(isPng(f + "/Points.ttf.jpg"));
    EXPECT_TRUE(isPng(f + "/Good.ttf.jpg"));
}

}  // namespace
