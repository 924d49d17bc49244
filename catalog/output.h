#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "catalog/record.h"

namespace catalog {

// fonts.csv: UTF-8 with a byte order mark, so that Excel and WPS take it as UTF-8; one row per
// face and one per broken file, fields quoted where they need it (RFC 4180). A text field that
// a spreadsheet would take for a formula (=, +, -, @ first) gets an apostrophe in front.
std::string formatCsv(const std::vector<FileRecord>& records);

// fonts.csv's first line, byte order mark included.
inline constexpr std::string_view kCsvHeader =
    "\xEF\xBB\xBFpath,face,format,family_zh_cn,family_zh_tw,family_ja,family_ko,family_en,"
    "full_name,postscript_name,style,version,manufacturer,vendor,embedding,glyphs,gb2312,"
    "tgh8105,tgh3500,big5,cjk_unified,size,modified,duplicate_of,same_family_as,error\r\n";

// Where the page finds what lies outside the output folder.
struct PageLinks {
    // How the page reaches the catalogued folder: "../" when the output folder is its child,
    // else a file:// address ending in "/".
    std::string folderUrl;
    // For each record, whether Typorin's preview (the font's path with ".jpg") is there.
    std::vector<bool> hasPreview;
};

// index.html: the page's template with its style, its script and the collection's data (one
// JSON object in a script element of type application/json) put in.
std::string formatPage(const std::vector<FileRecord>& records, const PageLinks& links,
                       const std::string& folderName);

// A path relative to a folder as a relative URL: separators as "/", ASCII outside letters,
// digits and "-_.~" percent-encoded, other characters left to the browser.
std::string urlOfPath(std::string_view path);

// A modification time in seconds since 1970 as "YYYY-MM-DDTHH:MM:SSZ" (UTC).
std::string isoTimeOf(std::int64_t unixSeconds);

}  // namespace catalog
