/*
 * Turns the records of a run into tab-separated text and back. formatCache gives each file an F
 * line, which holds the number of its faces, and then one R line per face; parseCache counts those
 * rows down and drops a file whose rows do not add up. appendField and splitFields undo each
 * other, as do faceFields and rowOf, so a change to one of a pair needs the matching change in the
 * other.
 */
#include "catalog/cache.h"

#include <charconv>
#include <vector>

namespace catalog {

namespace {


// The tab goes before the field, so the line's tag, written first, becomes field 0 when the line
// is split. With tabs and line ends escaped, a raw one in the text can only be a separator: a
// field of a, tab, b is written as the four characters a\tb.
void appendField(std::string& line, std::string_view field) {
    line += '\t';
    for (char c : field) {
        switch (c) {
            case '\\': line += "\\\\"; break;
            case '\t': line += "\\t"; break;
            case '\n': line += "\\n"; break;
            case '\r': line += "\\r"; break;
            default: line += c;
        }
    }
}

std::vector<std::string> splitFields(std::string_view line) {
    // Starts with one empty field, so that even an empty line has an f[0] for parseCache to test.
    std::vector<std::string> fields(1);
    for (std::size_t i = 0; i < line.size(); ++i) {
        const char c = line[i];
        if (c == '\t') {
            fields.emplace_back();
        } else if (c == '\\' && i + 1 < line.size()) {
            const char next = line[++i];
            // A character other than t, n or r after the backslash stands for itself, which is how
            // a doubled backslash becomes one again. A single backslash at the end of the line is
            // kept by the last branch.
            fields.back() += next == 't' ? '\t' : next == 'n' ? '\n' : next == 'r' ? '\r' : next;
        } else {
            fields.back() += c;
        }
    }
    return fields;
}

template <typename Number>
bool number(const std::string& text, Number& value, int base = 10) {
    // The whole text has to be the number: "12x", an empty text and a value too large for the type
    // all fail.
    const auto [end, status] = std::from_chars(text.data(), text.data() + text.size(), value, base);
    return status == std::errc{} && end == text.data() + text.size();
}

// Has to agree with the lists in faceFields and rowOf. A changed count makes rows of an older
// cache fail, but two swapped text columns would be read into each other's places unless
// kCacheHeader changes too.
constexpr std::size_t kFaceFields = 27;

std::vector<std::string> faceFields(const FaceRow& row) {
    return {std::to_string(row.face), row.format, row.familyZhCn, row.familyZhTw, row.familyJa,
            row.familyKo, row.familyEn, row.fullName, row.postscriptName, row.style,
            row.version, row.manufacturer, row.designer, row.vendor, row.embedding,
            row.copyright, row.licence, row.licenceUrl, std::to_string(row.glyphs), row.axes,
            std::to_string(row.gb2312), std::to_string(row.tgh8105),
            std::to_string(row.tgh3500), std::to_string(row.big5),
            std::to_string(row.cjkUnified), row.lacking3500, row.specimen};
}

bool rowOf(const std::vector<std::string>& f, FaceRow& row) {
    if (f.size() != kFaceFields + 1) return false;
    // Field 0 is the tag R, hence one field more than kFaceFields and a start at 1.
    std::size_t i = 1;
    bool ok = number(f[i++], row.face);
    for (std::string* text :
         {&row.format, &row.familyZhCn, &row.familyZhTw, &row.familyJa, &row.familyKo,
          &row.familyEn, &row.fullName, &row.postscriptName, &row.style, &row.version,
          &row.manufacturer, &row.designer, &row.vendor, &row.embedding, &row.copyright,
          &row.licence, &row.licenceUrl})
        *text = f[i++];
    // Once a number has failed, the short circuit also skips i++, so the fields after it are read
    // from the wrong places. A row for which this returns false must be thrown away, as parseCache
    // does.
    ok = ok && number(f[i++], row.glyphs);
    row.axes = f[i++];
    for (std::uint64_t* count :
         {&row.gb2312, &row.tgh8105, &row.tgh3500, &row.big5, &row.cjkUnified})
        ok = ok && number(f[i++], *count);
    row.lacking3500 = f[i++];
    row.specimen = f[i++];
    return ok;
}

}  // namespace

Cache parseCache(std::string_view text) {
    Cache cache;
    if (!text.starts_with(kCacheHeader)) return cache;
    text.remove_prefix(kCacheHeader.size());
    FileRecord* open = nullptr;
    std::size_t facesLeft = 0;
    std::string openPath;
    while (!text.empty()) {
        const auto end = text.find('\n');
        if (end == std::string_view::npos) break;  // a cut last line
        const std::vector<std::string> f = splitFields(text.substr(0, end));
        text.remove_prefix(end + 1);
        // An F line counts only when the file before it has all its rows. One that comes too early
        // drops that file and is skipped itself, and its own rows then find no open file.
        if (f[0] == "F" && f.size() == 7 && facesLeft == 0) {
            FileRecord record;
            std::size_t faces = 0;
            // The hash is empty for a file that was not hashed.
            record.hashed = !f[4].empty();
            if (!number(f[2], record.size) || !number(f[3], record.modified) ||
                (record.hashed && !number(f[4], record.hash, 16)) || !number(f[5], faces)) {
                open = nullptr;
                continue;
            }
            record.path = f[1];
            record.error = f[6];
            record.fromCache = true;
            facesLeft = faces;
            openPath = record.path;
            // The pointer stays good while other files are added, since a map does not move its
            // elements. The path was copied to openPath first because the record is moved from
            // here.
            open = &cache.insert_or_assign(record.path, std::move(record)).first->second;
        } else if (f[0] == "R" && open && facesLeft > 0) {
            FaceRow row;
            if (!rowOf(f, row)) {
                cache.erase(openPath);
                open = nullptr;
                facesLeft = 0;
                continue;
            }
            open->faces.push_back(std::move(row));
            --facesLeft;
        } else {
            // Out of order: the file being read is not trusted.
            if (open) cache.erase(openPath);
            open = nullptr;
            facesLeft = 0;
        }
    }
    // The text ended before the last file had all the rows its F line announced.
    if (open && facesLeft > 0) cache.erase(openPath);
    return cache;
}

std::string formatCache(const std::vector<FileRecord>& records) {
    std::string text(kCacheHeader);
    char hash[17];
    for (const FileRecord& record : records) {
        text += 'F';
        appendField(text, record.path);
        appendField(text, std::to_string(record.size));
        appendField(text, std::to_string(record.modified));
        // 16 hex digits hold a 64-bit value, and to_chars adds no terminator, so the length comes
        // from the end pointer. An unhashed file gives an empty field, while a hash of zero gives
        // "0", and parseCache can tell them apart.
        const char* end = record.hashed ? std::to_chars(hash, hash + sizeof hash, record.hash, 16).ptr
                                        : hash;
        appendField(text, std::string_view(hash, static_cast<std::size_t>(end - hash)));
        appendField(text, std::to_string(record.faces.size()));
        appendField(text, record.error);
        text += '\n';
        for (const FaceRow& row : record.faces) {
            text += 'R';
            for (const std::string& field : faceFields(row))
                appendField(text, field);
            text += '\n';
        }
    }
    return text;
}

}  // namespace catalog
