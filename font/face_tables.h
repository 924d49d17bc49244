#pragma once

// The readers of single tables behind readFaceFacts, each over one table's bytes, exposed for
// their tests and fuzz targets. Failures are the rasteriser's "truetype: ..." texts.

#include <cstdint>
#include <expected>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "font/face_facts.h"

namespace font {

// The code points that the best Unicode subtable of a `cmap` table maps to a glyph other
// than 0, as sorted, disjoint, non-adjacent ranges; no ranges when no Unicode subtable is
// there. A variation-sequence subtable (format 14), where present, is checked and adds
// nothing. The result never holds more ranges than the chosen subtable has bytes, or for
// format 4 (whose segments may share a glyph index array) than the BMP has code points.
std::expected<std::vector<CodePointRange>, std::string> readMappedRanges(
    std::span<const std::uint8_t> cmap);

struct Os2Facts {
    std::string vendor;  // achVendID, trailing blanks and NULs dropped
    std::uint16_t fsType = 0;
};

// `OS/2` of any version: only the fields read (up to achVendID) must lie within it.
std::expected<Os2Facts, std::string> readOs2(std::span<const std::uint8_t> os2);

// `maxp` of version 0.5 or 1.0: numGlyphs.
std::expected<std::uint16_t, std::string> readGlyphCount(std::span<const std::uint8_t> maxp);

// `fvar`: its axis records, every one of which must lie within the table.
std::expected<std::vector<VariationAxis>, std::string> readAxes(
    std::span<const std::uint8_t> fvar);

// The face's names from a `name` table, as FaceFacts describes them.
struct FaceNames {
    std::string familyZhCn, familyZhTw, familyJa, familyKo, familyEn;
    std::string fullName, postscriptName, style, version, manufacturer, designer, copyright,
        licence, licenceUrl;
};
std::expected<FaceNames, std::string> readFaceNames(std::span<const std::uint8_t> name);

}  // namespace font
