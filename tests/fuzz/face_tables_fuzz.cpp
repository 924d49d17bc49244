// The small tables of a face's facts, each reader given the same bytes: `fvar`, `OS/2`,
// `maxp` and `name`.
#include <cstddef>
#include <cstdint>

#include "font/face_tables.h"
#include "tests/fuzz/memory_file.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::span<const std::uint8_t> bytes(data, size);
    if (auto axes = font::readAxes(bytes)) {
        if (axes->size() * 20 > size) fuzzsupport::fail("more axes than the table holds");
        for (const font::VariationAxis& axis : *axes)
            if (axis.tag.size() != 4) fuzzsupport::fail("an axis tag of other than four bytes");
    }
    if (auto os2 = font::readOs2(bytes)) {
        if (os2->vendor.size() > 4) fuzzsupport::fail("a vendor of more than four bytes");
    }
    (void)font::readGlyphCount(bytes);
    if (auto names = font::readFaceNames(bytes)) {
        // Each name is one string of the table, at most three UTF-8 bytes a UTF-16 unit or
        // Mac Roman byte.
        for (const std::string* text : {&names->familyZhCn, &names->fullName, &names->copyright})
            if (text->size() > 3 * size) fuzzsupport::fail("a name longer than its table allows");
    }
    return 0;
}
