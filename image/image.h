#pragma once

#include <cstdint>
#include <span>
#include <vector>

namespace image {

// How the samples of an Image are laid out. The RGBA kinds hold colour premultiplied by alpha.
enum class Format { Grey8, Grey16, Rgba8, Rgba16 };

int channels(Format format);             // 1 or 4
std::uint16_t maxSample(Format format);  // 255 or 65535

// A decoded or resampled picture: `width` × `height` pixels of `channels(format)` samples each,
// row by row, every sample within 0..maxSample(format).
struct Image {
    int width = 0;
    int height = 0;
    Format format = Format::Rgba8;
    std::vector<std::uint16_t> samples;
};

struct Point {
    int x = 0, y = 0;
};

// Pixels x0 <= x < x1, y0 <= y < y1.
struct Rect {
    int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
};

// A premultiplied 8-bit colour.
struct Colour {
    std::uint8_t r = 0, g = 0, b = 0, a = 0;
};

// The picture being drawn: 8-bit premultiplied RGBA, four bytes a pixel, row by row.
struct Canvas {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> pixels;
};

// A canvas of that size with every pixel (0, 0, 0, 0).
Canvas makeCanvas(int width, int height);

// 8-bit coverage, one byte a pixel, row by row.
struct Mask {
    int width = 0;
    int height = 0;
    std::span<const std::uint8_t> coverage;  // width × height bytes
};

// Each pixel of `r` that lies on the canvas becomes `colour`.
void fillSource(Canvas& canvas, Rect r, Colour colour);

// Porter-Duff source-over of `colour` with the mask's coverage as its alpha, in 16 bits a
// channel. Mask pixel `maskPoint` lands on the top-left corner of `r`; only pixels inside `r`,
// the canvas and the mask are touched.
void maskOver(Canvas& canvas, Rect r, Colour colour, const Mask& mask, Point maskPoint);

// The same over `length` pixels of row `y` from column `x` on, all covered by `coverage`; the
// part off the canvas is left out.
void runOver(Canvas& canvas, int x, int y, int length, Colour colour, std::uint8_t coverage);

// Each pixel of `r` on the canvas is replaced by the image's pixel, alpha included; image pixel
// `sourcePoint` lands on the top-left corner of `r`. Grey becomes equal red, green and blue;
// 16-bit samples give their high byte.
void pasteSource(Canvas& canvas, Rect r, const Image& source, Point sourcePoint);

}  // namespace image
