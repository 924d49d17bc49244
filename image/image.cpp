/*
 * Draws into an 8-bit premultiplied RGBA canvas: fills, masked or constant-coverage blends, and
 * image copies. The rectangle calls first pass through clip, which trims the target and moves the
 * source corner with it, and then walk rows with raw pointers, so no bounds are tested per pixel.
 * The run call trims its single row itself. Blending shares one 16-bit routine, while fills and
 * pastes overwrite. All rely on the canvas's pixel vector matching its width and height.
 */
#include "image/image.h"

#include <algorithm>
#include <cstddef>

namespace image {

int channels(Format format) {
    return format == Format::Grey8 || format == Format::Grey16 ? 1 : 4;
}

std::uint16_t maxSample(Format format) {
    return format == Format::Grey8 || format == Format::Rgba8 ? 255 : 65535;
}

// Negative sizes become 0 and give an empty canvas. The factors are widened before multiplying, so
// the byte count is not computed in int.
Canvas makeCanvas(int width, int height) {
    width = std::max(width, 0);
    height = std::max(height, 0);
    return Canvas{width, height,
                  std::vector<std::uint8_t>(static_cast<std::size_t>(width) *
                                            static_cast<std::size_t>(height) * 4)};
}

namespace {

// The part of `r` that lies on the canvas and whose source pixels (a `sourceWidth` ×
// `sourceHeight` picture, `sourcePoint` at the corner of `r`) exist; `sourcePoint` moves with
// the clipped corner. False when nothing is left.
bool clip(Rect& r, Point& sourcePoint, const Canvas& canvas, long long sourceWidth,
          long long sourceHeight) {
    // Work in long long, since coordinates near the int limits would overflow when negated or
    // added.
    long long x0 = r.x0, y0 = r.y0, x1 = r.x1, y1 = r.y1;
    long long sx = sourcePoint.x, sy = sourcePoint.y;
    // Moving the left edge right by some amount moves the source column by the same amount, so x0
    // - sx stays constant. With x0 = -3 and sx = 2, the result is x0 = 0 and sx = 5.
    if (x0 < 0) sx -= x0, x0 = 0;
    if (y0 < 0) sy -= y0, y0 = 0;
    x1 = std::min<long long>(x1, canvas.width);
    y1 = std::min<long long>(y1, canvas.height);
    // A source corner left of or above the picture has no pixels there, so the target edge
    // advances instead.
    if (sx < 0) x0 -= sx, sx = 0;
    if (sy < 0) y0 -= sy, sy = 0;
    // The bound is the canvas column just past the source's last one: with x0 = 0, sx = 5 and a
    // width of 8, x1 is at most 3.
    x1 = std::min(x1, x0 + sourceWidth - sx);
    y1 = std::min(y1, y0 + sourceHeight - sy);
    if (x0 >= x1 || y0 >= y1) return false;
    r = Rect{static_cast<int>(x0), static_cast<int>(y0), static_cast<int>(x1),
             static_cast<int>(y1)};
    sourcePoint = Point{static_cast<int>(sx), static_cast<int>(sy)};
    return true;
}

// Byte index of a pixel: on a canvas 10 wide, (3, 2) is pixel 23, byte 92.
std::size_t pixelOffset(const Canvas& canvas, int x, int y) {
    return (static_cast<std::size_t>(y) * static_cast<std::size_t>(canvas.width) +
            static_cast<std::size_t>(x)) *
           4;
}

}  // namespace

void fillSource(Canvas& canvas, Rect r, Colour colour) {
    // A fill has no source picture to run out of: only the canvas bounds it.
    Point unused;
    // Larger than any distance between int coordinates, so the source bounds in clip never shorten
    // the fill.
    constexpr long long kUnbounded = 1LL << 40;
    if (!clip(r, unused, canvas, kUnbounded, kUnbounded)) return;
    for (int y = r.y0; y < r.y1; ++y) {
        std::uint8_t* p = &canvas.pixels[pixelOffset(canvas, r.x0, y)];
        for (int x = r.x0; x < r.x1; ++x, p += 4) {
            p[0] = colour.r, p[1] = colour.g, p[2] = colour.b, p[3] = colour.a;
        }
    }
}

namespace {

constexpr std::uint32_t kMax16 = 0xffff;

// The colour widened to 16 bits: v * 257 maps 0..255 onto 0..65535 exactly.
struct Source16 {
    std::uint32_t c[4];
    explicit Source16(Colour colour)
        : c{colour.r * 257u, colour.g * 257u, colour.b * 257u, colour.a * 257u} {}
};

// Porter-Duff source-over of one pixel with coverage `m` as the source's alpha.
void overPixel(std::uint8_t* p, const Source16& source, std::uint8_t m) {
    // Scales coverage like the colour: 255 becomes 65535, which stands for 1.
    const std::uint32_t k = m * 257u;
    // What the destination keeps: 1 - source alpha × coverage.
    const std::uint32_t keep = kMax16 - source.c[3] * k / kMax16;
    for (int c = 0; c < 4; ++c) {
        const std::uint64_t d = p[c] * 257u;
        // The sum of two such products can pass 32 bits, hence the 64-bit type. Opaque 255 at
        // coverage 128 over 0 gives 32896, stored as 128.
        const std::uint64_t out = (d * keep + std::uint64_t{source.c[c]} * k) / kMax16;
        // The clamp matters when a colour channel exceeds its alpha, where the sum could pass
        // 65535 and wrap in the byte.
        p[c] = static_cast<std::uint8_t>(std::min<std::uint64_t>(out, kMax16) >> 8);
    }
}

}  // namespace

void maskOver(Canvas& canvas, Rect r, Colour colour, const Mask& mask, Point maskPoint) {
    // A mask with fewer bytes than its size calls for draws nothing. Negative dimensions count as
    // 0 here, and clip then finds nothing left.
    if (mask.coverage.size() < static_cast<std::size_t>(std::max(mask.width, 0)) *
                                   static_cast<std::size_t>(std::max(mask.height, 0))) {
        return;
    }
    if (!clip(r, maskPoint, canvas, mask.width, mask.height)) return;
    const Source16 source(colour);
    for (int y = r.y0; y < r.y1; ++y) {
        const std::uint8_t* m = &mask.coverage[static_cast<std::size_t>(maskPoint.y + (y - r.y0)) *
                                                   static_cast<std::size_t>(mask.width) +
                                               static_cast<std::size_t>(maskPoint.x)];
        std::uint8_t* p = &canvas.pixels[pixelOffset(canvas, r.x0, y)];
        for (int x = r.x0; x < r.x1; ++x, p += 4, ++m) {
            // Zero coverage would leave the pixel unchanged, so skipping it only saves work.
            if (*m != 0) overPixel(p, source, *m);
        }
    }
}

void runOver(Canvas& canvas, int x, int y, int length, Colour colour, std::uint8_t coverage) {
    if (coverage == 0 || y < 0 || y >= canvas.height) return;
    const long long x0 = std::max<long long>(x, 0);
    // Widened before adding, so x + length cannot overflow; a zero or negative length leaves an
    // empty run.
    const long long x1 = std::min<long long>(static_cast<long long>(x) + length, canvas.width);
    if (x0 >= x1) return;
    std::uint8_t* p = &canvas.pixels[pixelOffset(canvas, static_cast<int>(x0), y)];
    if (coverage == 255 && colour.a == 255) {
        // Nothing of the pixel below shows through: the over arithmetic gives the colour
        // itself, exactly. Most of a large glyph's ink is such runs.
        for (long long i = x0; i < x1; ++i, p += 4)
            p[0] = colour.r, p[1] = colour.g, p[2] = colour.b, p[3] = colour.a;
        return;
    }
    const Source16 source(colour);
    for (long long i = x0; i < x1; ++i, p += 4)
        overPixel(p, source, coverage);
}

void pasteSource(Canvas& canvas, Rect r, const Image& source, Point sourcePoint) {
    const std::size_t n = static_cast<std::size_t>(channels(source.format));
    // Negative sizes are refused before the casts, which would turn them into huge unsigned
    // values.
    if (source.width < 0 || source.height < 0 ||
        source.samples.size() <
            static_cast<std::size_t>(source.width) * static_cast<std::size_t>(source.height) * n) {
        return;
    }
    if (!clip(r, sourcePoint, canvas, source.width, source.height)) return;
    // 16-bit samples lose their low byte, so 0x1234 is stored as 0x12; 8-bit ones pass unchanged.
    const int shift = maxSample(source.format) == 255 ? 0 : 8;
    for (int y = r.y0; y < r.y1; ++y) {
        // Uses the corner as clip moved it, so it matches r.x0 and r.y0 after trimming.
        const std::uint16_t* s =
            &source.samples[(static_cast<std::size_t>(sourcePoint.y + (y - r.y0)) *
                                 static_cast<std::size_t>(source.width) +
                             static_cast<std::size_t>(sourcePoint.x)) *
                            n];
        std::uint8_t* p = &canvas.pixels[pixelOffset(canvas, r.x0, y)];
        for (int x = r.x0; x < r.x1; ++x, p += 4, s += n) {
            if (n == 1) {
                p[0] = p[1] = p[2] = static_cast<std::uint8_t>(s[0] >> shift);
                p[3] = 255;
            } else {
                for (int c = 0; c < 4; ++c)
                    p[c] = static_cast<std::uint8_t>(s[c] >> shift);
            }
        }
    }
}

}  // namespace image
