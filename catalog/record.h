#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace catalog {

// One face as the catalogue lists it: a row of fonts.csv and an entry of the page.
struct FaceRow {
    std::uint32_t face = 0;
    std::string format;
    std::string familyZhCn, familyZhTw, familyJa, familyKo, familyEn;
    std::string fullName, postscriptName, style, version, manufacturer, designer, vendor;
    std::string embedding;  // fsType in words
    std::string copyright, licence, licenceUrl;
    std::uint32_t glyphs = 0;
    std::string axes;  // "wght 100–900, wdth 75–100"; empty for a static face
    std::uint64_t gb2312 = 0, tgh8105 = 0, tgh3500 = 0, big5 = 0, cjkUnified = 0;
    std::string lacking3500;  // the level-one characters it lacks, when it has any hanzi
    std::string specimen;     // file name of its specimen in the output folder; "" for none

    // Filled in once the whole collection is known.
    std::string duplicateOf, sameFamilyAs;
};

// One font file: what the run learnt of it.
struct FileRecord {
    std::string path;      // relative to the catalogued folder, the system's separators
    std::uint64_t size = 0;
    std::int64_t modified = 0;  // the file stamp's own unit
    std::uint64_t hash = 0;     // XXH3 of the bytes, when `hashed`
    bool hashed = false;        // only files of a size another file has are hashed
    std::string error;          // why the reader refused the file; then `faces` is empty
    std::vector<FaceRow> faces;
    bool fromCache = false;
};

}  // namespace catalog
