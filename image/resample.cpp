#include "image/resample.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <numbers>
#include <vector>

namespace image {

namespace {

double sinc(double x) {
    const double px = std::numbers::pi * x;
    return std::abs(px) < 1.220703e-4 ? 1.0 : std::sin(px) / px;
}

// The taps of one output sample along an axis. Only one output's taps are held at a time: a
// long source line needs many taps, and all outputs' taps together could be large.
struct Taps {
    long long first = 0;                // first source index, before clamping
    std::vector<std::int64_t> weights;  // one per tap
    std::int64_t sum = 0;
};

struct Axis {
    double scale;    // source samples per output sample
    double stretch;  // below 1 when shrinking, widening the filter
    int taps;
    std::int64_t unit;  // 256 or 65536
};

Axis makeAxis(int sourceLength, int outputLength, std::int64_t unit) {
    const double scale = static_cast<double>(sourceLength) / outputLength;
    return {scale, std::min(1.0 / scale, 1.0), 6 * std::max(static_cast<int>(std::ceil(scale)), 1),
            unit};
}

void computeTaps(const Axis& axis, int j, Taps& taps) {
    const double centre = axis.scale * (j + 0.5) - 0.5;
    taps.first = static_cast<long long>(centre) - axis.taps / 2 + 1;
    taps.weights.resize(static_cast<std::size_t>(axis.taps));
    taps.sum = 0;
    for (int t = 0; t < axis.taps; ++t) {
        const double x = (centre - static_cast<double>(taps.first + t)) * axis.stretch;
        const auto weight = static_cast<std::int64_t>(lanczos3(x) * static_cast<double>(axis.unit));
        taps.weights[static_cast<std::size_t>(t)] = weight;
        taps.sum += weight;
    }
}

// Filters `count` lines of `in`. Along a line, samples lie `step` pixels apart; line `i` starts
// at pixel `i × lineStep`. The output has the same lines, each `outputLength` samples long,
// laid out the same way with `outStep` and `outLineStep`.
struct Pass {
    const std::uint16_t* in;
    std::uint16_t* out;
    int channels;
    int sourceLength;
    int outputLength;
    int count;
    std::size_t step, lineStep, outStep, outLineStep;
};

void runPass(const Pass& p, const Axis& axis, std::int64_t maxValue) {
    const auto nc = static_cast<std::size_t>(p.channels);
    const long long last = p.sourceLength - 1;
    Taps taps;
    for (int j = 0; j < p.outputLength; ++j) {
        computeTaps(axis, j, taps);
        const auto ju = static_cast<std::size_t>(j);
        for (int i = 0; i < p.count; ++i) {
            const std::uint16_t* line = p.in + static_cast<std::size_t>(i) * p.lineStep * nc;
            std::int64_t acc[4] = {0, 0, 0, 0};
            for (std::size_t t = 0; t < taps.weights.size(); ++t) {
                const long long k = std::clamp(taps.first + static_cast<long long>(t), 0LL, last);
                const std::uint16_t* s = line + static_cast<std::size_t>(k) * p.step * nc;
                for (std::size_t c = 0; c < nc; ++c)
                    acc[c] += taps.weights[t] * s[c];
            }
            std::uint16_t* o =
                p.out + (static_cast<std::size_t>(i) * p.outLineStep + ju * p.outStep) * nc;
            for (std::size_t c = 0; c < nc; ++c) {
                const std::int64_t value = taps.sum == 0 ? 0 : acc[c] / taps.sum;
                o[c] = static_cast<std::uint16_t>(std::clamp<std::int64_t>(value, 0, maxValue));
            }
        }
    }
}

}  // namespace

double lanczos3(double x) {
    if (x <= -3 || x >= 3) return 0;
    return sinc(x) * sinc(x / 3);
}

Image resampleLanczos3(const Image& source, int width, int height) {
    if ((source.width == width && source.height == height) || source.width <= 0 ||
        source.height <= 0 || width <= 0 || height <= 0) {
        return source;
    }
    const int nc = channels(source.format);
    if (source.samples.size() < static_cast<std::size_t>(source.width) *
                                    static_cast<std::size_t>(source.height) *
                                    static_cast<std::size_t>(nc)) {
        return source;  // not a whole picture: nothing to filter safely
    }
    const std::int64_t maxValue = maxSample(source.format);
    const std::int64_t unit = maxValue == 255 ? 256 : 65536;
    const auto sw = static_cast<std::size_t>(source.width);
    const auto sh = static_cast<std::size_t>(source.height);
    const auto w = static_cast<std::size_t>(width);
    const auto h = static_cast<std::size_t>(height);

    // Rows: source.width → width, for every source row.
    std::vector<std::uint16_t> rows(w * sh * static_cast<std::size_t>(nc));
    runPass(
        {source.samples.data(), rows.data(), nc, source.width, width, source.height, 1, sw, 1, w},
        makeAxis(source.width, width, unit), maxValue);

    // Columns of the intermediate image: source.height → height, for every output column.
    Image out{width, height, source.format,
              std::vector<std::uint16_t>(w * h * static_cast<std::size_t>(nc))};
    runPass({rows.data(), out.samples.data(), nc, source.height, height, width, w, 1, w, 1},
            makeAxis(source.height, height, unit), maxValue);
    return out;
}

}  // namespace image
