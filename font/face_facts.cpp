/*
 * Reads the descriptive facts of the faces in a font file, be it a single sfnt font, a collection,
 * WOFF or WOFF2. readFaceFacts picks a reader by the first four bytes; the reader yields
 * FaceTables, whose spans borrow from the file or from buffers held by readFaceFacts, and factsOf
 * turns them into FaceFacts through a TableCache. One Budget is charged for sfnt directories,
 * first reads of tables and finished facts. Separately, factRanges works out from a file's
 * beginning which pieces of it are needed, and two helpers put embedding rights into words and
 * count covered code points.
 */
#include "font/face_facts.h"

#include <algorithm>
#include <map>
#include <tuple>
#include <utility>

#include "font/byte_reader.h"
#include "font/face_tables.h"
#include "font/font_file.h"
#include "font/quote.h"
#include "font/truetype.h"
#include "font/woff2.h"

namespace font {

namespace {

using Bytes = std::span<const std::uint8_t>;
template <typename T>
using Result = std::expected<T, std::string>;

constexpr std::uint32_t kCollectionTag = tag("ttcf");

// Takes the tag's bytes from the highest down, so 0x4F532F32 gives "OS/2". The length is passed
// explicitly because the array has no terminator and a tag may contain a zero byte.
std::string tagText(std::uint32_t tagValue) {
    const char text[4] = {static_cast<char>(tagValue >> 24), static_cast<char>(tagValue >> 16),
                          static_cast<char>(tagValue >> 8), static_cast<char>(tagValue)};
    return std::string(text, 4);
}

// The tables of one face that its facts come from, wherever its layout keeps them.
struct FaceTables {
    std::uint32_t index = 0;
    bool cff = false;  // CFF or CFF2 outlines
    // Only its presence counts: factsOf refuses a face without it, but its bytes are not read.
    bool head = false;
    // Unset means that the directory lacks the table, and the facts from it then keep their
    // defaults. The spans own nothing, so the file, the inflated tables or the WOFF2 data behind
    // them must outlive the face.
    std::optional<Bytes> name, os2, maxp, cmap, fvar;
};

// Records the tables of interest among a face's directory entries (the later of a repeated tag
// wins, as where the layout allows repeats).
void note(FaceTables& face, std::uint32_t tagValue, Bytes bytes) {
    // The flag is only ever set here, never cleared, so a face already marked as CFF by its
    // version stays marked.
    if (tagValue == tag("CFF ") || tagValue == tag("CFF2")) face.cff = true;
    if (tagValue == tag("head")) face.head = true;
    if (tagValue == tag("name")) face.name = bytes;
    if (tagValue == tag("OS/2")) face.os2 = bytes;
    if (tagValue == tag("maxp")) face.maxp = bytes;
    if (tagValue == tag("cmap")) face.cmap = bytes;
    if (tagValue == tag("fvar")) face.fvar = bytes;
}

// These are the tables whose bytes get read. The head and CFF tables matter by presence alone, so
// they are left out here and their offsets are not tested. A table newly read in factsOf must be
// added here and in note.
bool wanted(std::uint32_t tagValue) {
    return tagValue == tag("name") || tagValue == tag("OS/2") || tagValue == tag("maxp") ||
           tagValue == tag("cmap") || tagValue == tag("fvar");
}

// Takes its own copy to sort, which brings equal tags next to each other and avoids comparing
// every pair. With several repeated tags, the one reported is the lowest in value, not the first
// in the file.
Result<void> noRepeats(std::vector<std::uint32_t> tags) {
    std::sort(tags.begin(), tags.end());
    const auto repeated = std::adjacent_find(tags.begin(), tags.end());
    if (repeated != tags.end()) return std::unexpected("found multiple " + quoted(tagText(*repeated)) + " tables");
    return {};
}

bool sfntVersion(std::uint32_t version) {
    return version == 0x00010000 || version == tag("OTTO") || version == tag("true") ||
           version == tag("typ1");
}

// What the faces' facts may cost together: a collection's faces share tables, and a crafted
// one could have a million faces share one large `cmap`. Real collections stay far below.
std::string tooMuch() {
    return malformed("the faces share more than the file's size allows");
}

class Budget {
public:
    // Eight times the file's size plus 1 MiB: a file of 100,000 bytes gets 800,000 + 1,048,576 =
    // 1,848,576. The fixed part leaves room for small files, where the size of the structures
    // themselves outweighs the data.
    explicit Budget(std::size_t fileSize) : left_(8 * std::uint64_t{fileSize} + (1u << 20)) {}

    bool spend(std::uint64_t bytes) {
        // Comparing before subtracting keeps the unsigned balance from wrapping round to a huge
        // one. A refused charge leaves the balance as it was.
        if (bytes > left_) return false;
        left_ -= bytes;
        return true;
    }

private:
    std::uint64_t left_;
};

// The table directory of the sfnt font at `start` of `file`; tables lie anywhere in the file,
// as in a collection.
Result<FaceTables> sfntFace(Bytes file, std::size_t start, std::uint32_t index, Budget& budget) {
    ByteReader reader(file, start);
    // This one test covers the version, the count and the six skipped bytes, so the reads below
    // can be dereferenced without further checks.
    if (reader.remaining() < 12) return std::unexpected(reader.atEnd() ? "EOF" : "unexpected EOF");
    FaceTables face;
    face.index = index;
    const std::uint32_t version = *reader.u32();
    // The version settles this for most CFF fonts; note can still set it later from a CFF table in
    // the directory.
    face.cff = version == tag("OTTO");
    const std::uint16_t count = *reader.u16();
    reader.skip(6);  // searchRange, entrySelector, rangeShift
    // Faces of a collection may point at one directory; each reading of it is paid for.
    if (!budget.spend(sizeof(FaceTables) + 12 + 16 * std::uint64_t{count}))
        return std::unexpected(tooMuch());
    std::vector<std::uint32_t> tags;
    // The count is only a claim, so the reservation is capped by the entries that the remaining
    // bytes can hold: 65,535 claimed with 160 bytes left reserves 10.
    tags.reserve(std::min<std::size_t>(count, reader.remaining() / 16));
    for (std::uint16_t i = 0; i < count; ++i) {
        // Tested for each entry, so a directory that is cut short fails here: "EOF" when it ends
        // exactly between entries, "unexpected EOF" when it ends inside one.
        if (reader.remaining() < 16) return std::unexpected(reader.atEnd() ? "EOF" : "unexpected EOF");
        const std::uint32_t tagValue = *reader.u32();
        reader.skip(4);  // checksum, not tested
        // Held in 64 bits so that the sum with the length cannot wrap: 0xFFFFFFF0 + 0x20 stays
        // 0x100000010, where 32 bits would give 0x10 and pass the test.
        const std::uint64_t offset = *reader.u32();
        const std::uint64_t length = *reader.u32();
        tags.push_back(tagValue);
        // Only the tables read must lie within the file, as when Typorin reads a table.
        if (wanted(tagValue) && offset + length > file.size()) return std::unexpected("EOF");
        // Runs after the bounds test, which subspan relies on. Other tables are recorded with an
        // empty span, as only their presence is of interest.
        note(face, tagValue, wanted(tagValue) ? file.subspan(offset, length) : Bytes{});
    }
    if (auto unique = noRepeats(std::move(tags)); !unique) return std::unexpected(unique.error());
    return face;
}

Result<std::vector<FaceTables>> collectionFaces(Bytes file, Budget& budget) {
    ByteReader reader(file);
    if (reader.remaining() < 12) return std::unexpected(malformed("TTF data is too short"));
    reader.skip(4);
    const std::uint32_t version = *reader.u32();
    if (version != 0x00010000 && version != 0x00020000)
        return std::unexpected(malformed("bad TTC version"));
    const std::uint32_t fonts = *reader.u32();
    if (fonts == 0) return std::unexpected(malformed("bad number of TTC fonts"));
    // Dividing the remaining bytes avoids a product that could overflow, and makes the offset
    // reads in the loop below certain to succeed.
    if (reader.remaining() / 4 < fonts) return std::unexpected(malformed("TTC offset table is too short"));
    std::vector<FaceTables> faces;
    for (std::uint32_t i = 0; i < fonts; ++i) {
        const std::uint32_t offset = *reader.u32();
        // The order matters: the subtraction is reached only once the offset is known not to
        // exceed the size, so it cannot wrap. Zero would point back at the collection's own
        // header.
        if (offset == 0 || offset > file.size() || file.size() - offset < 12)
            return std::unexpected(malformed("bad TTC offset"));
        const std::uint32_t faceVersion = *ByteReader(file, offset).u32();
        // sfntVersion would refuse this tag as well; testing it first gives the more exact
        // message.
        if (faceVersion == kCollectionTag) return std::unexpected(malformed("recursive TTC"));
        if (!sfntVersion(faceVersion)) return std::unexpected(malformed("bad TTF version"));
        // The whole file is passed, not the part from the offset on, because table offsets in a
        // collection count from the start of the file.
        auto face = sfntFace(file, offset, i, budget);
        if (!face) return std::unexpected(face.error());
        faces.push_back(std::move(*face));
    }
    return faces;
}

constexpr std::size_t kWoffHeaderSize = 44;
constexpr std::size_t kWoffEntrySize = 20;

// WOFF 1.0: the directory, and the tables of interest inflated into `inflated`.
Result<FaceTables> woffFace(Bytes file, std::vector<std::vector<std::uint8_t>>& inflated) {
    ByteReader reader(file);
    if (reader.remaining() < kWoffHeaderSize) return std::unexpected("unexpected EOF");
    reader.skip(4);
    FaceTables face;
    face.cff = *reader.u32() == tag("OTTO");
    reader.skip(4);  // length
    const std::uint16_t count = *reader.u16();
    // Fourteen bytes have been read by now (4 + 4 + 4 + 2), so this skips the other 30 of the 44
    // and lands on the first directory entry.
    reader.skip(kWoffHeaderSize - 14);
    struct Stored {
        std::uint32_t tag;
        std::uint64_t offset;
        std::uint32_t stored, length;
    };
    std::vector<Stored> entries;
    std::vector<std::uint32_t> tags;
    for (std::uint16_t i = 0; i < count; ++i) {
        if (reader.remaining() < kWoffEntrySize)
            return std::unexpected(reader.atEnd() ? "EOF" : "unexpected EOF");
        // Braces fix the order of evaluation from left to right, so the four reads fill the fields
        // in file order: tag, offset, stored length, original length. Arguments in parentheses
        // would not promise that.
        Stored entry{*reader.u32(), *reader.u32(), *reader.u32(), *reader.u32()};
        reader.skip(4);  // original checksum, not tested
        tags.push_back(entry.tag);
        if (wanted(entry.tag)) entries.push_back(entry);
        // Records presence only, which is all that head and CFF need. The wanted tables get their
        // real bytes in the second loop, once repeated tags are ruled out.
        note(face, entry.tag, Bytes{});
    }
    if (auto unique = noRepeats(std::move(tags)); !unique) return std::unexpected(unique.error());

    // At most five tables, each inflated only after its stored bytes are found in the file.
    inflated.reserve(entries.size());
    for (const Stored& entry : entries) {
        // A table counts as compressed only if its stored size is non-zero and below its full
        // length: 300 stored of 1,000 is inflated, while 1,000 of 1,000 is taken as raw bytes
        // straight from the file.
        const bool compressed = entry.stored != 0 && entry.stored < entry.length;
        const std::uint32_t stored = compressed ? entry.stored : entry.length;
        if (entry.offset + stored > file.size()) return std::unexpected("EOF");
        const Bytes bytes = file.subspan(entry.offset, stored);
        if (!compressed) {
            note(face, entry.tag, bytes);
            continue;
        }
        // The claimed length is limited before inflating, so a few stored bytes cannot ask for an
        // output of up to 4 GiB.
        if (entry.length > kMaxTableBytes) {
            return std::unexpected("table " + quoted(tagText(entry.tag)) + " claims " +
                                   std::to_string(entry.length) + " bytes, more than the " +
                                   std::to_string(kMaxTableBytes) + " this reader accepts");
        }
        auto table = inflateWoffTable(bytes, entry.length);
        if (!table) return std::unexpected(table.error().text);
        inflated.push_back(std::move(*table));
        // The span borrows from the buffer now held in the caller's `inflated`, which therefore
        // has to live as long as the face is used.
        note(face, entry.tag, inflated.back());
    }
    return face;
}

Result<std::vector<FaceTables>> woff2Faces(const Woff2Font& font) {
    // Offsets here count within the decoded data, not the file. The spans point into font.data, so
    // the font must outlive the faces; the entries are expected to lie within that data.
    auto place = [&](const TableEntry& entry) {
        return Bytes(font.data).subspan(entry.offset, entry.length);
    };
    std::vector<FaceTables> faces;
    // No face list means a single font: one face with index 0 takes all the tables, and the loop
    // below then runs zero times. Otherwise each face picks its tables by number from the shared
    // list.
    if (font.faces.empty()) {
        FaceTables face;
        for (const TableEntry& entry : font.tables) note(face, entry.tag, place(entry));
        faces.push_back(std::move(face));
    }
    for (std::size_t i = 0; i < font.faces.size(); ++i) {
        FaceTables face;
        face.index = static_cast<std::uint32_t>(i);
        face.cff = font.faces[i].flavor == tag("OTTO");
        for (const std::uint16_t table : font.faces[i].tables)
            note(face, font.tables[table].tag, place(font.tables[table]));
        faces.push_back(std::move(face));
    }
    return faces;
}

// Approximates the memory of one face's finished facts. The cache saves parsing, but each face
// still gets its own copies: 1,000 faces sharing a cmap of 500 ranges would hold 500,000 ranges.
// New facts of variable length need adding here, or their copies go uncharged.
std::uint64_t costOf(const FaceFacts& facts) {
    std::uint64_t cost = sizeof(FaceFacts) + facts.mapped.size() * sizeof(CodePointRange) +
                         facts.axes.size() * sizeof(VariationAxis);
    for (const std::string* text :
         {&facts.familyZhCn, &facts.familyZhTw, &facts.familyJa, &facts.familyKo, &facts.familyEn,
          &facts.fullName, &facts.postscriptName, &facts.style, &facts.version,
          &facts.manufacturer, &facts.designer, &facts.copyright, &facts.licence,
          &facts.licenceUrl})
        cost += text->size();
    return cost;
}

// Each distinct table is read once, whatever number of faces share it.
class TableCache {
public:
    explicit TableCache(Budget& budget) : budget_(budget) {}

    template <typename T, typename Reader>
    Result<T> read(std::map<std::pair<const std::uint8_t*, std::size_t>, Result<T>>& cache,
                   Bytes bytes, Reader reader) {
        // A table is known by its address and length, so faces whose directories point at the same
        // bytes share one entry. The keys hold good only while those bytes stay in place.
        const auto key = std::pair(bytes.data(), bytes.size());
        // Failures are stored like results, so a table that could not be read gives the same error
        // again without a second attempt. A hit costs nothing from the budget.
        if (auto found = cache.find(key); found != cache.end()) return found->second;
        if (!budget_.spend(bytes.size())) return std::unexpected(tooMuch());
        // Reading happens only after the charge is accepted. The caller gets a copy, and the
        // cached result stays for later faces.
        return cache.emplace(key, reader(bytes)).first->second;
    }

    // One map for each kind of table: the result types differ, and the same bytes listed under two
    // tags must be parsed separately for each.
    std::map<std::pair<const std::uint8_t*, std::size_t>, Result<FaceNames>> names;
    std::map<std::pair<const std::uint8_t*, std::size_t>, Result<Os2Facts>> os2;
    std::map<std::pair<const std::uint8_t*, std::size_t>, Result<std::uint16_t>> maxp;
    std::map<std::pair<const std::uint8_t*, std::size_t>, Result<std::vector<CodePointRange>>>
        cmap;
    std::map<std::pair<const std::uint8_t*, std::size_t>, Result<std::vector<VariationAxis>>>
        fvar;

private:
    // A reference, so that table reads draw on the same balance as the directories and the
    // finished facts.
    Budget& budget_;
};

Result<FaceFacts> factsOf(const FaceTables& face, TableCache& cache) {
    if (!face.head) return std::unexpected("missing head table in font");
    FaceFacts facts;
    facts.faceIndex = face.index;
    // An absent table is skipped, here and below, and leaves its facts at their defaults; a table
    // that is present but cannot be read fails the face.
    if (face.name) {
        auto names = cache.read(cache.names, *face.name, readFaceNames);
        if (!names) return std::unexpected(names.error());
        facts.familyZhCn = names->familyZhCn;
        facts.familyZhTw = names->familyZhTw;
        facts.familyJa = names->familyJa;
        facts.familyKo = names->familyKo;
        facts.familyEn = names->familyEn;
        facts.fullName = names->fullName;
        facts.postscriptName = names->postscriptName;
        facts.style = names->style;
        facts.version = names->version;
        facts.manufacturer = names->manufacturer;
        facts.designer = names->designer;
        facts.copyright = names->copyright;
        facts.licence = names->licence;
        facts.licenceUrl = names->licenceUrl;
    }
    if (face.os2) {
        auto os2 = cache.read(cache.os2, *face.os2, readOs2);
        if (!os2) return std::unexpected(os2.error());
        facts.vendor = os2->vendor;
        facts.fsType = os2->fsType;
    }
    if (face.maxp) {
        auto glyphs = cache.read(cache.maxp, *face.maxp, readGlyphCount);
        if (!glyphs) return std::unexpected(glyphs.error());
        facts.glyphs = *glyphs;
    }
    if (face.cmap) {
        auto mapped = cache.read(cache.cmap, *face.cmap, readMappedRanges);
        if (!mapped) return std::unexpected(mapped.error());
        // Copied rather than moved, as are the other facts. The cost of these copies is charged by
        // readFaceFacts through costOf.
        facts.mapped = *mapped;
    }
    if (face.fvar) {
        auto axes = cache.read(cache.fvar, *face.fvar, readAxes);
        if (!axes) return std::unexpected(axes.error());
        facts.axes = *axes;
    }
    return facts;
}

}  // namespace

// Fails as a whole: the first face that cannot be read, or that exceeds the budget, discards the
// facts already gathered. On success the faces come in file order.
std::expected<std::vector<FaceFacts>, std::string> readFaceFacts(
    std::span<const std::uint8_t> file) {
    ByteReader start(file);
    auto signature = start.u32();
    if (!signature) return std::unexpected(file.empty() ? "EOF" : "unexpected EOF");

    std::vector<std::vector<std::uint8_t>> inflated;  // WOFF 1.0's tables, which faces point into
    Woff2Font woff2;                                  // WOFF 2.0's data, likewise
    // Created once for the file, so the charges of all its faces add up against a single limit.
    Budget budget(file.size());
    Result<std::vector<FaceTables>> faces;
    std::string container;  // the format of every face; empty: by the face's outlines
    bool collection = false;
    if (*signature == kCollectionTag) {
        faces = collectionFaces(file, budget);
        collection = true;
    } else if (sfntVersion(*signature)) {
        auto face = sfntFace(file, 0, 0, budget);
        if (face) faces = std::vector<FaceTables>{std::move(*face)};
        else faces = std::unexpected(face.error());
    } else if (*signature == tag("wOFF")) {
        container = "WOFF";
        auto face = woffFace(file, inflated);
        if (face) faces = std::vector<FaceTables>{std::move(*face)};
        else faces = std::unexpected(face.error());
    } else if (*signature == tag("wOF2")) {
        container = "WOFF2";
        // The size is tested before parsing, so an oversized file costs no decompression.
        if (file.size() > kMaxWoff2FileBytes) {
            return std::unexpected("woff2: the file has " + std::to_string(file.size()) +
                                   " bytes, more than the " + std::to_string(kMaxWoff2FileBytes) +
                                   " this reader accepts");
        }
        auto parsed = parseWoff2(file);
        if (!parsed) return std::unexpected(parsed.error().text);
        // Moved to the variable that lives until the end of the function before woff2Faces takes
        // spans of its data; they would dangle if they pointed into something shorter-lived.
        woff2 = std::move(*parsed);
        faces = woff2Faces(woff2);
    } else {
        return std::unexpected("unsupported font format");
    }
    if (!faces) return std::unexpected(faces.error());

    TableCache cache(budget);
    std::vector<FaceFacts> result;
    for (const FaceTables& face : *faces) {
        auto facts = factsOf(face, cache);
        if (!facts) return std::unexpected(facts.error());
        // The container wins over the outlines, so a WOFF2 collection is reported as "WOFF2". In a
        // plain collection the choice is made face by face, so one file can give both "OTC" and
        // "TTC".
        if (!container.empty())
            facts->format = container;
        else if (collection)
            facts->format = face.cff ? "OTC" : "TTC";
        else
            facts->format = face.cff ? "OTF" : "TTF";
        // Charged before the facts are kept, so at most one face's copies exist beyond what the
        // budget has paid for.
        if (!budget.spend(costOf(*facts))) return std::unexpected(tooMuch());
        result.push_back(std::move(*facts));
    }
    return result;
}

// Lists the pieces of a file that hold the directories and the wanted tables, given only its first
// bytes and its full size. It gives nothing for WOFF, WOFF2 and unknown formats, or when a
// directory reaches past the bytes in `start`. The ranges are unsorted and may repeat or overlap
// where faces share tables.
std::optional<std::vector<FileRange>> factRanges(std::span<const std::uint8_t> start,
                                                 std::uint64_t fileSize) {
    // Beyond these, reading the whole file costs less than finding its pieces.
    constexpr std::size_t kMostRanges = 4096;
    ByteReader reader(start);
    const auto signature = reader.u32();
    if (!signature) return std::nullopt;
    std::vector<std::uint64_t> directories;
    std::vector<FileRange> ranges;
    if (*signature == kCollectionTag) {
        reader.skip(4);  // version
        const auto fonts = reader.u32();
        // The count is limited before the loop stores anything, and the division makes sure that
        // the offsets read there are present.
        if (!fonts || *fonts > kMostRanges || reader.remaining() / 4 < *fonts) return std::nullopt;
        for (std::uint32_t i = 0; i < *fonts; ++i)
            directories.push_back(*reader.u32());
        // The header and its offset list: for three fonts, 12 + 4 * 3 = 24 bytes from the start of
        // the file.
        ranges.push_back({0, 12 + 4 * std::uint64_t{*fonts}});
        // Faces may share a directory: each is read once.
        std::sort(directories.begin(), directories.end());
        // unique drops only neighbouring duplicates, so it depends on the sort before it.
        directories.erase(std::unique(directories.begin(), directories.end()), directories.end());
    } else if (sfntVersion(*signature)) {
        directories.push_back(0);
    } else {
        return std::nullopt;
    }
    for (const std::uint64_t at : directories) {
        // The first half guards the subtraction in the second against wrapping. It also guarantees
        // the 12 header bytes that are read without checks below.
        if (at >= start.size() || start.size() - at < 12) return std::nullopt;
        ByteReader directory(start, static_cast<std::size_t>(at));
        directory.skip(4);  // sfnt version
        const std::uint16_t count = *directory.u16();
        directory.skip(6);
        if (directory.remaining() / 16 < count) return std::nullopt;
        // The directory itself is needed too: with 10 tables it takes 12 + 16 * 10 = 172 bytes. It
        // is also what shows whether head and CFF are present, so those tables get no range.
        ranges.push_back({at, 12 + 16 * std::uint64_t{count}});
        for (std::uint16_t i = 0; i < count; ++i) {
            const std::uint32_t tagValue = *directory.u32();
            directory.skip(4);
            const std::uint64_t offset = *directory.u32();
            const std::uint64_t length = *directory.u32();
            // A table reaching past the end of the file gets no range but does not stop the
            // listing. Reporting it is left to sfntFace, which refuses such an entry. The 64-bit
            // sum cannot wrap.
            if (wanted(tagValue) && offset + length <= fileSize) ranges.push_back({offset, length});
        }
        // Tested after each directory, so the list can exceed the limit by one directory's tables
        // before it is given up.
        if (ranges.size() > kMostRanges) return std::nullopt;
    }
    return ranges;
}

// Unknown rights give an empty text, distinct from a value of zero, which means installable. The
// order of the tests carries the rule: 0x0006 has both the 0x0004 and 0x0002 bits and gives
// "仅预览和打印", not "受限". Bits other than these three do not affect the answer.
std::string embeddingInWords(std::optional<std::uint16_t> fsType) {
    if (!fsType) return "";
    // Where a font sets several of the bits, the least restrictive applies.
    if (*fsType & 0x0008) return "可编辑";
    if (*fsType & 0x0004) return "仅预览和打印";
    if (*fsType & 0x0002) return "受限";
    return "可安装";
}

// Walks both lists once, side by side, so both must be in ascending order and the ranges must not
// overlap. With ranges 0x41-0x5A and 0x61-0x7A and the set 0x40, 0x41, 0x60, 0x7A, the second and
// fourth are covered and the result is 2. A code point listed twice in the set counts twice.
std::size_t countCovered(std::span<const CodePointRange> mapped, std::span<const char32_t> set) {
    std::size_t covered = 0;
    auto range = mapped.begin();
    for (const char32_t c : set) {
        while (range != mapped.end() && range->second < c) ++range;
        // The remaining members of the set are no smaller than this one, so none of them can be
        // covered once the ranges run out.
        if (range == mapped.end()) break;
        // The range found ends at or after c, so only its start is left to test. A c in the gap
        // before it is not counted, and the range is kept for the next one.
        if (range->first <= c) ++covered;
    }
    return covered;
}

}  // namespace font
