// The built TrueType fonts, as FreeType sees them.

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_DRIVER_H
#include FT_MODULE_H
#include FT_TRUETYPE_TABLES_H
#include FT_TRUETYPE_TAGS_H

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "tests/support/font_builder.h"

namespace {

using testsupport::box;
using testsupport::Bytes;
using testsupport::Component;
using testsupport::Contour;
using testsupport::FontRecipe;
using testsupport::Table;

// FreeType with the v35 interpreter, which runs every instruction, and a face on `font`.
struct FreeTypeFace {
    // Throws when FreeType itself cannot be set up, but only records a font that does not open,
    // because some tests expect exactly that. Check error before using face.
    explicit FreeTypeFace(Bytes font) : bytes(std::move(font)) {
        if (FT_Init_FreeType(&library) != 0) throw std::runtime_error("no FreeType");
        // FT_Property_Set takes the value by address, so the variable has to be an FT_UInt.
        FT_UInt version = TT_INTERPRETER_VERSION_35;
        if (FT_Property_Set(library, "truetype", "interpreter-version", &version) != 0)
            throw std::runtime_error("no interpreter version 35");
        // FreeType does not copy the font, so it must be given the member and not the parameter,
        // which has been moved from.
        error =
            FT_New_Memory_Face(library, bytes.data(), static_cast<FT_Long>(bytes.size()), 0, &face);
    }
    ~FreeTypeFace() {
        // The face goes before the library that made it. The bytes go last, as members are
        // destroyed after this body has run. The face is null when the font did not open.
        if (face != nullptr) FT_Done_Face(face);
        FT_Done_FreeType(library);
    }
    // A copy would release the same face and library a second time.
    FreeTypeFace(const FreeTypeFace&) = delete;
    FreeTypeFace& operator=(const FreeTypeFace&) = delete;

    Bytes bytes;  // FreeType reads the font from here while the face lives
    FT_Library library = nullptr;
    FT_Face face = nullptr;
    FT_Error error = 0;
};

// Contours as "(x,y) (x,y) ~(x,y)", off-curve points marked "~", contours joined by " | ".
std::string describe(const std::vector<Contour>& contours) {
    // kTriangle becomes "(0,0) ~(250,500) (500,0)". Starting point and direction show in the text,
    // so two outlines of the same shape compare equal only if their points come in the same order.
    // No contours give an empty string.
    std::string text;
    for (const Contour& c : contours) {
        if (!text.empty()) text += " | ";
        for (std::size_t i = 0; i < c.size(); ++i) {
            text += i == 0 ? "" : " ";
            text += (c[i].onCurve ? "(" : "~(") + std::to_string(c[i].x) + "," +
                    std::to_string(c[i].y) + ")";
        }
    }
    return text;
}

// FreeType stores for each contour the index of its last point. For kTriangle and kInner these are
// 2 and 6, so the contours are points 0 to 2 and 3 to 6. The result goes through the other
// overload, which makes expected and loaded outlines comparable as text.
std::string describe(const FT_Outline& outline) {
    std::vector<Contour> contours;
    short first = 0;
    for (short c = 0; c < outline.n_contours; ++c) {
        Contour contour;
        for (short i = first; i <= outline.contours[c]; ++i)
            contour.push_back({static_cast<std::int16_t>(outline.points[i].x),
                               static_cast<std::int16_t>(outline.points[i].y),
                               FT_CURVE_TAG(outline.tags[i]) == FT_CURVE_TAG_ON});
        contours.push_back(contour);
        first = static_cast<short>(outline.contours[c] + 1);
    }
    return describe(contours);
}

// Big-endian, as all numbers in a font file. Each byte is widened first, since a byte of 0x80 or
// more shifted by 24 would not fit an int. The caller must make sure that four bytes exist at the
// position.
std::uint32_t read32(const Bytes& b, std::size_t at) {
    return std::uint32_t{b[at]} << 24 | std::uint32_t{b[at + 1]} << 16 |
           std::uint32_t{b[at + 2]} << 8 | b[at + 3];
}

// Works on its own copy, so the shared constants can be passed in.
Contour shifted(Contour contour, int dx, int dy) {
    for (auto& p : contour)
        p.x = static_cast<std::int16_t>(p.x + dx), p.y = static_cast<std::int16_t>(p.y + dy);
    return contour;
}

Component placed(std::uint16_t glyph, std::int16_t dx, std::int16_t dy) {
    Component c;
    c.glyph = glyph, c.dx = dx, c.dy = dy;
    return c;
}

const Contour kTriangle = {{0, 0}, {250, 500, false}, {500, 0}};  // 51 bytes of glyph data
const Contour kInner = {{200, 50}, {300, 50}, {300, 150}, {200, 150}};

// Glyphs: .notdef, 'A' box, a two-contour glyph with an off-curve point (odd length, so that
// short loca needs padding after it), an empty space, a composite of the two, a composite of
// that composite, 'A' at half size, and 'A' hung by its first point on the .notdef's third.
FontRecipe sampleRecipe(int cmapFormat, bool longLoca) {
    // Component scales are fixed-point numbers with 14 fraction bits: 0x2000 / 0x4000 is 0.5. The
    // box from (100,0) to (500,700) thus becomes (50,0) to (250,350).
    Component half = placed(1, 0, 0);
    half.extraFlags = testsupport::kWeHaveAScale, half.transform = {0x20, 0x00};  // 0.5
    // With the XY flag cleared, the two arguments are point numbers: point 2 of the outline so
    // far, (450,700), and point 0 of the new component, (100,0). Laying one on the other moves 'A'
    // by (350,700).
    Component hung = placed(1, 2, 0);
    hung.clearXYValues = true;
    FontRecipe recipe;
    // A glyph's place in this list is its index, which the components, advances, characters and
    // the tests' expectations all use. The four numbers after the components are the glyph's
    // bounds; those of glyph 5 are glyph 4's moved by (10,20).
    recipe.glyphs = {
        testsupport::simpleGlyph({box(50, 0, 450, 700)}),
        testsupport::simpleGlyph({box(100, 0, 500, 700)}),
        testsupport::simpleGlyph({kTriangle, kInner}),
        {},
        testsupport::compositeGlyph({placed(1, 700, -50), placed(2, 0, 0)}, 0, -50, 1200, 700),
        testsupport::compositeGlyph({placed(4, 10, 20)}, 10, -30, 1210, 720),
        testsupport::compositeGlyph({half}, 50, 0, 250, 350),
        testsupport::compositeGlyph({placed(0, 0, 0), hung}, 50, 0, 850, 1400),
    };
    recipe.advances = {500, 600, 550, 250, 1300};  // glyph 5 gets unitsPerEm
    // Out of order on purpose of the lookup: a cmap needs ascending codes, so the builder has to
    // sort them. 'C' is left out to make a gap, and 'B' and 'D' share a glyph.
    recipe.characters = {{U'D', 2}, {U'A', 1}, {U'B', 2}, {U' ', 3}, {U'中', 4}};
    // Format 4 holds 16-bit codes only, so this character can be added just for format 12.
    if (cmapFormat == 12) recipe.characters.push_back({U'\U0001F600', 5});
    recipe.cmapFormat = cmapFormat;
    recipe.longLoca = longLoca;
    return recipe;
}

struct Layout {
    int cmapFormat;
    bool longLoca;
};

// GoogleTest finds this by argument-dependent lookup and shows the text for a parameter instead of
// its raw bytes.
void PrintTo(const Layout& layout, std::ostream* out) {
    *out << "cmap format " << layout.cmapFormat << (layout.longLoca ? ", long" : ", short")
         << " loca";
}

class BuiltFont : public testing::TestWithParam<Layout> {};

TEST_P(BuiltFont, MapsCharactersThroughItsOneSubtable) {
    const Layout layout = GetParam();
    FreeTypeFace ft(testsupport::trueTypeFont(sampleRecipe(layout.cmapFormat, layout.longLoca)));
    ASSERT_EQ(ft.error, 0);
    EXPECT_EQ(ft.face->num_glyphs, 8);
    EXPECT_EQ(ft.face->num_charmaps, 1);
    ASSERT_NE(ft.face->charmap, nullptr);  // FreeType picked it as the Unicode map
    EXPECT_EQ(ft.face->charmap->platform_id, 3);
    // On platform 3, encoding 1 is Unicode's 16-bit range and 10 the full range.
    EXPECT_EQ(ft.face->charmap->encoding_id, layout.cmapFormat == 4 ? 1 : 10);
    // Besides the mapped characters, these probe the edges: '@' and 'E' lie just outside the
    // range, 'C' in its gap, and 0xFFFF is the code that closes a format 4 table. U+1F600 must
    // give 0 in format 4 and not be cut down to 16 bits.
    const std::vector<std::pair<char32_t, FT_UInt>> cases = {
        {U'A', 1},
        {U'B', 2},
        {U'C', 0},
        {U'D', 2},
        {U' ', 3},
        {U'中', 4},
        {U'@', 0},
        {U'E', 0},
        {0, 0},
        {0xFFFF, 0},
        {U'\U0001F600', layout.cmapFormat == 12 ? 5u : 0u},
        {U'\U0001F601', 0},
    };
    for (const auto& [c, glyph] : cases)
        EXPECT_EQ(FT_Get_Char_Index(ft.face, c), glyph) << "U+" << std::hex << std::uint32_t{c};
}

TEST_P(BuiltFont, GivesOutlinesAdvancesAndLimits) {
    const Layout layout = GetParam();
    FreeTypeFace ft(testsupport::trueTypeFont(sampleRecipe(layout.cmapFormat, layout.longLoca)));
    ASSERT_EQ(ft.error, 0);
    EXPECT_EQ(ft.face->units_per_EM, 1000);
    EXPECT_EQ(ft.face->ascender, 800);
    EXPECT_EQ(ft.face->descender, -200);
    // The union of the glyphs' bounds: 0 and -50 come from glyph 4, 1210 from glyph 5 and 1400
    // from glyph 7.
    EXPECT_EQ(ft.face->bbox.xMin, 0);
    EXPECT_EQ(ft.face->bbox.yMin, -50);
    EXPECT_EQ(ft.face->bbox.xMax, 1210);
    EXPECT_EQ(ft.face->bbox.yMax, 1400);
    // Before any glyph loads: FreeType raises maxComponentDepth to what it meets.
    const auto* maxp = static_cast<const TT_MaxProfile*>(FT_Get_Sfnt_Table(ft.face, FT_SFNT_MAXP));
    ASSERT_NE(maxp, nullptr);
    EXPECT_EQ(maxp->numGlyphs, 8);
    // Glyph 2 has 3 + 4 points in two contours. Glyph 4 adds the box to it, which makes 4 + 7 = 11
    // points and 1 + 2 = 3 contours. The depth is 2 because glyph 5 refers to glyph 4, itself a
    // composite.
    EXPECT_EQ(maxp->maxPoints, 7);
    EXPECT_EQ(maxp->maxContours, 2);
    EXPECT_EQ(maxp->maxCompositePoints, 11);
    EXPECT_EQ(maxp->maxCompositeContours, 3);
    EXPECT_EQ(maxp->maxComponentElements, 2);
    EXPECT_EQ(maxp->maxComponentDepth, 2);
    struct Case {
        FT_UInt glyph;
        std::vector<Contour> outline;
        FT_Pos advance;
    };
    // A loaded composite is one flat outline with its components in the recipe's order, so the
    // moved box comes first.
    const std::vector<Contour> composite = {shifted(box(100, 0, 500, 700), 700, -50), kTriangle,
                                            kInner};
    std::vector<Contour> nested;
    // Nested offsets add up: the box's first point goes from (100,0) to (800,-50) and then to
    // (810,-30).
    for (const Contour& c : composite)
        nested.push_back(shifted(c, 10, 20));
    // Glyph 1 is written out point by point, which also pins the order in which box() lists its
    // corners; the point numbers of glyph 7 depend on it.
    const std::vector<Case> cases = {
        {0, {box(50, 0, 450, 700)}, 500},
        {1, {{{100, 0}, {100, 700}, {500, 700}, {500, 0}}}, 600},
        {2, {kTriangle, kInner}, 550},
        {3, {}, 250},
        {4, composite, 1300},
        {5, nested, 1000},
        {6, {box(50, 0, 250, 350)}, 1000},
        {7, {box(50, 0, 450, 700), shifted(box(100, 0, 500, 700), 350, 700)}, 1000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("glyph " + std::to_string(c.glyph));
        // Without scaling the points stay in font units and no hinting runs, so exact comparison
        // works. Each load overwrites the face's one glyph slot.
        ASSERT_EQ(FT_Load_Glyph(ft.face, c.glyph, FT_LOAD_NO_SCALE), 0);
        EXPECT_EQ(describe(ft.face->glyph->outline), describe(c.outline));
        EXPECT_EQ(ft.face->glyph->advance.x, c.advance);
    }
}

INSTANTIATE_TEST_SUITE_P(Layouts, BuiltFont,
                         testing::Values(Layout{4, false}, Layout{12, true}, Layout{12, false}));

TEST(BuiltFontKerning, FindsEveryPairGivenInAnyOrder) {
    FontRecipe recipe = sampleRecipe(4, false);
    // The pairs (1,2) and (2,1) have different values, so a mix-up of left and right shows.
    recipe.kerning = {{2, 1, -40}, {1, 2, -80}, {4, 1, 5}, {1, 1, 15}};
    FreeTypeFace ft(testsupport::trueTypeFont(recipe));
    ASSERT_EQ(ft.error, 0);
    ASSERT_TRUE(FT_HAS_KERNING(ft.face));
    struct Case {
        FT_UInt left, right;
        FT_Pos value;
    };
    // The pair (1,4) is a listed pair turned round and has to give 0.
    for (const Case& c : std::vector<Case>{
             {1, 2, -80}, {2, 1, -40}, {1, 1, 15}, {4, 1, 5}, {2, 2, 0}, {1, 4, 0}, {0, 0, 0}}) {
        FT_Vector kerning{};
        ASSERT_EQ(FT_Get_Kerning(ft.face, c.left, c.right, FT_KERNING_UNSCALED, &kerning), 0);
        EXPECT_EQ(kerning.x, c.value) << c.left << ", " << c.right;
    }

    // FreeType falls back to a linear search, so see the order in the table itself: readers may
    // search it by halves.
    FT_ULong length = 0;
    // Called without a buffer and with length 0, FreeType only reports the table's size; the
    // second call fills the buffer.
    ASSERT_EQ(FT_Load_Sfnt_Table(ft.face, TTAG_kern, 0, nullptr, &length), 0);
    Bytes kern(length);
    ASSERT_EQ(FT_Load_Sfnt_Table(ft.face, TTAG_kern, 0, kern.data(), &length), 0);
    // The table's header takes 4 bytes and the subtable's 14. Each pair then takes 6: left glyph,
    // right glyph and value.
    ASSERT_EQ(length, 18u + 6 * 4);
    std::vector<std::pair<int, int>> order;
    for (std::size_t at = 18; at < length; at += 6)
        order.push_back({kern[at] << 8 | kern[at + 1], kern[at + 2] << 8 | kern[at + 3]});
    EXPECT_EQ(order, (std::vector<std::pair<int, int>>{{1, 1}, {1, 2}, {2, 1}, {4, 1}}));

    FreeTypeFace without(testsupport::trueTypeFont(sampleRecipe(4, false)));
    ASSERT_EQ(without.error, 0);
    EXPECT_FALSE(FT_HAS_KERNING(without.face));
}

// The widths for glyph 1, 17 and 20, differ from what scaling gives at those sizes, 12 and 14.4,
// so they can come only from hdmx. No record exists for 21 pixels, and there the scaled 12.6 is
// rounded to 13.
TEST(BuiltFontHinting, TakesHintedAdvancesFromHdmx) {
    FontRecipe recipe = sampleRecipe(4, false);
    // Eight glyphs: records of ten bytes, padded to twelve.
    recipe.hdmx = {{24, {0, 20}}, {20, {9, 17, 11, 5, 26, 20, 7, 7}}};
    FreeTypeFace ft(testsupport::trueTypeFont(recipe));
    ASSERT_EQ(ft.error, 0);
    // 600 units at 20 pixels an em would be 12 pixels; at 21, 12.6.
    for (const auto& [ppem, advance] :
         std::vector<std::pair<FT_UInt, FT_Pos>>{{20, 17}, {24, 20}, {21, 13}}) {
        ASSERT_EQ(FT_Set_Pixel_Sizes(ft.face, 0, ppem), 0);
        ASSERT_EQ(FT_Load_Glyph(ft.face, 1, FT_LOAD_NO_AUTOHINT), 0);
        // Advances are in 64ths of a pixel: 17 pixels are 1088.
        EXPECT_EQ(ft.face->glyph->advance.x, advance * 64) << ppem << " pixels";
    }
    FT_ULong length = 0;
    ASSERT_EQ(FT_Load_Sfnt_Table(ft.face, TTAG_hdmx, 0, nullptr, &length), 0);
    Bytes hdmx(length);
    ASSERT_EQ(FT_Load_Sfnt_Table(ft.face, TTAG_hdmx, 0, hdmx.data(), &length), 0);
    // An 8-byte header and two records. A record is the size, the largest width and eight widths,
    // ten bytes in all, filled up to a multiple of four.
    EXPECT_EQ(length, 8u + 2 * 12);
    EXPECT_EQ(read32(hdmx, 4), 12u);  // record size
}

struct ProgramCase {
    const char* what;
    Bytes fpgm, prep, cvt, glyph;
    bool loads;
};

void PrintTo(const ProgramCase& c, std::ostream* out) {
    *out << c.what;
}

class BuiltFontPrograms : public testing::TestWithParam<ProgramCase> {};

// Pedantic hinting turns what FreeType would otherwise let pass into errors, so a load fails
// exactly when a program that ran went wrong.
TEST_P(BuiltFontPrograms, RunWhenHinting) {
    const ProgramCase& c = GetParam();
    FontRecipe recipe = sampleRecipe(4, false);
    // The same box as in the sample recipe, so only the program differs.
    recipe.glyphs[1] = testsupport::simpleGlyph({box(100, 0, 500, 700)}, c.glyph);
    recipe.fpgm = c.fpgm, recipe.prep = c.prep, recipe.cvt = c.cvt;
    FreeTypeFace ft(testsupport::trueTypeFont(recipe));
    ASSERT_EQ(ft.error, 0);
    // This must succeed even when prep is faulty; the error is expected from the glyph load that
    // follows.
    ASSERT_EQ(FT_Set_Pixel_Sizes(ft.face, 0, 20), 0);
    const FT_Error error = FT_Load_Glyph(ft.face, 1, FT_LOAD_PEDANTIC | FT_LOAD_NO_AUTOHINT);
    EXPECT_EQ(error == 0, c.loads) << "FreeType error " << error;
}

const Bytes kDefinePopper = {0xB0, 0x00, 0x2C, 0x21, 0x2D};  // PUSHB 0 FDEF POP ENDF
// The 0 lies on top and is the function number that CALL takes. The 7 stays for the function to
// pop, which leaves the stack empty.
const Bytes kCallPopper = {0xB1, 0x07, 0x00, 0x2B};          // PUSHB 7 0 CALL
const Bytes kReadCvt = {0xB0, 0x00, 0x45, 0x21};             // PUSHB 0 RCVT POP
const Bytes kPushPop = {0xB0, 0x05, 0x21};                   // PUSHB 5 POP

// NPUSHB 255 values, NPUSHB 45 values, CLEAR: 300 values on the stack at once.
Bytes deepStack() {
    // NPUSHB has a one-byte count, so 300 values need two of them. The first resize adds 255 ones
    // and the second 45 twos, as the operands.
    Bytes code = {0x40, 255};
    code.resize(code.size() + 255, 1);
    code.insert(code.end(), {0x40, 45});
    code.resize(code.size() + 45, 2);
    code.push_back(0x22);
    return code;
}

// A lone POP finds nothing to remove. The cvt bytes 0x00 0x64 are one entry, 100, so reading entry
// 0 works there and fails with an empty cvt. The storage case writes 5 to place 3, which maxp has
// to allow for.
INSTANTIATE_TEST_SUITE_P(
    Cases, BuiltFontPrograms,
    testing::Values(
        ProgramCase{"no programs", {}, {}, {}, {}, true},
        ProgramCase{"a glyph program", {}, {}, {}, kPushPop, true},
        ProgramCase{"a glyph program popping an empty stack", {}, {}, {}, {0x21}, false},
        ProgramCase{"prep calling a function of fpgm", kDefinePopper, kCallPopper, {}, {}, true},
        ProgramCase{"prep calling a function nobody defined", {}, kCallPopper, {}, {}, false},
        ProgramCase{"prep reading the cvt", {}, kReadCvt, {0x00, 0x64}, {}, true},
        ProgramCase{"prep reading past the cvt", {}, kReadCvt, {}, kPushPop, false},
        ProgramCase{"prep writing storage", {}, {0xB1, 0x03, 0x05, 0x42}, {}, {}, true},
        ProgramCase{"a glyph program using 300 stack places", {}, {}, {}, deepStack(), true}));

// One spoiled table at a time, through replaceTable and dropTable.
struct SpoilCase {
    const char* what;
    std::function<void(std::vector<Table>&)> spoil;
    bool opens;
    // Looked at only when the font opens.
    FT_UInt glyphOfA;
};

TEST(BuiltFontTables, CanBeSpoiledOneAtATime) {
    const std::vector<SpoilCase> cases = {
        {"as built", [](std::vector<Table>&) {}, true, 1},
        {"no head", [](auto& t) { testsupport::dropTable(t, "head"); }, false, 0},
        {"no loca", [](auto& t) { testsupport::dropTable(t, "loca"); }, false, 0},
        {"no cmap", [](auto& t) { testsupport::dropTable(t, "cmap"); }, true, 0},
        {"a cmap of another font",
         [](auto& t) {
             // Only the cmap is taken from this recipe. It sends 'A' to glyph 4 instead of 1, so a
             // 4 proves that the exchanged table is the one in use.
             FontRecipe other = sampleRecipe(12, false);
             other.characters = {{U'A', 4}};
             for (const Table& from : testsupport::trueTypeTables(other))
                 if (from.tag == "cmap") testsupport::replaceTable(t, "cmap", from.bytes);
         },
         true, 4},
        {"a short head", [](auto& t) { testsupport::replaceTable(t, "head", Bytes(53)); }, false,
         0},
    };
    for (const SpoilCase& c : cases) {
        SCOPED_TRACE(c.what);
        // Built anew for each case, so that no damage carries over to the next. sfnt() runs after
        // the change and lays out the file from what is left.
        std::vector<Table> tables = testsupport::trueTypeTables(sampleRecipe(4, false));
        c.spoil(tables);
        FreeTypeFace ft(testsupport::sfnt(tables));
        EXPECT_EQ(ft.error == 0, c.opens) << "FreeType error " << ft.error;
        if (ft.error == 0) {
            // Guarded because there is no face to ask when the font did not open.
            EXPECT_EQ(FT_Get_Char_Index(ft.face, U'A'), c.glyphOfA);
        }
    }
}

TEST(BuiltFontTables, ComeInTagOrderWithChecksums) {
    // Fills in the optional parts as well, so that their tables take part in the order checked
    // below.
    FontRecipe recipe = sampleRecipe(4, false);
    recipe.kerning = {{1, 2, -10}};
    recipe.hdmx = {{12, {}}};
    recipe.fpgm = kDefinePopper, recipe.prep = kCallPopper, recipe.cvt = {0, 1};
    const Bytes name = testsupport::nameTable({{3, 1, 1033, 1, testsupport::utf16be("Other")}});
    recipe.extraTables = {{"name", name}, {"DSIG", {0, 0, 0, 1, 0, 0, 0, 0}}};
    std::vector<Table> tables = testsupport::trueTypeTables(recipe);
    std::string tags;
    for (const Table& t : tables)
        tags += t.tag + ";";
    // Tags sort by byte value, which puts capitals before small letters. "cvt " carries a space,
    // as a tag has four characters.
    EXPECT_EQ(tags,
              "DSIG;OS/2;cmap;cvt ;fpgm;glyf;hdmx;head;hhea;hmtx;kern;loca;maxp;name;post;prep;");
    EXPECT_EQ(tables[13].bytes, name);
    const std::vector<std::pair<std::string, std::size_t>> sizes = {
        {"head", 54}, {"hhea", 36}, {"maxp", 32}, {"OS/2", 96}, {"post", 32}};
    for (const auto& [tag, size] : sizes)
        for (const Table& t : tables)
            if (t.tag == tag) {
                EXPECT_EQ(t.bytes.size(), size) << tag;
            }
    // The recipe makes no gasp table, so this adds one, at its sorted place 5 after fpgm. Dropping
    // DSIG then moves it to 4.
    testsupport::replaceTable(tables, "gasp", {0, 1, 0, 0});
    testsupport::dropTable(tables, "DSIG");
    EXPECT_EQ(tables[4].tag, "gasp");
    EXPECT_EQ(tables[0].tag, "OS/2");

    // head's checksum leaves out checkSumAdjustment; the last table is padded with zeros.
    Bytes head = testsupport::minimalHead();
    // Bytes 8 to 11 are checkSumAdjustment. If they were counted, the sum would be larger by
    // 0x12000034.
    head[8] = 0x12, head[11] = 0x34;
    const Bytes font = testsupport::sfnt({{"head", head}, {"zzzz", {0, 0, 0, 1, 0, 0, 0, 2, 3}}});
    EXPECT_EQ(read32(font, 4), 0x00020020u);  // two tables, searchRange 32
    EXPECT_EQ(read32(font, 8), 0x00010000u);  // entrySelector 1, rangeShift 0
    // Directory records take 16 bytes from byte 12 on, with the checksum after the four-byte tag.
    EXPECT_EQ(read32(font, 12 + 4), 0x00010000u + 0x5F0F3CF5u + 0x0800u);
    // The nine bytes are summed as 1 + 2 + 0x03000000, the last byte being filled up with three
    // zeros.
    EXPECT_EQ(read32(font, 28 + 4), 0x03000003u);
    // Three is no power of two: the search covers two records, 32 bytes, and rangeShift is the
    // remaining 48 - 32 = 16.
    const Bytes three = testsupport::sfnt({{"a   ", {}}, {"b   ", {}}, {"c   ", {}}});
    EXPECT_EQ(read32(three, 8), 0x00010010u);  // entrySelector 1, rangeShift 16
}

}  // namespace
