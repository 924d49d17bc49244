// Drawing: the characters a fuzzed font maps, as one line at two sizes, with and without full
// hinting, into a canvas, through the drawing context the preview uses.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "font/context.h"
#include "font/truetype.h"
#include "image/image.h"
#include "tests/fuzz/mapped_characters.h"

namespace {

// Used as canvas width, canvas height and clip size alike, so the three stay equal when it
// changes.
constexpr int kCanvasSize = 300;

// Picks the shortest form for the value; the lead byte takes the top bits and each later byte six
// more. Shifts bind tighter than the bitwise or, so U+4E00 gives 0xE0 | 4, 0x80 | 0x38 and 0x80 |
// 0, the bytes E4 B8 80.
void appendUtf8(std::string& out, char32_t c) {
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | c >> 6);
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += static_cast<char>(0xE0 | c >> 12);
        out += static_cast<char>(0x80 | (c >> 6 & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | c >> 18);
        out += static_cast<char>(0x80 | (c >> 12 & 0x3F));
        out += static_cast<char>(0x80 | (c >> 6 & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    auto font = font::parseTrueType(platform::ByteBuffer(data, data + size));
    if (!font) return 0;
    // Missing characters draw glyph 0, the font's own missing-glyph shape.
    std::string text = "\xE4\xB8\x80";  // 一
    for (char32_t c : fuzzsupport::mappedCharacters(*font, 64)) appendUtf8(text, c);

    // Both hinting passes draw on this one canvas, so later text blends over what is already
    // there.
    image::Canvas canvas = image::makeCanvas(kCanvasSize, kCanvasSize);
    for (const bool fullHinting : {false, true}) {
        font::Context context;
        // At 72 dots per inch a point is one pixel, so the sizes below are also pixel sizes.
        font::setDpi(context, 72);
        font::setFont(context, *font);
        // The clip covers exactly the canvas, because the callback below passes span positions on
        // without a check of its own.
        font::setClip(context, font::ClipRect{0, 0, kCanvasSize, kCanvasSize});
        font::setDestination(context, [&canvas](std::span<const font::CoverageSpan> spans) {
            for (const font::CoverageSpan& span : spans)
                image::runOver(canvas, span.x, span.y, span.length, {0, 0, 0, 255}, span.coverage);
        });
        font::setHinting(context, fullHinting);
        for (const double points : {120.0, 13.0}) {
            font::setFontSize(context, points);
            (void)font::drawString(context, text, font::Pen{10 * 64, 150 * 64});
        }
    }
    return 0;
}
