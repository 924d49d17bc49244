// The small tables a face's facts come from: `OS/2`, `maxp`, `fvar` and `name`.
#include <array>
#include <cstdint>
#include <utility>

#include "font/byte_reader.h"
#include "font/face_tables.h"
#include "font/name_table.h"
#include "font/truetype.h"

namespace font {

namespace {

std::unexpected<std::string> bad(std::string_view detail) {
    return std::unexpected(malformed(detail));
}

constexpr std::size_t kFsTypeOffset = 8;
constexpr std::size_t kVendorOffset = 58;

constexpr std::uint16_t kPlatformMacintosh = 1;
constexpr std::uint16_t kPlatformWindows = 3;
constexpr std::uint16_t kLanguageEnglishUs = 0x0409;

// UTF-16 encodings of the Windows platform: symbol, BMP, full repertoire.
bool windowsUtf16(const NameRecord& record) {
    return record.platformId == kPlatformWindows &&
           (record.encodingId == 0 || record.encodingId == 1 || record.encodingId == 10);
}

// A name other than the family: the US English Windows record, else the first Windows UTF-16
// record of any language, else a Macintosh Roman record (English first).
std::string otherName(std::span<const NameRecord> records, std::uint16_t nameId) {
    const NameRecord* english = nullptr;
    const NameRecord* windows = nullptr;
    const NameRecord* macEnglish = nullptr;
    const NameRecord* mac = nullptr;
    for (const NameRecord& record : records) {
        if (record.nameId != nameId) continue;
        if (windowsUtf16(record)) {
            if (!english && record.languageId == kLanguageEnglishUs) english = &record;
            if (!windows) windows = &record;
        } else if (record.platformId == kPlatformMacintosh && record.encodingId == 0) {
            if (!macEnglish && record.languageId == 0) macEnglish = &record;
            if (!mac) mac = &record;
        }
    }
    if (english) return decodeUtf16BigEndian(english->string);
    if (windows) return decodeUtf16BigEndian(windows->string);
    if (macEnglish) return decodeMacRoman(macEnglish->string);
    if (mac) return decodeMacRoman(mac->string);
    return {};
}

// A family name exactly as Typorin reads it for renaming.
std::string family(std::span<const NameRecord> records, std::uint16_t languageId) {
    const NameRecord* record = windowsFamilyRecord(records, languageId);
    return record ? recordText(*record) : std::string();
}

}  // namespace

std::expected<Os2Facts, std::string> readOs2(std::span<const std::uint8_t> os2) {
    // Every version, from Apple's 68-byte first one on, has both fields at these places.
    if (os2.size() < kVendorOffset + 4) return bad("bad OS/2 length: " + std::to_string(os2.size()));
    Os2Facts facts;
    facts.fsType = *ByteReader(os2, kFsTypeOffset).u16();
    const auto vendor = os2.subspan(kVendorOffset, 4);
    std::size_t length = 4;
    while (length > 0 && (vendor[length - 1] == ' ' || vendor[length - 1] == 0)) --length;
    // Four bytes meant as ASCII; others would not be text in a listing.
    for (std::size_t i = 0; i < length; ++i)
        facts.vendor += vendor[i] >= 0x20 && vendor[i] < 0x7F ? static_cast<char>(vendor[i]) : '?';
    return facts;
}

std::expected<std::uint16_t, std::string> readGlyphCount(std::span<const std::uint8_t> maxp) {
    // Version 0.5 (CFF outlines) has 6 bytes, version 1.0 32; both start with numGlyphs.
    if (maxp.size() < 6) return bad("bad maxp length: " + std::to_string(maxp.size()));
    return *ByteReader(maxp, 4).u16();
}

std::expected<std::vector<VariationAxis>, std::string> readAxes(
    std::span<const std::uint8_t> fvar) {
    ByteReader header(fvar);
    auto major = header.u16();
    header.skip(2);  // minor version
    auto axesOffset = header.u16();
    header.skip(2);  // reserved
    auto count = header.u16();
    auto size = header.u16();
    if (!major || !axesOffset || !count || !size)
        return bad("bad fvar length: " + std::to_string(fvar.size()));
    if (*major != 1) return std::unexpected(unsupported("fvar version: " + std::to_string(*major)));
    // A record has 20 bytes; a later minor version may make it longer, never shorter.
    if (*size < 20) return bad("bad fvar axisSize: " + std::to_string(*size));
    if (*axesOffset > fvar.size() || (fvar.size() - *axesOffset) / *size < *count)
        return bad("fvar axes run past the end of the table");
    std::vector<VariationAxis> axes;
    axes.reserve(*count);
    for (std::size_t i = 0; i < *count; ++i) {
        ByteReader record(fvar, *axesOffset + i * *size);
        const auto tagBytes = *record.take(4);
        VariationAxis axis;
        axis.tag.assign(tagBytes.begin(), tagBytes.end());
        for (double* value : {&axis.minimum, &axis.defaultValue, &axis.maximum})
            *value = static_cast<std::int32_t>(*record.u32()) / 65536.0;
        axes.push_back(std::move(axis));
    }
    return axes;
}

std::expected<FaceNames, std::string> readFaceNames(std::span<const std::uint8_t> name) {
    auto records = readNameRecords(name);
    if (!records) return std::unexpected(records.error().text);
    FaceNames names;
    names.familyZhCn = family(*records, 0x0804);
    names.familyZhTw = family(*records, 0x0404);
    if (!windowsFamilyRecord(*records, 0x0404)) names.familyZhTw = family(*records, 0x0C04);
    names.familyJa = family(*records, 0x0411);
    names.familyKo = family(*records, 0x0412);
    names.familyEn = family(*records, 0x0409);
    const std::array<std::pair<std::string*, std::uint16_t>, 9> others = {{
        {&names.copyright, 0},
        {&names.style, 2},
        {&names.fullName, 4},
        {&names.version, 5},
        {&names.postscriptName, 6},
        {&names.manufacturer, 8},
        {&names.designer, 9},
        {&names.licence, 13},
        {&names.licenceUrl, 14},
    }};
    for (const auto& [field, id] : others) *field = otherName(*records, id);
    return names;
}

}  // namespace font
