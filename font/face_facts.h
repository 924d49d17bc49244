#pragma once

// What a font file says about each of its faces, for listing a collection: names, vendor,
// embedding rights, glyph count, variation axes and the characters its `cmap` maps. Reads only
// the tables it needs (`name`, `OS/2`, `maxp`, `cmap`, `fvar`, `head`) of an sfnt file, a
// TrueType/OpenType collection, or a WOFF 1.0 / WOFF 2.0 container. Draws nothing.

#include <cstdint>
#include <expected>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

namespace font {

struct VariationAxis {
    std::string tag;  // e.g. "wght", trailing blanks kept as the font has them
    double minimum = 0;
    double defaultValue = 0;
    double maximum = 0;

    friend bool operator==(const VariationAxis&, const VariationAxis&) = default;
};

// An inclusive range of code points, first <= last.
using CodePointRange = std::pair<char32_t, char32_t>;

struct FaceFacts {
    std::uint32_t faceIndex = 0;  // 0 for a file of one face
    // "TTF", "OTF" (CFF outlines), "TTC", "OTC", "WOFF" or "WOFF2": the container, and for a
    // single sfnt or a collection's face its outlines (each face of a WOFF 2.0 collection is
    // "WOFF2").
    std::string format;

    // Name ID 1 of the Windows platform for each language, the last matching record winning as
    // in Typorin's naming: zh-CN 0x0804; zh-TW 0x0404, else zh-HK 0x0C04; ja 0x0411; ko 0x0412;
    // en 0x0409. Empty when the font has none.
    std::string familyZhCn, familyZhTw, familyJa, familyKo, familyEn;
    // The other names (IDs 4, 6, 2, 5, 8, 9, 0, 13, 14): the first US English Windows Unicode
    // record (encodings 0, 1, 10), else the first Windows Unicode record of that ID, else a
    // Macintosh Roman record (English first), decoded to UTF-8; empty if none.
    std::string fullName, postscriptName, style, version, manufacturer, designer, copyright,
        licence, licenceUrl;

    std::string vendor;  // OS/2 achVendID, trailing blanks and NULs dropped, non-ASCII as '?'
    std::optional<std::uint16_t> fsType;  // OS/2 fsType; nullopt without an OS/2 table
    std::uint32_t glyphs = 0;            // maxp numGlyphs; 0 without a maxp table
    std::vector<VariationAxis> axes;     // fvar; empty for a static face

    // Sorted, disjoint, non-adjacent ranges of the code points that the face's best Unicode
    // subtable (3/10, 0/4, 0/6, 3/1, 0/3, 0/2, 0/1, 0/0) maps to a glyph other than 0, none
    // above U+10FFFF. Formats 0, 4, 6, 10, 12 and 13; format 14 is checked and adds no code
    // points. No Unicode subtable: empty, not an error.
    std::vector<CodePointRange> mapped;

    friend bool operator==(const FaceFacts&, const FaceFacts&) = default;
};

// The faces of a whole font file's bytes, in collection order. A file the reader cannot take
// fails as a whole, with Typorin's words for the reason ("unsupported font format", a
// "truetype: ..." text, ...). Every count and offset in the file is checked before use;
// nothing it declares can make the reader allocate more than a bound of the file's size.
std::expected<std::vector<FaceFacts>, std::string> readFaceFacts(
    std::span<const std::uint8_t> file);

// A part of a file: `length` bytes from `offset`.
struct FileRange {
    std::uint64_t offset = 0, length = 0;
};

// What readFaceFacts reads of an sfnt font or a collection (TTF, OTF, TTC, OTC) of `fileSize`
// bytes, found from its first bytes `start`: the header, each face's table directory and the
// tables the facts come from, so that a large font need not be read whole (fontconfig too reads
// only those). Given a buffer of `fileSize` bytes holding these ranges, whatever the other bytes
// are, readFaceFacts gives what it gives for the whole file. Ranges past the file's end are left
// out (readFaceFacts refuses those tables). nullopt for other formats (WOFF keeps its tables
// compressed), when a directory lies beyond `start` and when there are more than a few thousand
// ranges: the whole file is to be read then.
std::optional<std::vector<FileRange>> factRanges(std::span<const std::uint8_t> start,
                                                 std::uint64_t fileSize);

// fsType in the words the catalogue shows: "可安装", "受限", "仅预览和打印" or "可编辑"
// (bits 1, 2, 3 as the OpenType OS/2 table defines them; "可安装" when fsType is 0); "" for
// nullopt.
std::string embeddingInWords(std::optional<std::uint16_t> fsType);

// How many code points of `set` (sorted, unique) lie in `mapped`.
std::size_t countCovered(std::span<const CodePointRange> mapped, std::span<const char32_t> set);

}  // namespace font
