// The mapped ranges of a `cmap` table: formats 0, 4, 6, 10, 12, 13 and the check of 14.
#include <cstddef>
#include <cstdint>

#include "font/face_tables.h"
#include "tests/fuzz/memory_file.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    auto mapped = font::readMappedRanges({data, size});
    if (!mapped) return 0;
    // Groups and array entries cost bytes each; format 4's segments may share one glyph index
    // array, but their walk is bounded by the BMP.
    if (mapped->size() > size + 0x10000) fuzzsupport::fail("more ranges than bytes allow");
    for (std::size_t r = 0; r < mapped->size(); ++r) {
        const auto [first, last] = (*mapped)[r];
        if (first > last || last > 0x10FFFF) fuzzsupport::fail("a range out of shape");
        if (r > 0 && first <= (*mapped)[r - 1].second + 1)
            fuzzsupport::fail("ranges not sorted, disjoint and apart");
    }
    return 0;
}
