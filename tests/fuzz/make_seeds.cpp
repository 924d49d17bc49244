// make_fuzz_seeds DIR: writes the seed inputs of the fuzz targets into DIR/<kind>/, made with
// the test fixtures: built fonts (plain, WOFF 1.0, WOFF 2.0), PNG files of every colour type,
// console lines, command lines, clipboard blocks and raw deflate streams. Real fonts are added
// by scripts/fuzz.
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <tuple>
#include <vector>

#include <png.h>
#include <zlib.h>

#include "tests/support/font_builder.h"
#include "tests/support/png_files.h"

namespace {

namespace fs = std::filesystem;
using testsupport::Bytes;

// Folders that exist already are kept, so several writers can fill the same one; a file of the
// same name is replaced. Binary mode keeps newline bytes from being translated on Windows.
void save(const fs::path& folder, const std::string& name, const Bytes& bytes) {
    fs::create_directories(folder);
    std::ofstream out(folder / name, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// The order of the result matters: writeFaceSeeds takes the first recipe for its format 4 `cmap`
// and the second for format 12. The later two start as copies of the plain one, so a change to
// that one reaches all three.
std::vector<testsupport::FontRecipe> recipes() {
    using testsupport::box;
    using testsupport::Component;
    testsupport::FontRecipe plain;
    plain.glyphs = {testsupport::simpleGlyph({box(50, 0, 450, 700)}),
                    testsupport::simpleGlyph({box(100, 0, 500, 700), box(200, 100, 400, 600)}),
                    testsupport::simpleGlyph({{{0, 0}, {250, 700, false}, {500, 0}}}),
                    testsupport::compositeGlyph({Component{1, 10, 20}, Component{2, 600, 0}}, 10,
                                                0, 1100, 720)};
    // The numbers are indices into the four glyphs above, counted from 0. 'A' and 中 share glyph 1,
    // and 'C' reaches glyph 3, the composite made of glyphs 1 and 2.
    plain.characters = {{U'A', 1}, {U'B', 2}, {U'C', 3}, {U'中', 1}};
    plain.kerning = {{1, 2, -50}, {2, 3, 40}};
    // One width for each of the four glyphs, so a new glyph needs a new width here.
    plain.hdmx = {{12, {6, 7, 8, 9}}};
    plain.extraTables = {{"name", testsupport::nameTable({{3, 1, 2052, 1, testsupport::utf16be("测试")},
                                                         {3, 1, 1033, 1, testsupport::utf16be("Test")},
                                                         {1, 0, 0, 1, testsupport::bytesOf("Mac")}})}};

    testsupport::FontRecipe groups = plain;
    // U+1F600, added below, does not fit the 16-bit character codes of format 4; format 12 holds
    // 32-bit ones.
    groups.cmapFormat = 12;
    groups.characters.push_back({U'😀', 3});
    groups.longLoca = true;

    testsupport::FontRecipe hinted = plain;
    // This defines function 0, the one that prep calls, so the two programs have to change
    // together.
    hinted.fpgm = {0xB0, 0x00, 0x2C, 0x00, 0x2D};         // PUSHB 0, FDEF, SVTCA[y], ENDF
    hinted.prep = {0xB0, 0x00, 0x2B, 0xB0, 0x40, 0x1D};   // call it; PUSHB 64, SCVTCI
    hinted.cvt = {0x00, 0x40, 0x00, 0x20};
    hinted.glyphs[1] = testsupport::simpleGlyph({box(50, 0, 450, 700)},
                                                {0x00, 0xB0, 0x00, 0x2E, 0x01, 0xB0, 0x02, 0x2E});
    return {plain, groups, hinted};
}

// Wraps the same tables of each recipe in four containers, so the readers meet equal content in
// different packing. The stems built0, built1 and so on follow the order of the recipes.
void writeFonts(const fs::path& folder) {
    int n = 0;
    for (const auto& recipe : recipes()) {
        const auto tables = testsupport::trueTypeTables(recipe);
        const std::string stem = "built" + std::to_string(n++);
        save(folder, stem + ".ttf", testsupport::sfnt(tables));
        save(folder, stem + ".woff", testsupport::woff(tables));
        save(folder, stem + "-stored.woff", testsupport::woff(tables, false));
        save(folder, stem + ".woff2", testsupport::woff2(tables));
    }
    save(folder, "names-only.ttf",
         testsupport::fontWithFamilyNames(std::string("文鼎ＰＬ简报宋"), std::string("AR PL")));
    save(folder, "english-only.woff2",
         testsupport::woff2(testsupport::familyNameTables(std::nullopt, std::string("DejaVu Sans"))));
}

// Returns the first table with the tag, or no bytes when there is none; a caller that saves the
// result then writes an empty seed instead of stopping.
Bytes tableOf(const std::vector<testsupport::Table>& tables, const std::string& tag) {
    for (const auto& table : tables)
        if (table.tag == tag) return table.bytes;
    return {};
}

// Writes the high byte first, as font tables are big-endian. Bits above the low sixteen are
// dropped: 0x12345 is written as 23 45.
void put16(Bytes& out, std::uint32_t value) {
    out.push_back(static_cast<std::uint8_t>(value >> 8));
    out.push_back(static_cast<std::uint8_t>(value));
}

void put32(Bytes& out, std::uint32_t value) {
    put16(out, value >> 16);
    put16(out, value & 0xFFFF);
}

// A `cmap` of one Unicode record with `subtable`, and a variation-sequence record.
Bytes cmapOf(std::uint16_t platform, std::uint16_t encoding, const Bytes& subtable) {
    // These bytes are placed ahead of the caller's subtable, and their count goes into the offset
    // of its record below.
    const Bytes variations = {0, 14, 0, 0, 0, 21, 0, 0, 0, 1, 0xFE, 0x00, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    Bytes out;
    put16(out, 0), put16(out, 2);
    put16(out, 0), put16(out, 5), put32(out, 20);
    // Offsets count from the start of the table. The header takes 4 bytes and the two records 8
    // each, so the variations start at 20 and the subtable at 20 + 21 = 41.
    put16(out, platform), put16(out, encoding), put32(out, static_cast<std::uint32_t>(20 + variations.size()));
    out.insert(out.end(), variations.begin(), variations.end());
    out.insert(out.end(), subtable.begin(), subtable.end());
    return out;
}

// An `fvar` of two axes (weight 100..400..900, slant -12.5..0..0) and no instances.
Bytes fvarTable() {
    Bytes out;
    // The axis records start at 16, right after this header of eight 16-bit fields.
    put16(out, 1), put16(out, 0), put16(out, 16), put16(out, 2);
    // Two axes of 20 bytes each: a four-letter tag, three 32-bit values and two 16-bit fields. The
    // instance size of 12 is 4 bytes plus 4 for each axis, and is given although there are no
    // instances.
    put16(out, 2), put16(out, 20), put16(out, 0), put16(out, 12);
    // Axis values are 16.16 fixed point, so 100 is 100 << 16. The slant of -12.5 is -25 / 2, hence
    // a shift by 15 instead of 16.
    for (const auto& [tag, low, mid, high] : {std::tuple{"wght", 100 << 16, 400 << 16, 900 << 16},
                                              std::tuple{"slnt", -(25 << 15), 0, 0}}) {
        // Copies the four letters of the tag without the terminating NUL.
        out.insert(out.end(), tag, tag + 4);
        put32(out, static_cast<std::uint32_t>(low)), put32(out, static_cast<std::uint32_t>(mid));
        put32(out, static_cast<std::uint32_t>(high));
        put16(out, 0), put16(out, 256);
    }
    return out;
}

// Seeds of the face facts: collections, CFF and variable fonts beside the fonts above; every
// kind of `cmap` subtable; the small tables alone.
void writeFaceSeeds(const fs::path& fonts, const fs::path& cmaps, const fs::path& tables) {
    const auto all = recipes();
    const auto first = testsupport::trueTypeTables(all[0]);
    const auto second = testsupport::trueTypeTables(all[1]);
    save(fonts, "collection.ttc", testsupport::collection({first, second}));
    // The same face is listed twice here, so a collection with repeated faces is among the seeds.
    save(fonts, "collection2.ttc", testsupport::collection({second, first, second}, 0x00020000));
    auto cff = first;
    // An OpenType font has its outlines in `CFF ` or in `glyf` with `loca`, so the latter two are
    // dropped. Sixteen zero bytes stand for the outlines, as this seed is for the directory and
    // the facts around it.
    testsupport::replaceTable(cff, "CFF ", Bytes(16, 0));
    testsupport::dropTable(cff, "glyf");
    testsupport::dropTable(cff, "loca");
    save(fonts, "cff.otf", testsupport::sfnt(cff, 0x4F54544F));
    auto variable = first;
    testsupport::replaceTable(variable, "fvar", fvarTable());
    save(fonts, "variable.ttf", testsupport::sfnt(variable));
    save(fonts, "variable.woff", testsupport::woff(variable));

    save(cmaps, "format4", tableOf(first, "cmap"));
    save(cmaps, "format12", tableOf(second, "cmap"));
    Bytes format0 = {0, 0, 1, 6, 0, 0};
    // Every third code maps to glyph 0, which means unmapped, and the others to their own number.
    // The mapped characters thus fall into runs of two: 1 to 2, 4 to 5, and so on.
    for (int i = 0; i < 256; ++i) format0.push_back(static_cast<std::uint8_t>(i % 3 ? i : 0));
    save(cmaps, "format0", cmapOf(0, 3, format0));
    save(cmaps, "format6", cmapOf(3, 1, Bytes{0, 6, 0, 16, 0, 0, 0, 0x41, 0, 3, 0, 1, 0, 0, 0, 2}));
    save(cmaps, "format10", cmapOf(0, 4, Bytes{0, 10, 0, 0, 0, 0, 0, 24, 0, 0, 0, 0, 0, 1, 0xF6,
                                                0, 0, 0, 0, 2, 0, 5, 0, 6}));
    save(cmaps, "format13", cmapOf(0, 6, Bytes{0, 13, 0, 0, 0, 0, 0, 28, 0, 0, 0, 0, 0, 0, 0, 1,
                                                0, 0, 0, 0, 0, 0x10, 0xFF, 0xFF, 0, 0, 0, 1}));

    save(tables, "fvar", fvarTable());
    save(tables, "os2", tableOf(first, "OS/2"));
    save(tables, "maxp", tableOf(first, "maxp"));
    save(tables, "name", tableOf(first, "name"));
}

void writePngs(const fs::path& folder) {
    using testsupport::PngFixture;
    // Here x counts bytes, not pixels. The value wraps at 256: in row 0, byte 6 is 222 and byte 7
    // is 259 - 256 = 3.
    auto rows = [](int width, int height, int bytesPerPixel) {
        std::vector<std::vector<std::uint8_t>> out(static_cast<std::size_t>(height));
        for (int y = 0; y < height; ++y) {
            for (int x = 0; x < width * bytesPerPixel; ++x)
                out[static_cast<std::size_t>(y)].push_back(static_cast<std::uint8_t>(x * 37 + y * 11));
        }
        return out;
    };
    // The rows hold packed bytes, so their size follows from width and bit depth: 16 grey pixels
    // of 2 bits take 4 bytes, 4 palette pixels of 4 bits take 2, and an RGB pixel of 16 bits a
    // channel takes 6.
    const std::vector<PngFixture> fixtures = {
        {8, 6, PNG_COLOR_TYPE_RGBA, 8, false, {}, {}, {}, rows(8, 6, 4)},
        {8, 6, PNG_COLOR_TYPE_RGB, 16, true, {}, {}, {}, rows(8, 6, 6)},
        {9, 5, PNG_COLOR_TYPE_GRAY, 8, false, {}, {}, std::uint16_t{7}, rows(9, 5, 1)},
        {16, 4, PNG_COLOR_TYPE_GRAY, 2, true, {}, {}, {}, rows(4, 4, 1)},
        {7, 3, PNG_COLOR_TYPE_GRAY_ALPHA, 16, false, {}, {}, {}, rows(7, 3, 4)},
        {4, 4, PNG_COLOR_TYPE_PALETTE, 4, false, {{255, 0, 0}, {0, 255, 0}, {0, 0, 255}},
         {128, 0}, {}, rows(2, 4, 1), "badge"},
    };
    int n = 0;
    for (auto fixture : fixtures) {
        // Palette indices must name entries of the palette.
        if (fixture.colourType == PNG_COLOR_TYPE_PALETTE) {
            // Each byte holds two 4-bit indices; the mask leaves each at 0 or 1, below the
            // palette's three entries.
            for (auto& row : fixture.rows)
                for (auto& byte : row) byte &= 0x11;
        }
        save(folder, "fixture" + std::to_string(n++) + ".png", testsupport::encodePng(fixture));
    }
}

// Names follow the position in the list, so a text put in the middle renames those after it. Bytes
// are saved as they are, embedded NULs included, with no newline added.
void writeTexts(const fs::path& folder, const std::vector<std::string>& texts) {
    int n = 0;
    for (const std::string& text : texts)
        save(folder, "seed" + std::to_string(n++), Bytes(text.begin(), text.end()));
}

// Raw deflate streams with stored, fixed and dynamic blocks, some several in one.
void writeDeflateStreams(const fs::path& folder) {
    Bytes text;
    // The test for 7 comes first, so 21 gives the Chinese word although it is also a multiple of
    // 3. The repeated words give the compressor matches to find.
    for (int i = 0; i < 300; ++i) {
        const std::string word = i % 7 == 0 ? "字体 " : i % 3 == 0 ? "row " : "zero ";
        text.insert(text.end(), word.begin(), word.end());
    }
    struct Recipe {
        const char* name;
        int level, strategy;
        bool flushHalfWay;
    };
    for (const Recipe& r : {Recipe{"stored", 0, Z_DEFAULT_STRATEGY, false},
                            Recipe{"fixed", 6, Z_FIXED, false},
                            Recipe{"dynamic", 9, Z_DEFAULT_STRATEGY, false},
                            Recipe{"flushed", 6, Z_DEFAULT_STRATEGY, true}}) {
        z_stream z{};
        // deflate is called without a loop that would supply more room, so the buffer must hold
        // the whole stream, even at level 0, which does not compress and adds block headers.
        Bytes out(text.size() * 2 + 64);
        // Negative window bits ask for a raw stream with no zlib header or checksum, the form the
        // deflate walker's fuzz target inflates. A seed whose set-up fails is left out and the
        // rest are still written.
        if (deflateInit2(&z, r.level, Z_DEFLATED, -15, 8, r.strategy) != Z_OK) continue;
        z.next_out = out.data();
        z.avail_out = static_cast<uInt>(out.size());
        const std::size_t half = r.flushHalfWay ? text.size() / 2 : 0;
        z.next_in = text.data();
        z.avail_in = static_cast<uInt>(half);
        // A sync flush ends the current block and adds an empty stored one, so this stream has
        // several blocks. The other recipes have a half of 0 and skip it.
        if (half != 0) deflate(&z, Z_SYNC_FLUSH);
        // next_in is not set again: the first call has moved it past the bytes it consumed.
        z.avail_in = static_cast<uInt>(text.size() - half);
        deflate(&z, Z_FINISH);
        out.resize(out.size() - z.avail_out);
        deflateEnd(&z);
        save(folder, r.name, out);
    }
}

// Writes the low byte first on any machine, matching how the clipboard target joins its pairs:
// 0x4E2D becomes 2D 4E.
Bytes utf16le(const std::vector<std::uint16_t>& units) {
    Bytes out;
    for (std::uint16_t unit : units) {
        out.push_back(static_cast<std::uint8_t>(unit & 0xFF));
        out.push_back(static_cast<std::uint8_t>(unit >> 8));
    }
    return out;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s DIR\n", argv[0]);
        return 2;
    }
    const fs::path root = argv[1];
    writeFonts(root / "fonts");
    writeFaceSeeds(root / "fonts", root / "cmaps", root / "tables");
    writePngs(root / "png");
    writeDeflateStreams(root / "deflate");
    // Apart from plain answers, the texts hold an ideographic space, malformed UTF-8, a carriage
    // return, a line separator and a last line without a newline.
    writeTexts(root / "words", {"n\n/home/me/fonts\n", "y\n", "  a\tb \n", "字体\xE3\x80\x80目录\n",
                                "\xC3\x28 \xF0\x9F\x98\x80\r\n", "\xE2\x80\xA8x\n\n\n", "a"});
    // Arguments are separated by NUL, so these strings need explicit lengths or they would end at
    // the first one: 4 + 1 + 3 = 8 for the first. Its literal is split because "\0300" would be
    // read as the octal escape \030 followed by a 0.
    writeTexts(root / "options",
               {std::string("-dpi\0" "300", 8), "--size=30", std::string("-spacing\0" "2.5", 12),
                "-hinting=full", "-h", std::string("-fontfile\0x.ttf\0-whiteonblack", 29),
                "-dpi=1e400", "--", "-whiteonblack=false", "-size=nan"});
    // 0xD83D and 0xDE00 are a surrogate pair for U+1F600; the closing 0 is a terminator inside the
    // block.
    save(root / "clipboard", "path", utf16le({'/', 'h', 0x4E2D, 0xD83D, 0xDE00, 0}));
    // Only the last two units form a pair; the 0xDC00 and the first 0xD800 stand alone.
    save(root / "clipboard", "lone", utf16le({0xDC00, 'a', 0xD800, 0xD800, 0xDFFF}));
    save(root / "clipboard", "utf8", Bytes{'/', 'a', 0xE4, 0xB8, 0xAD, 0xF0, 0x9F, 0x98, 0x80, 0xC0, 0xAF});
    // Journals: a whole batch, one killed half-way with odd names, an undone one, a Windows one.
    const std::string head = "typorin-journal 1\nstart\t2026-12-16 09:05:07\t/f\t1.0.0\n";
    // The second journal stops inside a record, with no newline, as a killed batch leaves it. The
    // doubled backslashes in these literals are single ones in the file, where they begin the
    // journal's own escapes; a Windows separator is therefore written as four here and two there.
    writeTexts(root / "journals",
               {head + "preview\t/f/Dawn.ttf.jpg\tnew\n"
                       "rename\t/f/a.ttf\t/f/Dawn.ttf\tfe00:a7\t759720\t1797432449073723900\n"
                       "preview\t/f/Dawn.ttf.jpg\texisted\n"
                       "written\t/f/Dawn.ttf.jpg\tfe00:c2\t49271\t1797432449349223244\n"
                       "end\t2026-12-16 09:05:09\n",
                head + "rename\t/f/sub/\\n\\xff\\t.ttf\t/f/sub/霞鹜文楷.ttf\t1:2\t3\t-4\n"
                       "preview\t/f/sub/霞鹜文楷.ttf.jpg\tnew\nwritten\t/f/sub/霞",
                head + "end\t2026-12-16 09:05:09\nundone\t2026-12-17 10:00:00\n",
                "typorin-journal 1\nstart\t2026-12-16 09:05:07\tD:\\\\字体\t1.0.0\n"
                "rename\tD:\\\\字体\\\\a.TTF\tD:\\\\字体\\\\b.ttf\t0:00ff\t3\t4\n"});
    return 0;
}
