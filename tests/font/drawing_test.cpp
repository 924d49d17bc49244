#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "font/context.h"
#include "font/truetype.h"
#include "image/image.h"
#include "tests/support/font_builder.h"

namespace {

using testsupport::box;
using testsupport::Bytes;
using testsupport::Component;
using testsupport::compositeGlyph;
using testsupport::FontRecipe;
using testsupport::simpleGlyph;

constexpr int kSide = 300;

struct Drawing {
    image::Canvas canvas;
    std::string error;  // empty when every glyph was drawn

    // 0 (black) to 255 (white).
    int grey(int x, int y) const {
        return canvas
            .pixels[(static_cast<std::size_t>(y) * kSide + static_cast<std::size_t>(x)) * 4];
    }
};

struct Setting {
    double points = 100;
    bool fullHinting = false;
    font::Pen pen{20 * 64, 180 * 64};
    double dpi = 72;
};

// Draws `text` in black on a white kSide × kSide canvas, the way a preview draws a line.
Drawing draw(const Bytes& fontBytes, std::string_view text, const Setting& setting = {}) {
    Drawing drawing{image::makeCanvas(kSide, kSide), {}};
    image::fillSource(drawing.canvas, image::Rect{0, 0, kSide, kSide}, {255, 255, 255, 255});
    auto parsed = font::parseTrueType(testsupport::bufferOf(fontBytes));
    if (!parsed) {
        drawing.error = "parse: " + parsed.error();
        return drawing;
    }
    font::Context c;
    font::setDpi(c, setting.dpi);
    font::setFont(c, *parsed);
    font::setFontSize(c, setting.points);
    font::setClip(c, font::ClipRect{0, 0, kSide, kSide});
    font::setDestination(c, [&](std::span<const font::CoverageSpan> spans) {
        for (const auto& s : spans)
            image::runOver(drawing.canvas, s.x, s.y, s.length, {0, 0, 0, 255}, s.coverage);
    });
    font::setHinting(c, setting.fullHinting);
    auto drawn = font::drawString(c, text, setting.pen);
    if (!drawn) drawing.error = drawn.error();
    return drawing;
}

// Glyphs for the checks: chains of composites, faulty glyphs, shapes to look at.
enum : std::uint16_t {
    kBox = 1,       // 400 × 500 units
    kChainTop = 2,  // composites 2..33 each holding the next, 34 a box
    kChainEnd = 34,
    kSelf = 35,        // a composite holding itself
    kMinusTwo = 36,    // contour count -2
    kMatched = 37,     // a component placed by matching points
    kBeyond = 38,      // a component that names glyph 500
    kCut = 39,         // component records cut short
    kPair = 40,        // the box twice, 500 units apart
    kOverlap = 41,     // two boxes that overlap
    kBadProgram = 42,  // a box whose instructions pop an empty stack
    kFanTop = 43,      // composites 43..72 each holding the next twice, 73 a box
    kFanEnd = 73,
    kTall = 74,  // two ems tall
    kGlyphCount = 75,
};

FontRecipe checkRecipe() {
    FontRecipe recipe;
    recipe.glyphs.assign(kGlyphCount, Bytes{});
    recipe.glyphs[kBox] = simpleGlyph({box(0, 0, 400, 500)});
    for (std::uint16_t g = kChainTop; g < kChainEnd; ++g)
        recipe.glyphs[g] = compositeGlyph({Component{.glyph = static_cast<std::uint16_t>(g + 1)}});
    recipe.glyphs[kChainEnd] = simpleGlyph({box(0, 0, 400, 500)});
    recipe.glyphs[kSelf] = compositeGlyph({Component{.glyph = kSelf}});
    recipe.glyphs[kMinusTwo] = {0xFF, 0xFE, 0, 0, 0, 0, 0, 100, 0, 100};
    recipe.glyphs[kMatched] = compositeGlyph({Component{.glyph = kBox, .clearXYValues = true}});
    recipe.glyphs[kBeyond] = compositeGlyph({Component{.glyph = 500}});
    recipe.glyphs[kCut] = {0xFF, 0xFF, 0, 0, 0, 0, 0, 100, 0, 100, 0x00, 0x02};
    recipe.glyphs[kPair] =
        compositeGlyph({Component{.glyph = kBox}, Component{.glyph = kBox, .dx = 500}});
    recipe.glyphs[kOverlap] = simpleGlyph({box(0, 0, 600, 600), box(300, 300, 900, 900)});
    recipe.glyphs[kBadProgram] = simpleGlyph({box(0, 0, 400, 500)}, Bytes{0x21});  // POP
    for (std::uint16_t g = kFanTop; g < kFanEnd; ++g) {
        const auto next = static_cast<std::uint16_t>(g + 1);
        recipe.glyphs[g] = compositeGlyph({Component{.glyph = next}, Component{.glyph = next}});
    }
    recipe.glyphs[kFanEnd] = simpleGlyph({box(0, 0, 400, 500)});
    recipe.glyphs[kTall] = simpleGlyph({box(0, 0, 400, 2000)});
    recipe.characters = {{'a', kChainTop}, {'b', kChainTop + 1}, {'c', kSelf}, {'d', kMinusTwo},
                         {'e', kMatched},  {'f', kBeyond},       {'g', kCut},  {'h', kPair},
                         {'i', kOverlap},  {'j', kBadProgram},   {'k', kBox},  {'l', kFanTop},
                         {'m', kTall}};
    return recipe;
}

std::string unsupported(const std::string& detail) {
    return "truetype: unsupported TrueType feature: " + detail;
}
std::string malformed(const std::string& detail) {
    return "truetype: invalid TrueType format: " + detail;
}

struct GlyphCheckCase {
    const char* text;
    std::string error;  // empty: drawn
};

TEST(GlyphChecks, RefuseGlyphsThatCannotBeDrawnAndPassTheRest) {
    const Bytes font = testsupport::trueTypeFont(checkRecipe());
    const std::vector<GlyphCheckCase> cases = {
        {"k", ""},
        {"b", ""},                                                 // components 31 levels below
        {"a", unsupported("excessive compound glyph recursion")},  // 32 levels
        {"c", unsupported("excessive compound glyph recursion")},
        {"d", unsupported("negative number of contours")},
        {"e", unsupported("compound glyph transform vector")},
        {"f", malformed("glyph 500 is beyond the font's 75 glyphs")},
        {"g", malformed("glyph 39: its components run past its data")},
        {"h", ""},
        {"i", ""},
        // 2^30 paths through 31 glyphs: each glyph is checked once. FreeType then refuses the
        // outline, which would have more points than an outline may hold.
        {"l", malformed("glyph 43: array allocation size too large")},
        // The drawing stops at the first glyph that fails.
        {"kdk", unsupported("negative number of contours")},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(draw(font, c.text).error, c.error) << c.text;
    }
}

TEST(GlyphChecks, GlyphDataOutsideItsTablesIsRefusedNotRead) {
    auto tables = testsupport::trueTypeTables(checkRecipe());
    Bytes loca;
    for (const auto& t : tables)
        if (t.tag == "loca") loca = t.bytes;
    // Short offsets: glyph kBox ends far beyond the glyf table.
    Bytes farLoca = loca;
    farLoca[2 * (kBox + 1)] = 0xFF, farLoca[2 * (kBox + 1) + 1] = 0xF0;
    auto far = tables;
    testsupport::replaceTable(far, "loca", farLoca);
    EXPECT_EQ(draw(testsupport::sfnt(far), "k").error,
              malformed("glyph 1 lies outside the glyf table"));

    auto shortLoca = tables;
    testsupport::replaceTable(shortLoca, "loca", Bytes(loca.begin(), loca.begin() + 3));
    EXPECT_EQ(draw(testsupport::sfnt(shortLoca), "k").error,
              malformed("glyph 1 lies outside the loca table"));
}

TEST(Drawing, FillsOverlapsAndCompositesAndKeepsClippedGlyphsInPlace) {
    const Bytes font = testsupport::trueTypeFont(checkRecipe());
    // 100 points at 72 dpi: an em of 100 pixels; baseline at y = 180, origin at x = 20.
    const Drawing overlap = draw(font, "i");
    ASSERT_EQ(overlap.error, "");
    EXPECT_EQ(overlap.grey(65, 135), 0) << "the overlap is ink, not a hole";
    EXPECT_EQ(overlap.grey(40, 170), 0);
    EXPECT_EQ(overlap.grey(100, 100), 0);
    EXPECT_EQ(overlap.grey(100, 170), 255);

    const Drawing pair = draw(font, "h");
    ASSERT_EQ(pair.error, "");
    EXPECT_EQ(pair.grey(20, 175), 0);
    EXPECT_EQ(pair.grey(59, 175), 0);
    EXPECT_EQ(pair.grey(65, 175), 255);
    EXPECT_EQ(pair.grey(70, 175), 0);
    EXPECT_EQ(pair.grey(109, 175), 0);
    EXPECT_EQ(pair.grey(110, 175), 255);

    // The box starts 10 pixels left of the canvas: what remains stays where it was.
    const Drawing clipped = draw(font, "k", Setting{.pen = {-10 * 64, 180 * 64}});
    ASSERT_EQ(clipped.error, "");
    EXPECT_EQ(clipped.grey(0, 175), 0);
    EXPECT_EQ(clipped.grey(29, 175), 0);
    EXPECT_EQ(clipped.grey(30, 175), 255);
    EXPECT_EQ(clipped.grey(29, 130), 0);
    EXPECT_EQ(clipped.grey(29, 129), 255);
}

TEST(Drawing, HintingRunsTheFontsInstructionsAndStopsAtTheirFaults) {
    const Bytes font = testsupport::trueTypeFont(checkRecipe());
    EXPECT_EQ(draw(font, "j").error, "");
    EXPECT_EQ(draw(font, "j", Setting{.fullHinting = true}).error,
              "truetype: hinting: stack underflow");
    EXPECT_EQ(draw(font, "k", Setting{.fullHinting = true}).error, "");
}

TEST(Drawing, HintingReadsAMissingCvtEntryAsZeroLikeRenderersDo) {
    // The box's program reads CVT entry -1 (the font has no CVT), as the missing-glyph programs
    // of the Noto fonts do; the second box's program then pops an empty stack.
    FontRecipe recipe;
    const Bytes readCvt{0xB8, 0xFF, 0xFF, 0x45, 0x21};  // PUSHW -1, RCVT, POP
    recipe.glyphs = {simpleGlyph({box(0, 0, 400, 500)}, readCvt),
                     simpleGlyph({box(0, 0, 400, 500)}, Bytes{0x21})};
    recipe.characters = {{'b', 1}};
    const Bytes font = testsupport::trueTypeFont(recipe);
    const Drawing hinted = draw(font, "Z", Setting{.fullHinting = true});
    ASSERT_EQ(hinted.error, "");
    EXPECT_EQ(hinted.grey(30, 175), 0);
    EXPECT_EQ(hinted.grey(30, 125), 255);
    // Other faults of a program still stop the drawing.
    EXPECT_EQ(draw(font, "b", Setting{.fullHinting = true}).error,
              "truetype: hinting: stack underflow");
}

TEST(Drawing, AGlyphBeyondTheThirtyTwoBitRangeHasNoSoundBounds) {
    const Bytes font = testsupport::trueTypeFont(checkRecipe());
    // At the largest scale (2^31 - 1 sixty-fourths of a pixel an em) a glyph two ems tall
    // overflows its bounds. One half an em tall fits them, but at 2^24 pixels it is beyond what
    // the outline engine draws; at an em of 1000 pixels it is drawn across the picture.
    const Setting largest{.points = 1, .dpi = 1e12};
    EXPECT_EQ(draw(font, "m", largest).error, "truetype: negative sized glyph");
    EXPECT_EQ(draw(font, "k", largest).error,
              "truetype: unsupported TrueType feature: glyph 1 is too large to draw at this size");
    const Drawing large = draw(font, "k", Setting{.points = 1, .dpi = 72000});
    EXPECT_EQ(large.error, "");
    EXPECT_EQ(large.grey(100, 100), 0);
    EXPECT_EQ(large.grey(19, 100), 255);
    // Wherever the pen is, even far beyond the 32-bit range, a glyph off the picture is no
    // fault: there is just nothing to draw.
    for (std::int64_t x :
         {std::int64_t{1} << 40, -(std::int64_t{1} << 40), std::int64_t{1} << 30}) {
        const Drawing far = draw(font, "mk", Setting{.pen = {x, 180 * 64}});
        EXPECT_EQ(far.error, "") << x;
        EXPECT_EQ(far.grey(20, 170), 255);
    }
}

// Glyph 0 narrow, A and B 500 units wide, all advancing one em; A-B kerned by -210 units;
// hdmx gives A 100 pixels at 120 pixels an em.
FontRecipe kernRecipe(bool withKerning, bool withHdmx) {
    FontRecipe recipe;
    recipe.glyphs = {simpleGlyph({box(0, 0, 200, 1000)}), simpleGlyph({box(0, 0, 500, 1000)}),
                     simpleGlyph({box(0, 0, 500, 1000)})};
    recipe.advances = {1000, 1000, 1000};
    recipe.characters = {{'A', 1}, {'B', 2}};
    if (withKerning) recipe.kerning = {{1, 2, -210}};
    if (withHdmx) recipe.hdmx = {{120, {120, 100, 120}}};
    return recipe;
}

// Where the second glyph's ink begins on row 170: the first column that is not white, and
// whether that column is only partly covered.
struct InkStart {
    int column = -1;
    bool partial = false;
};

InkStart secondGlyphStart(const Drawing& d) {
    // The first glyph's ink ends by column 80 (A) or 44 (glyph 0); skip to the gap after it.
    int x = 20;
    while (x < kSide && d.grey(x, 170) != 255)
        ++x;
    while (x < kSide && d.grey(x, 170) == 255)
        ++x;
    return InkStart{x, x < kSide && d.grey(x, 170) != 0};
}

struct KerningCase {
    const char* name;
    const char* text;
    bool kerning, hdmx;
    Setting setting;
    InkStart expected;
};

TEST(Drawing, KerningAdvancesAndTheirRoundingUnderHinting) {
    // 120 points: an em of 120 pixels. The kerning is -210 × 7680 / 1000 = -1613/64 pixels.
    const Setting none{.points = 120};
    const Setting full{.points = 120, .fullHinting = true};
    const std::vector<KerningCase> cases = {
        {"kerned, unhinted: 20 + 120 - 25.2", "AB", true, false, none, {114, true}},
        {"kerned, hinted: the kerning becomes -25 pixels", "AB", true, false, full, {115, false}},
        {"no pair for B-A", "BA", true, false, none, {140, false}},
        {"no kern table", "AB", false, false, none, {140, false}},
        {"hdmx ignored without hinting", "AB", false, true, none, {140, false}},
        {"hdmx width under hinting", "AB", false, true, full, {120, false}},
        {"hdmx and kerning under hinting", "AB", true, true, full, {95, false}},
        {"hdmx only for its own size",
         "AB",
         false,
         true,
         Setting{.points = 110, .fullHinting = true},
         {130, false}},
        {"a character the map lacks draws glyph 0",
         "Z"
         "A",
         false,
         false,
         none,
         {140, false}},
    };
    for (const auto& c : cases) {
        const Drawing d =
            draw(testsupport::trueTypeFont(kernRecipe(c.kerning, c.hdmx)), c.text, c.setting);
        ASSERT_EQ(d.error, "") << c.name;
        const InkStart start = secondGlyphStart(d);
        EXPECT_EQ(start.column, c.expected.column) << c.name;
        EXPECT_EQ(start.partial, c.expected.partial) << c.name;
    }
    // Glyph 0's own shape, 200 units wide.
    const Drawing missing = draw(testsupport::trueTypeFont(kernRecipe(false, false)), "Z", none);
    EXPECT_EQ(missing.grey(20, 170), 0);
    EXPECT_EQ(missing.grey(43, 170), 0);
    EXPECT_EQ(missing.grey(44, 170), 255);
}

}  // namespace

namespace {

// Every byte of a small font with every kind of glyph and table changed in turn: each font is
// either refused or drawn, and nothing is ever read outside its data (the sanitizers see that).
TEST(Drawing, FontsWithAnyByteSpoiledAreRefusedOrDrawnSafely) {
    FontRecipe recipe = kernRecipe(true, true);
    recipe.glyphs.push_back(
        compositeGlyph({Component{.glyph = 1}, Component{.glyph = 2, .dx = 300}}));
    recipe.glyphs.push_back(
        simpleGlyph({box(0, 0, 600, 600), box(300, 300, 900, 900)}, Bytes{0x4B}));
    recipe.characters = {{'A', 1}, {'B', 2}, {'C', 3}, {'D', 4}};
    recipe.hdmx = {{40, {40, 40, 40, 40, 40}}};
    const Bytes good = testsupport::trueTypeFont(recipe);
    ASSERT_EQ(draw(good, "ABCDZ", Setting{.points = 40}).error, "");
    int drawn = 0;
    for (std::size_t at = 0; at < good.size(); ++at) {
        for (std::uint8_t value :
             {std::uint8_t{0x00}, std::uint8_t{0xFF}, static_cast<std::uint8_t>(good[at] + 1)}) {
            if (value == good[at]) continue;
            Bytes spoiled = good;
            spoiled[at] = value;
            for (bool hinting : {false, true}) {
                const Drawing d =
                    draw(spoiled, "ABCDZ", Setting{.points = 40, .fullHinting = hinting});
                if (d.error.empty()) ++drawn;
            }
        }
    }
    EXPECT_GT(drawn, 0);
}

}  // namespace
