// The facts of every face of a font file: collection header, sfnt, WOFF 1.0 and WOFF 2.0
// directories, and every table read behind them. What comes out must keep the promises of
// FaceFacts, and its size must stay within a bound of the input's. The ranges a large file is
// read by must give the same facts, or the same failure, whatever the bytes outside them.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "font/face_facts.h"
#include "tests/fuzz/memory_file.h"

namespace {

void checkRanges(const std::uint8_t* data, std::size_t size,
                 const std::expected<std::vector<font::FaceFacts>, std::string>& whole) {
    // A small first part, so that directories beyond it are met too.
    const auto ranges = font::factRanges({data, std::min<std::size_t>(size, 512)}, size);
    if (!ranges) return;
    std::vector<std::uint8_t> sparse(size, 0xA5);
    for (const font::FileRange& range : *ranges) {
        if (range.offset > size || range.length > size - range.offset)
            fuzzsupport::fail("a range beyond the file");
        std::copy_n(data + range.offset, range.length, sparse.begin() + static_cast<std::ptrdiff_t>(range.offset));
    }
    const auto fromRanges = font::readFaceFacts(sparse);
    if (fromRanges.has_value() != whole.has_value() ||
        (whole ? !(*fromRanges == *whole) : fromRanges.error() != whole.error()))
        fuzzsupport::fail("the ranges give other facts than the whole file");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    auto faces = font::readFaceFacts({data, size});
    checkRanges(data, size, faces);
    if (!faces) {
        if (faces.error().empty()) fuzzsupport::fail("a failure without a reason");
        return 0;
    }
    if (faces->empty()) fuzzsupport::fail("a font file of no faces");
    std::size_t ranges = 0;
    for (std::size_t i = 0; i < faces->size(); ++i) {
        const font::FaceFacts& face = (*faces)[i];
        if (face.format.empty()) fuzzsupport::fail("a face without a format");
        if (face.faceIndex != i) fuzzsupport::fail("faces out of order");
        for (std::size_t r = 0; r < face.mapped.size(); ++r) {
            const auto [first, last] = face.mapped[r];
            if (first > last || last > 0x10FFFF) fuzzsupport::fail("a range out of shape");
            if (r > 0 && first <= face.mapped[r - 1].second + 1)
                fuzzsupport::fail("ranges not sorted, disjoint and apart");
        }
        ranges += face.mapped.size();
        const char32_t probe[] = {0x41, 0x4E00, 0x10FFFF};
        if (font::countCovered(face.mapped, probe) > 3) fuzzsupport::fail("counted too many");
        (void)font::embeddingInWords(face.fsType);
    }
    if (ranges > 8 * size + (1u << 20)) fuzzsupport::fail("more ranges than the file allows");
    return 0;
}
