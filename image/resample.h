#pragma once

#include "image/image.h"

namespace image {

// Scales `source` to exactly `width` × `height` with a Lanczos-3 filter, each axis by its own
// factor (the aspect ratio is not kept): rows first into an intermediate image of the same
// format, then its columns. Pixel centres lie at half-integer positions, the filter is widened
// when shrinking, edges are clamped and integer weights (×256 for 8-bit samples, ×65536 for
// 16-bit ones) are normalised by their sum. An image that already has that size, or has no
// pixels, comes back unchanged.
Image resampleLanczos3(const Image& source, int width, int height);

// The Lanczos-3 kernel: sinc(x) · sinc(x / 3) for -3 < x < 3, else 0.
double lanczos3(double x);

}  // namespace image
