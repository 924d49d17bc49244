#include "font/rasteriser.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_DRIVER_H
#include FT_MODULE_H
#include FT_OUTLINE_H

#include <algorithm>
#include <limits>
#include <vector>

#include "font/metrics.h"

namespace font {

struct Rasteriser {
    const TrueTypeFont* font = nullptr;
    FT_Library library = nullptr;
    FT_Face face = nullptr;
    bool opened = false;
    std::string openError;
    std::int32_t sizeSet = 0;  // the em, in 1/64 pixel, last given to FreeType; 0 for none
    std::vector<CoverageSpan> spans;
};

void RasteriserDeleter::operator()(Rasteriser* rasteriser) const {
    if (rasteriser->face) FT_Done_Face(rasteriser->face);
    if (rasteriser->library) FT_Done_FreeType(rasteriser->library);
    delete rasteriser;
}

RasteriserHandle makeRasteriser(const TrueTypeFont& font) {
    RasteriserHandle rasteriser(new Rasteriser);
    rasteriser->font = &font;
    return rasteriser;
}

namespace {

// TrueType outlines are defined by the non-zero winding rule: where a font's contours overlap
// (composites, strokes of CJK glyphs, outlines from variable designs) the overlap is ink.
constexpr bool kEvenOddFill = false;

// FreeType's hinting engine takes ems of 1 to 65535 pixels; other sizes are drawn as scaled.
constexpr std::int32_t kSmallestHintedEm = 64;
constexpr std::int32_t kLargestHintedEm = 65535 * 64;

// FreeType's rasteriser refuses outlines that reach beyond 2^24 sixty-fourths of a pixel
// (262144 pixels) from the origin; such a glyph gets a text of ours instead.
constexpr std::int64_t kLargestCoordinate = std::int64_t{1} << 24;

// FreeType's own words for its errors: its error list, included once more as a table.
// clang-format off
const char* freetypeMessage(FT_Error error) {
#undef FTERRORS_H_
#define FT_ERRORDEF(e, v, s) {v, s},
#define FT_ERROR_START_LIST {
#define FT_ERROR_END_LIST {0, nullptr}};
    static const struct {
        int code;
        const char* message;
    } kMessages[] =
#include FT_ERRORS_H
    for (const auto& entry : kMessages) {
        if (entry.message && entry.code == FT_ERROR_BASE(error)) return entry.message;
    }
    return "unknown error";
}
// clang-format on

// The phrase for each fault of the font's instructions that FreeType reports.
struct HintingFault {
    int code;
    const char* phrase;
};

constexpr HintingFault kHintingFaults[] = {
    {FT_Err_Invalid_Opcode, "unrecognized instruction"},
    {FT_Err_Too_Few_Arguments, "stack underflow"},
    {FT_Err_Stack_Overflow, "stack overflow"},
    {FT_Err_Code_Overflow, "insufficient data"},
    {FT_Err_Bad_Argument, "invalid data"},
    {FT_Err_Divide_By_Zero, "division by zero"},
    {FT_Err_Invalid_Reference, "index out of range"},
    {FT_Err_Debug_OpCode, "unrecognized instruction"},
    {FT_Err_ENDF_In_Exec_Stream, "call stack underflow"},
    {FT_Err_Nested_DEFS, "nested FDEF"},
    {FT_Err_Invalid_CodeRange, "invalid data"},
    {FT_Err_Execution_Too_Long, "too many steps"},
    {FT_Err_Too_Many_Function_Defs, "index out of range"},
    {FT_Err_Too_Many_Instruction_Defs, "unsupported IDEF instruction"},
    {FT_Err_DEF_In_Glyf_Bytecode, "invalid data"},
};

// nullptr for errors of other kinds.
const char* hintingPhrase(FT_Error error) {
    for (const HintingFault& fault : kHintingFaults) {
        if (fault.code == FT_ERROR_BASE(error)) return fault.phrase;
    }
    return nullptr;
}

std::string glyphError(std::uint16_t glyph, FT_Error error, bool hinted) {
    if (hinted) {
        if (const char* phrase = hintingPhrase(error))
            return std::string(kRasteriserTag) + ": hinting: " + phrase;
    }
    return malformed(glyphName(glyph) + ": " + freetypeMessage(error));
}

std::expected<void, std::string> open(Rasteriser& rasteriser) {
    if (rasteriser.opened) {
        if (rasteriser.openError.empty()) return {};
        return std::unexpected(rasteriser.openError);
    }
    rasteriser.opened = true;
    auto fail = [&](const char* what, FT_Error error) -> std::expected<void, std::string> {
        rasteriser.openError = malformed(std::string(what) + ": " + freetypeMessage(error));
        return std::unexpected(rasteriser.openError);
    };
    if (FT_Error error = FT_Init_FreeType(&rasteriser.library))
        return fail("starting the outline engine", error);
    // The classic interpreter runs a font's instructions as written, in both directions.
    FT_UInt interpreter = TT_INTERPRETER_VERSION_35;
    if (FT_Error error =
            FT_Property_Set(rasteriser.library, "truetype", "interpreter-version", &interpreter))
        return fail("choosing the TrueType interpreter", error);
    const auto& bytes = rasteriser.font->bytes;
    if (FT_Error error =
            FT_New_Memory_Face(rasteriser.library, bytes.data(), static_cast<FT_Long>(bytes.size()),
                               0, &rasteriser.face))
        return fail("opening the font", error);
    return {};
}

struct SpanCollector {
    std::vector<CoverageSpan>* spans;
};

void collectSpans(int y, int count, const FT_Span* spans, void* user) {
    auto& out = *static_cast<SpanCollector*>(user)->spans;
    for (int i = 0; i < count; ++i)
        out.push_back(CoverageSpan{spans[i].x, y, spans[i].len, spans[i].coverage});
}

std::int64_t floorDiv64(std::int64_t v) {
    return v >= 0 ? v / 64 : -((-v + 63) / 64);
}

}  // namespace

std::expected<void, std::string> drawGlyph(Rasteriser& rasteriser, std::uint16_t glyph,
                                           const GlyphPlacement& placement, ClipRect clip,
                                           const CoverageSink& sink) {
    if (auto opened = open(rasteriser); !opened) return opened;
    FT_Face face = rasteriser.face;
    const std::int32_t scale = placement.scale;
    const bool hintableSize = scale >= kSmallestHintedEm && scale <= kLargestHintedEm;
    const bool hinted = placement.fullHinting && hintableSize;
    // A few old CJK fonts assemble their glyphs with instructions; FreeType runs those even
    // when hinting is off, which needs the size set.
    const bool freetypeScales = hintableSize && (hinted || FT_IS_TRICKY(face));

    FT_Int32 flags = FT_LOAD_NO_SCALE;
    if (freetypeScales) {
        if (rasteriser.sizeSet != scale) {
            FT_Size_RequestRec request{};
            request.type = FT_SIZE_REQUEST_TYPE_NOMINAL;
            request.width = request.height = scale;
            if (FT_Error error = FT_Request_Size(face, &request))
                return std::unexpected(glyphError(glyph, error, hinted));
            rasteriser.sizeSet = scale;
        }
        flags = FT_LOAD_NO_BITMAP | FT_LOAD_NO_AUTOHINT;
        flags |= hinted ? FT_LOAD_PEDANTIC | FT_LOAD_TARGET_NORMAL : FT_LOAD_NO_HINTING;
    }
    FT_Error error = FT_Load_Glyph(face, glyph, flags);
    // A glyph program that reads a CVT entry or storage cell beyond its table, or names a point
    // that does not exist, is refused only by FreeType's pedantic mode; the ordinary mode reads 0
    // or skips the instruction, as renderers do. Widely used fonts (the Noto families among them)
    // read a CVT entry at a negative index in their missing-glyph program: drawn as hinted
    // everywhere else, such glyphs must not empty the preview.
    if (error && hinted && FT_ERROR_BASE(error) == FT_Err_Invalid_Reference)
        error = FT_Load_Glyph(face, glyph, static_cast<FT_Int32>(flags & ~FT_LOAD_PEDANTIC));
    if (error) return std::unexpected(glyphError(glyph, error, hinted));
    FT_GlyphSlot slot = face->glyph;
    if (slot->format != FT_GLYPH_FORMAT_OUTLINE) return {};
    FT_Outline& outline = slot->outline;
    if (outline.n_points <= 0 || outline.n_contours <= 0) return {};

    // Scale the points from font units unless FreeType did, and turn y downward.
    const std::span<FT_Vector> points(outline.points, static_cast<std::size_t>(outline.n_points));
    std::vector<std::int64_t> placed(2 * points.size());
    std::int64_t xMin = std::numeric_limits<std::int64_t>::max(), yMin = xMin;
    std::int64_t xMax = std::numeric_limits<std::int64_t>::min(), yMax = xMax;
    const std::uint16_t unitsPerEm = rasteriser.font->unitsPerEm;
    for (std::size_t i = 0; i < points.size(); ++i) {
        std::int64_t x = points[i].x, y = points[i].y;
        if (!freetypeScales) x = scaled(x, scale, unitsPerEm), y = scaled(y, scale, unitsPerEm);
        y = -y;
        placed[2 * i] = x, placed[2 * i + 1] = y;
        xMin = std::min(xMin, x), xMax = std::max(xMax, x);
        yMin = std::min(yMin, y), yMax = std::max(yMax, y);
    }
    constexpr std::int64_t kLowest = std::numeric_limits<std::int32_t>::min();
    constexpr std::int64_t kHighest = std::numeric_limits<std::int32_t>::max();
    // A glyph's bounds are 32-bit numbers in 1/64 pixel; at a scale where they do not fit, the
    // glyph has no sound bounds.
    if (xMin < kLowest || yMin < kLowest || xMax > kHighest || yMax > kHighest)
        return std::unexpected(std::string(kRasteriserTag) + ": negative sized glyph");
    // Then its origin goes to the pen.
    xMin += placement.x, xMax += placement.x;
    yMin += placement.y, yMax += placement.y;
    if (floorDiv64(xMax) < clip.x0 || floorDiv64(xMin) >= clip.x1 || floorDiv64(yMax) < clip.y0 ||
        floorDiv64(yMin) >= clip.y1)
        return {};  // wholly outside the picture
    if (-xMin > kLargestCoordinate || xMax > kLargestCoordinate || -yMin > kLargestCoordinate ||
        yMax > kLargestCoordinate) {
        return std::unexpected(
            unsupported(glyphName(glyph) + " is too large to draw at this size"));
    }
    for (std::size_t i = 0; i < points.size(); ++i) {
        placed[2 * i] += placement.x;
        placed[2 * i + 1] += placement.y;
    }
    for (std::size_t i = 0; i < points.size(); ++i) {
        points[i].x = static_cast<FT_Pos>(placed[2 * i]);
        points[i].y = static_cast<FT_Pos>(placed[2 * i + 1]);
    }
    if (kEvenOddFill)
        outline.flags |= FT_OUTLINE_EVEN_ODD_FILL;
    else
        outline.flags &= ~FT_OUTLINE_EVEN_ODD_FILL;

    rasteriser.spans.clear();
    SpanCollector collector{&rasteriser.spans};
    FT_Raster_Params params{};
    params.source = &outline;
    params.flags = FT_RASTER_FLAG_AA | FT_RASTER_FLAG_DIRECT | FT_RASTER_FLAG_CLIP;
    params.gray_spans = &collectSpans;
    params.user = &collector;
    params.clip_box = FT_BBox{clip.x0, clip.y0, clip.x1, clip.y1};
    if (FT_Error rendering = FT_Outline_Render(rasteriser.library, &outline, &params))
        return std::unexpected(glyphError(glyph, rendering, false));
    if (!rasteriser.spans.empty()) sink(rasteriser.spans);
    return {};
}

}  // namespace font
