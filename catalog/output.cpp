/*
 * Formats the finished records as the CSV table and as the web page. Both give one line or entry
 * per face, and a single one for a file with an error or without faces. The page is a template
 * into which the style, the script and the data are put; the data is one JSON object whose entries
 * are plain arrays, so the order in which formatPage appends values is the format itself and has
 * to match the script that reads it.
 */
#include "catalog/output.h"

#include <cstdio>
#include <map>

#include "catalog/page_files.h"
#include "platform/file_stamp.h"

namespace catalog {

namespace {

// A spreadsheet would take a text beginning with one of these four signs for a formula, so it gets
// an apostrophe in front: =1+1 becomes '=1+1. Quotes are added only where a comma, quote or line
// end needs them, with inner quotes doubled: a"b,c becomes "a""b,c".
std::string csvField(std::string_view text, bool isText = true) {
    std::string field;
    if (isText && !text.empty() &&
        (text[0] == '=' || text[0] == '+' || text[0] == '-' || text[0] == '@'))
        field += '\'';
    field += text;
    if (field.find_first_of(",\"\r\n") == std::string::npos) return field;
    std::string quoted = "\"";
    for (char c : field) {
        if (c == '"') quoted += '"';
        quoted += c;
    }
    return quoted + "\"";
}

void appendJsonString(std::string& out, std::string_view text) {
    out += '"';
    for (char c : text) {
        // Where char is signed, a byte of a UTF-8 sequence is negative and would pass the test for
        // control characters below. As an unsigned value it is 0x80 or more and is copied
        // unchanged, so the text has to be UTF-8 already.
        const auto byte = static_cast<unsigned char>(c);
        switch (c) {
            case '"': out += "\\\""; break;
            case '\\': out += "\\\\"; break;
            case '\n': out += "\\n"; break;
            case '\r': out += "\\r"; break;
            case '\t': out += "\\t"; break;
            // Never "</script>" nor "<!--" inside the page's script element.
            case '<': out += "\\u003c"; break;
            case '>': out += "\\u003e"; break;
            case '&': out += "\\u0026"; break;
            default:
                if (byte < 0x20) {
                    char escaped[8];
                    std::snprintf(escaped, sizeof escaped, "\\u%04x", byte);
                    out += escaped;
                } else {
                    out += c;
                }
        }
    }
    out += '"';
}

// Changes the first occurrence and leaves the text alone when the marker is absent.
void replaceOnce(std::string& text, std::string_view marker, std::string_view with) {
    const auto at = text.find(marker);
    if (at != std::string::npos) text.replace(at, marker.size(), with);
}

}  // namespace

// Both kinds of slash become the URL's separator, and other reserved ASCII characters are written
// in hex, the percent sign included: a b\c#.ttf becomes a%20b/c%23.ttf.
std::string urlOfPath(std::string_view path) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string url;
    for (char c : path) {
        const auto byte = static_cast<unsigned char>(c);
        if (c == '\\' || c == '/') {
            url += '/';
        } else if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                   c == '-' || c == '_' || c == '.' || c == '~' || byte >= 0x80) {
            // Non-ASCII bytes stay as they are: the page is UTF-8, and the browser encodes them.
            url += c;
        } else {
            url += '%';
            url += kHex[byte >> 4];
            url += kHex[byte & 15];
        }
    }
    return url;
}

std::string isoTimeOf(std::int64_t unixSeconds) {
    // Civil date from days since 1970 (Howard Hinnant's algorithm): no time zone database.
    std::int64_t days = unixSeconds / 86400, rest = unixSeconds % 86400;
    // Division rounds towards zero, so a time before 1970 leaves a negative rest. For -1 the day
    // becomes -1 and the rest 86399, which is 1969-12-31T23:59:59Z.
    if (rest < 0) {
        rest += 86400;
        --days;
    }
    // Counts from 1 March of year 0 instead. With years that begin in March, the leap day comes
    // last and does not shift the other months.
    days += 719468;
    // An era is 400 years, or 146097 days. The subtraction makes the division round down for
    // negative days too.
    const std::int64_t era = (days >= 0 ? days : days - 146096) / 146097;
    const std::int64_t dayOfEra = days - era * 146097;
    // Takes out the leap days passed so far, so that dividing by 365 gives the year. For
    // 1970-01-01, day 135080 of era 4, that is (135080 - 92 + 3 - 0) / 365 = 369.
    const std::int64_t yearOfEra =
        (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
    const std::int64_t dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
    // Months counted from March as 0; each five of them from there have 153 days. Day 306 gives
    // 10, which is January, and the next line gives its day 1.
    const std::int64_t mp = (5 * dayOfYear + 2) / 153;
    const std::int64_t day = dayOfYear - (153 * mp + 2) / 5 + 1;
    const std::int64_t month = mp < 10 ? mp + 3 : mp - 9;
    // January and February still belong to the year that began the March before, hence the 1: 369
    // + 4 * 400 + 1 = 1970.
    const std::int64_t year = yearOfEra + era * 400 + (month <= 2 ? 1 : 0);
    char text[128];
    std::snprintf(text, sizeof text, "%04lld-%02lld-%02lldT%02lld:%02lld:%02lldZ",
                  static_cast<long long>(year), static_cast<long long>(month),
                  static_cast<long long>(day), static_cast<long long>(rest / 3600),
                  static_cast<long long>(rest / 60 % 60), static_cast<long long>(rest % 60));
    return text;
}

std::string formatCsv(const std::vector<FileRecord>& records) {
    std::string csv(kCsvHeader);
    for (const FileRecord& record : records) {
        const std::string modified = isoTimeOf(platform::unixSecondsOf(record.modified));
        if (!record.error.empty() || record.faces.empty()) {
            // The empty fields stand for the 20 columns from the face number to cjkUnified, so
            // that size, time and error land in the same columns as in a face's line. A new column
            // before the size needs one more comma here.
            csv += csvField(record.path) + ",,,,,,,,,,,,,,,,,,,,," + std::to_string(record.size) +
                   "," + modified + ",,," +
                   csvField(record.error.empty() ? "no faces" : record.error) + "\r\n";
            continue;
        }
        for (const FaceRow& row : record.faces) {
            // The order follows kCsvHeader. The comma before the line end leaves the error column
            // empty.
            csv += csvField(record.path) + "," + std::to_string(row.face) + "," +
                   csvField(row.format) + "," + csvField(row.familyZhCn) + "," +
                   csvField(row.familyZhTw) + "," + csvField(row.familyJa) + "," +
                   csvField(row.familyKo) + "," + csvField(row.familyEn) + "," +
                   csvField(row.fullName) + "," + csvField(row.postscriptName) + "," +
                   csvField(row.style) + "," + csvField(row.version) + "," +
                   csvField(row.manufacturer) + "," + csvField(row.vendor) + "," +
                   csvField(row.embedding) + "," + std::to_string(row.glyphs) + "," +
                   std::to_string(row.gb2312) + "," + std::to_string(row.tgh8105) + "," +
                   std::to_string(row.tgh3500) + "," + std::to_string(row.big5) + "," +
                   std::to_string(row.cjkUnified) + "," + std::to_string(record.size) + "," +
                   modified + "," + csvField(row.duplicateOf) + "," +
                   csvField(row.sameFamilyAs) + ",\r\n";
        }
    }
    return csv;
}

std::string formatPage(const std::vector<FileRecord>& records, const PageLinks& links,
                       const std::string& folderName) {
    // Licence and copyright texts repeat across a collection, some kilobytes each: the data
    // holds each once, the entries its number.
    std::map<std::string, std::size_t, std::less<>> textNumbers;
    std::string texts = "[";
    const auto textNumber = [&](const std::string& text) {
        // The size is taken before the insertion, so a new text gets the index it will have in the
        // JSON array, and a known one keeps its old number. Texts A, B, A give 0, 1, 0 and an
        // array of two.
        auto [at, added] = textNumbers.try_emplace(text, textNumbers.size());
        if (added) {
            if (at->second > 0) texts += ',';
            appendJsonString(texts, text);
        }
        return std::to_string(at->second);
    };
    std::string entries = "[";
    bool first = true;
    for (std::size_t i = 0; i < records.size(); ++i) {
        const FileRecord& record = records[i];
        // The flags are matched to the records by index, so both must be in the same order; a
        // record beyond the end of the flags has no preview.
        const std::string preview =
            i < links.hasPreview.size() && links.hasPreview[i] ? urlOfPath(record.path) + ".jpg" : "";
        // The first five values of both kinds of entry. The sixth is the error, an empty string
        // for a face, and a failed file's entry ends there.
        const auto common = [&](std::string& e) {
            appendJsonString(e, record.path);
            e += ',';
            appendJsonString(e, urlOfPath(record.path));
            e += ',' + std::to_string(record.size) + ',' +
                 std::to_string(platform::unixSecondsOf(record.modified)) + ',';
            appendJsonString(e, preview);
        };
        if (!record.error.empty() || record.faces.empty()) {
            std::string e = "[";
            common(e);
            e += ',';
            appendJsonString(e, record.error.empty() ? "no faces" : record.error);
            e += ']';
            entries += (first ? "" : ",") + e;
            first = false;
            continue;
        }
        for (const FaceRow& row : record.faces) {
            std::string e = "[";
            common(e);
            e += ",\"\"," + std::to_string(row.face);
            for (const std::string* text :
                 {&row.format, &row.familyZhCn, &row.familyZhTw, &row.familyJa, &row.familyKo,
                  &row.familyEn, &row.fullName, &row.postscriptName, &row.style, &row.version,
                  &row.manufacturer, &row.designer, &row.vendor, &row.embedding}) {
                e += ',';
                appendJsonString(e, *text);
            }
            e += ',' + textNumber(row.copyright) + ',' + textNumber(row.licence) + ',';
            appendJsonString(e, row.licenceUrl);
            e += ',' + std::to_string(row.glyphs) + ',';
            appendJsonString(e, row.axes);
            e += ',' + std::to_string(row.gb2312) + ',' + std::to_string(row.tgh8105) + ',' +
                 std::to_string(row.tgh3500) + ',' + std::to_string(row.big5) + ',' +
                 std::to_string(row.cjkUnified) + ',';
            for (const std::string* text :
                 {&row.lacking3500, &row.specimen, &row.duplicateOf, &row.sameFamilyAs}) {
                appendJsonString(e, *text);
                e += ',';
            }
            // Overwrites the comma that the loop left after the last value.
            e.back() = ']';
            entries += (first ? "" : ",") + e;
            first = false;
        }
    }
    entries += ']';
    texts += ']';
    // JSON in a script element of its own, read by JSON.parse: browsers parse JSON faster than
    // the same data as a script's object literal.
    std::string data = "{\"folder\":";
    appendJsonString(data, folderName);
    data += ",\"folderUrl\":";
    // Written as the caller gave it: unlike the records' paths, it does not pass through urlOfPath
    // here.
    appendJsonString(data, links.folderUrl);
    data += ",\"texts\":" + texts + ",\"entries\":" + entries + "}";

    std::string page(pageFile("index.html"));
    replaceOnce(page, "/*STYLE*/", pageFile("catalog.css"));
    // The data before the script that reads it; the markers are replaced in this order so that
    // nothing inside the data is taken for a marker.
    replaceOnce(page, "/*SCRIPT*/", pageFile("catalog.js"));
    replaceOnce(page, "/*DATA*/", data);
    return page;
}

}  // namespace catalog
