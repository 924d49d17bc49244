#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

namespace image {

enum class Filter : std::uint8_t { None = 0, Sub = 1, Up = 2, Average = 3, Paeth = 4 };

// The filter whose output for `row`, read as signed bytes, has the smallest sum of absolute
// values; tried in the order Up, Paeth, None, Sub, Average, the earlier kept on a tie.
// `previous` is the row above, as long as `row` (zeros for the first row); `bpp` is the
// number of bytes a pixel. Allocates nothing.
Filter chooseFilter(std::span<const std::uint8_t> row, std::span<const std::uint8_t> previous,
                    int bpp);

// The filter that chooseFilter gives, with `row` filtered by it written to `out`, in one
// pass: each filter's bytes are kept as its sum is taken. `out` and `spare`, a scratch row, are
// as long as `row`.
Filter filterRow(std::span<const std::uint8_t> row, std::span<const std::uint8_t> previous,
                 int bpp, std::span<std::uint8_t> out, std::span<std::uint8_t> spare);

// filterRow compiled for one kind of processor.
struct FilterRowVersion {
    const char* name;
    Filter (*run)(std::span<const std::uint8_t> row, std::span<const std::uint8_t> previous,
                  int bpp, std::span<std::uint8_t> out, std::span<std::uint8_t> spare);
};

// The versions of filterRow that this processor can run, the baseline first and the one that
// filterRow runs last. The processor is asked once, at the first call.
std::span<const FilterRowVersion> filterRowVersions();

// Writes `row` filtered with `filter` to `out`, which is as long as `row`.
void applyFilter(Filter filter, std::span<const std::uint8_t> row,
                 std::span<const std::uint8_t> previous, int bpp, std::span<std::uint8_t> out);

}  // namespace image
