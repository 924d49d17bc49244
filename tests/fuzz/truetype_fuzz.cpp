// The TrueType acceptance checks, the character map and the glyph checks: every glyph the map
// gives and every glyph of the font is located and checked.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "font/glyph_check.h"
#include "font/truetype.h"
#include "tests/fuzz/mapped_characters.h"
#include "tests/fuzz/memory_file.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    auto font = font::parseTrueType(platform::ByteBuffer(data, data + size));
    if (!font) return 0;
    for (char32_t c : fuzzsupport::mappedCharacters(*font, 512)) {
        if (font::glyphIndex(*font, c) == 0) fuzzsupport::fail("mapped character lost its glyph");
    }
    font::GlyphChecks checks;
    for (std::uint32_t glyph = 0; glyph < font->numGlyphs; ++glyph) {
        const auto index = static_cast<std::uint16_t>(glyph);
        auto located = font::locateGlyph(*font, index);
        if (located) {
            const auto glyf = font::table(*font, font::Kept::glyf);
            if (located->offset > glyf.size() || located->length > glyf.size() - located->offset)
                fuzzsupport::fail("glyph located outside glyf");
        }
        (void)font::checkGlyph(*font, checks, index);
    }
    return 0;
}
