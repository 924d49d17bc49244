#include "image/png_filter.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdlib>

#include "platform/processor_features.h"

// On x86-64, filterRow comes in a version for processors with AVX2 too, with the whole filter
// choice compiled into it; which one runs is decided once, from what the processor reports.
// A plain function pointer rather than an ifunc: the same on Linux and Windows, with GCC and
// clang, and under ThreadSanitizer.
#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#define TYPORIN_AVX2_VERSION 1
#endif

namespace image {

namespace {

// Bytes filtered between two looks at whether a filter can still win. The loops over one
// block have a trip count the compiler knows, so that it vectorises them even at -O2.
constexpr std::size_t kBlock = 64;

// The Paeth predictor: of left, up and upLeft the one nearest to left + up - upLeft, ties
// going to left, then to up. Written with selects instead of branches, and in 16 bits (the
// distances lie within ±510), so that it vectorises eight bytes to a 128-bit register.
inline int paeth(int left, int up, int upLeft) {
    const auto l = static_cast<std::int16_t>(left), u = static_cast<std::int16_t>(up),
               ul = static_cast<std::int16_t>(upLeft);
    const auto distance = [](std::int16_t d) {
        return std::max(d, static_cast<std::int16_t>(-d));
    };
    const std::int16_t toLeft = distance(static_cast<std::int16_t>(u - ul));
    const std::int16_t toUp = distance(static_cast<std::int16_t>(l - ul));
    const std::int16_t toUpLeft = distance(static_cast<std::int16_t>(l + u - 2 * ul));
    const std::int16_t nearer = toUp < toLeft ? u : l;
    return toUpLeft < std::min(toLeft, toUp) ? ul : nearer;
}

// Byte `raw` less what filter F predicts for it from its neighbours: the byte one pixel to the
// left, the byte above, and the byte above that left one (0 outside the picture).
template <Filter F>
inline std::uint8_t filterByte(int raw, int left, int up, int upLeft) {
    int predicted = 0;
    if constexpr (F == Filter::Sub) predicted = left;
    if constexpr (F == Filter::Up) predicted = up;
    if constexpr (F == Filter::Average) predicted = (left + up) >> 1;
    if constexpr (F == Filter::Paeth) predicted = paeth(left, up, upLeft);
    return static_cast<std::uint8_t>(raw - predicted);
}

// A filtered byte read as a signed number, without its sign: 0 to 128.
inline unsigned magnitude(std::uint8_t b) {
    return std::min<unsigned>(b, static_cast<std::uint8_t>(-b));
}

// `row` and the row above it as filter F sees them, one pixel of `bpp` bytes to the left.
template <Filter F>
struct Rows {
    std::span<const std::uint8_t> row, previous;
    std::size_t bpp;

    // Byte i of the first pixel, which has no left neighbours.
    std::uint8_t first(std::size_t i) const { return filterByte<F>(row[i], 0, previous[i], 0); }
    // Byte i of any later pixel.
    std::uint8_t later(std::size_t i) const {
        return filterByte<F>(row[i], row[i - bpp], previous[i], previous[i - bpp]);
    }
};

// The sum of the magnitudes of the row's bytes filtered with F, or, as soon as the part summed
// reaches `limit`, that part: F cannot beat a filter whose sum is `limit` any more. With Keep,
// the filtered bytes summed so far are also written to `out`: all of them when the sum stays
// below `limit`.
template <Filter F, bool Keep>
std::uint64_t sumUpTo(const Rows<F>& rows, std::uint64_t limit, std::span<std::uint8_t> out) {
    const std::size_t length = rows.row.size(), head = std::min(rows.bpp, length);
    std::uint64_t sum = 0;
    for (std::size_t i = 0; i < head; ++i) {
        const std::uint8_t b = rows.first(i);
        if constexpr (Keep) out[i] = b;
        sum += magnitude(b);
    }
    std::size_t i = head;
    // Each block goes through a local buffer, which the compiler knows to overlap neither row.
    std::array<std::uint8_t, kBlock> block;
    for (; length - i >= kBlock && sum < limit; i += kBlock) {
        std::uint16_t blockSum = 0;  // at most 128 × kBlock
        for (std::size_t k = 0; k < kBlock; ++k) {
            block[k] = rows.later(i + k);
            blockSum = static_cast<std::uint16_t>(blockSum + magnitude(block[k]));
        }
        if constexpr (Keep)
            std::copy(block.begin(), block.end(), out.begin() + static_cast<std::ptrdiff_t>(i));
        sum += blockSum;
    }
    if (sum >= limit) return sum;
    for (; i < length; ++i) {
        const std::uint8_t b = rows.later(i);
        if constexpr (Keep) out[i] = b;
        sum += magnitude(b);
    }
    return sum;
}

// The filter of the rule (see chooseFilter); with Keep the row filtered with it ends in `out`,
// and `spare`, as long, holds the tries that lose.
template <bool Keep>
Filter choose(std::span<const std::uint8_t> row, std::span<const std::uint8_t> previous,
              int bpp, std::span<std::uint8_t> out, std::span<std::uint8_t> spare) {
    const auto step = static_cast<std::size_t>(bpp);
    std::span<std::uint8_t> bestBytes = out, tryBytes = spare;
    Filter best = Filter::Up;
    std::uint64_t least =
        sumUpTo<Filter::Up, Keep>(Rows<Filter::Up>{row, previous, step}, UINT64_MAX, bestBytes);
    // A later filter wins only with a smaller sum: strictly less, so a tie keeps the earlier.
    // The winner is never stopped early, so its bytes are complete.
    const auto tryFilter = [&]<Filter F>() {
        if (least == 0) return;
        const std::uint64_t sum = sumUpTo<F, Keep>(Rows<F>{row, previous, step}, least, tryBytes);
        if (sum < least) best = F, least = sum, std::swap(bestBytes, tryBytes);
    };
    tryFilter.template operator()<Filter::Paeth>();
    tryFilter.template operator()<Filter::None>();
    tryFilter.template operator()<Filter::Sub>();
    tryFilter.template operator()<Filter::Average>();
    if (Keep && bestBytes.data() != out.data())
        std::copy(bestBytes.begin(), bestBytes.end(), out.begin());
    return best;
}

template <Filter F>
void filterInto(const Rows<F>& rows, std::span<std::uint8_t> out) {
    sumUpTo<F, true>(rows, UINT64_MAX, out);
}

}  // namespace

Filter chooseFilter(std::span<const std::uint8_t> row, std::span<const std::uint8_t> previous,
                    int bpp) {
    return choose<false>(row, previous, bpp, {}, {});
}

namespace {

Filter filterRowBaseline(std::span<const std::uint8_t> row,
                         std::span<const std::uint8_t> previous, int bpp,
                         std::span<std::uint8_t> out, std::span<std::uint8_t> spare) {
    return choose<true>(row, previous, bpp, out, spare);
}

#ifdef TYPORIN_AVX2_VERSION
// flatten: the templates it calls are compiled into it, for AVX2 as well.
__attribute__((target("avx2"), flatten)) Filter filterRowAvx2(
    std::span<const std::uint8_t> row, std::span<const std::uint8_t> previous, int bpp,
    std::span<std::uint8_t> out, std::span<std::uint8_t> spare) {
    return choose<true>(row, previous, bpp, out, spare);
}

#endif

struct Versions {
    std::array<FilterRowVersion, 2> list;
    std::size_t count;
};

Versions usableVersions() {
    Versions v{{FilterRowVersion{"baseline", filterRowBaseline}}, 1};
#ifdef TYPORIN_AVX2_VERSION
    if (platform::avx2Usable()) v.list[v.count++] = FilterRowVersion{"avx2", filterRowAvx2};
#endif
    return v;
}

// Asked once; a static local is initialised once even when threads race to the first call.
const Versions& versions() {
    static const Versions v = usableVersions();
    return v;
}

}  // namespace

std::span<const FilterRowVersion> filterRowVersions() {
    const Versions& v = versions();
    return std::span(v.list).first(v.count);
}

Filter filterRow(std::span<const std::uint8_t> row, std::span<const std::uint8_t> previous,
                 int bpp, std::span<std::uint8_t> out, std::span<std::uint8_t> spare) {
    static const auto chosen = filterRowVersions().back().run;
    return chosen(row, previous, bpp, out, spare);
}

void applyFilter(Filter filter, std::span<const std::uint8_t> row,
                 std::span<const std::uint8_t> previous, int bpp, std::span<std::uint8_t> out) {
    const auto step = static_cast<std::size_t>(bpp);
    switch (filter) {
        case Filter::None:
            return filterInto(Rows<Filter::None>{row, previous, step}, out);
        case Filter::Sub:
            return filterInto(Rows<Filter::Sub>{row, previous, step}, out);
        case Filter::Up:
            return filterInto(Rows<Filter::Up>{row, previous, step}, out);
        case Filter::Average:
            return filterInto(Rows<Filter::Average>{row, previous, step}, out);
        case Filter::Paeth:
            return filterInto(Rows<Filter::Paeth>{row, previous, step}, out);
    }
}

}  // namespace image
