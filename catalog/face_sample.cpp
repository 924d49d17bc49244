#include "catalog/face_sample.h"

#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>

#include "catalog/coverage.h"
#include "image/png_write.h"
#include "platform/file.h"
#include "platform/unicode.h"

namespace catalog {

namespace {

constexpr int kMargin = 12;
constexpr std::uint8_t kPaper = 255;  // black ink on white: the picture is grey alone

struct Line {
    std::string_view text;
    int emPixels;
    int baseline;
};

}  // namespace

SpecimenText specimenText(const font::FaceFacts& face, bool hanzi) {
    SpecimenText text;
    // The name the face gives itself in the first language it can also draw.
    for (const std::string* name : {&face.familyZhCn, &face.familyZhTw, &face.familyJa,
                                    &face.familyKo, &face.familyEn, &face.fullName}) {
        if (!name->empty() && mapsAll(face.mapped, *name)) {
            text.name = *name;
            break;
        }
    }
    if (text.name.empty())
        text.name = !face.familyEn.empty() ? face.familyEn : face.fullName;
    if (!face.style.empty() && face.style != "Regular" && face.style != "Normal")
        text.name += " " + face.style;

    static constexpr std::string_view kSimplified = "天地玄黄，宇宙洪荒。永和九年";
    static constexpr std::string_view kTraditional = "天地玄黃，宇宙洪荒。永和九年";
    static constexpr std::string_view kKana = "いろはにほへと ちりぬるを";
    static constexpr std::string_view kHangul = "다람쥐 헌 쳇바퀴에 타고파";
    static constexpr std::string_view kLatin = "The quick brown fox 0123456789";
    if (hanzi)
        text.sample = std::string(mapsAll(face.mapped, kSimplified) || !mapsAll(face.mapped, kTraditional)
                                      ? kSimplified
                                      : kTraditional) +
                      " Aa";
    else if (mapsAll(face.mapped, "いろは"))
        text.sample = kKana;
    else if (mapsAll(face.mapped, "다람쥐"))
        text.sample = kHangul;
    else
        text.sample = kLatin;
    return text;
}

struct SpecimenDrawer::State {
    FT_Library library = nullptr;
    image::PngWorkspace png;
    std::vector<std::uint8_t> grey;
};

namespace {

// Black ink of coverage `bitmap` laid over the grey picture with its top left corner at
// (x0, y0), the parts outside the picture left out.
void inkOver(std::vector<std::uint8_t>& grey, const FT_Bitmap& bitmap, int x0, int y0) {
    const int width = static_cast<int>(bitmap.width), rows = static_cast<int>(bitmap.rows);
    const int left = std::max(0, -x0), right = std::min(width, kSpecimenWidth - x0);
    const int top = std::max(0, -y0), bottom = std::min(rows, kSpecimenHeight - y0);
    for (int y = top; y < bottom; ++y) {
        const std::uint8_t* coverage = bitmap.buffer + static_cast<std::ptrdiff_t>(y) * bitmap.pitch;
        const std::size_t row = static_cast<std::size_t>(y0 + y) * kSpecimenWidth;
        for (int x = left; x < right; ++x) {
            // What is left of the paper's light, rounded: overlapping glyphs darken, as ink does.
            std::uint8_t& pixel = grey[row + static_cast<std::size_t>(x0 + x)];
            pixel = static_cast<std::uint8_t>((pixel * (255u - coverage[x]) + 127u) / 255u);
        }
    }
}

}  // namespace

SpecimenDrawer::SpecimenDrawer() : state_(std::make_unique<State>()) {
    if (FT_Init_FreeType(&state_->library) != 0) state_->library = nullptr;
}

SpecimenDrawer::~SpecimenDrawer() {
    if (state_->library) FT_Done_FreeType(state_->library);
}

std::expected<std::vector<std::uint8_t>, std::string> SpecimenDrawer::draw(
    std::span<const std::uint8_t> bytes, std::uint32_t faceIndex, const SpecimenText& text) {
    if (!state_->library) return std::unexpected("FreeType did not start");
    FT_Face face = nullptr;
    if (FT_New_Memory_Face(state_->library, bytes.data(), static_cast<FT_Long>(bytes.size()),
                           static_cast<FT_Long>(faceIndex), &face) != 0)
        return std::unexpected("FreeType cannot open the face");
    return drawFace(face, text);
}

namespace {

// FreeType's reading of an open file: only what it asks for, from where it asks.
unsigned long readForFreeType(FT_Stream stream, unsigned long offset, unsigned char* buffer,
                              unsigned long count) {
    const auto& file = *static_cast<const platform::File*>(stream->descriptor.pointer);
    if (count == 0) return offset <= stream->size ? 0 : 1;  // a seek: 0 when it can be done
    auto read = platform::readAt(file, offset, std::span(buffer, count));
    return read ? static_cast<unsigned long>(*read) : 0;
}

}  // namespace

std::expected<std::vector<std::uint8_t>, std::string> SpecimenDrawer::draw(
    const platform::File& file, std::uint64_t size, std::uint32_t faceIndex,
    const SpecimenText& text) {
    if (!state_->library) return std::unexpected("FreeType did not start");
    // FreeType keeps the stream's address until the face is done, within this call.
    FT_StreamRec stream{};
    stream.size = static_cast<unsigned long>(size);
    stream.descriptor.pointer = const_cast<platform::File*>(&file);
    stream.read = readForFreeType;
    FT_Open_Args args{};
    args.flags = FT_OPEN_STREAM;
    args.stream = &stream;
    FT_Face face = nullptr;
    if (FT_Open_Face(state_->library, &args, static_cast<FT_Long>(faceIndex), &face) != 0)
        return std::unexpected("FreeType cannot open the face");
    return drawFace(face, text);
}

std::expected<std::vector<std::uint8_t>, std::string> SpecimenDrawer::drawFace(
    FT_FaceRec_* face, const SpecimenText& text) {
    struct Closer {
        FT_Face face;
        ~Closer() { FT_Done_Face(face); }
    } closer{face};
    if (!FT_IS_SCALABLE(face)) return std::unexpected("the face has no outlines");

    std::vector<std::uint8_t>& grey = state_->grey;
    grey.assign(static_cast<std::size_t>(kSpecimenWidth) * kSpecimenHeight, kPaper);
    const Line lines[] = {{text.name, 40, 50}, {text.sample, 30, 106}};
    for (const Line& line : lines) {
        if (FT_Set_Pixel_Sizes(face, 0, static_cast<FT_UInt>(line.emPixels)) != 0) continue;
        std::int64_t pen = kMargin * 64;
        for (char32_t point : platform::codePointsOfUtf8(line.text)) {
            if (pen >= (kSpecimenWidth - kMargin) * 64) break;
            const FT_UInt glyph = FT_Get_Char_Index(face, point);
            if (glyph == 0) continue;
            // Unhinted: at these sizes the outlines look as well, and the font's instructions,
            // which cost more than the drawing, never run.
            if (FT_Load_Glyph(face, glyph, FT_LOAD_NO_BITMAP | FT_LOAD_NO_HINTING) != 0)
                continue;
            const FT_GlyphSlot slot = face->glyph;
            const std::int64_t advance = slot->advance.x;
            if (FT_Render_Glyph(slot, FT_RENDER_MODE_NORMAL) == 0 &&
                slot->bitmap.pixel_mode == FT_PIXEL_MODE_GRAY && slot->bitmap.pitch > 0)
                inkOver(grey, slot->bitmap, static_cast<int>((pen + 32) / 64) + slot->bitmap_left,
                        line.baseline - slot->bitmap_top);
            pen += advance;
        }
    }
    std::vector<std::uint8_t> png;
    auto written = image::writeGreyPng(
        {kSpecimenWidth, kSpecimenHeight, grey},
        [&](std::span<const std::uint8_t> piece) {
            png.insert(png.end(), piece.begin(), piece.end());
            return true;
        },
        // libdeflate's fastest level: a specimen comes out some 3 % larger in less than half of
        // level 6's time, which was a third of a first run's.
        state_->png, 1);
    if (!written) return std::unexpected(written.error());
    return png;
}

}  // namespace catalog
