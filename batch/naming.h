#pragma once

#include <functional>
#include <expected>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "journal/journal.h"
#include "font/font_file.h"
#include "font/name_table.h"
#include "platform/file_stamp.h"

namespace batch {

// What the naming step touches besides the font file, so that tests can watch it.
struct NamingIo {
    std::function<void(std::string_view)> writeOut;  // standard output
    std::function<void(std::string_view)> writeErr;  // standard error
    // Called with the path to preview and, where the font there is the file that the naming
    // had open (renamed to it, or named right already), that file's stamp, not to be asked again.
    std::function<void(const std::string&, const std::optional<platform::FileStamp>&)> makePreview;
    journal::Journal* journal = nullptr;  // records each rename before it is made; none: no record
};

// The family names a font declares for Chinese (PRC) and US English.
struct FontNames {
    std::string chinese;
    std::string english;
};

// The records that name the family for Chinese (PRC) and US English: the last match of each in
// table order, also an empty one; null where the table has none.
struct FamilyRecords {
    const font::NameRecord* chinese = nullptr;
    const font::NameRecord* english = nullptr;
};
FamilyRecords familyRecords(std::span<const font::NameRecord> records);

// The names from an open, parsed font; an error for a `name` table that cannot be read. Only
// the two chosen records are decoded, so the work is bounded by the table's size.
std::expected<FontNames, platform::Error> readFamilyNames(const font::FontFile& fontFile);

// The line naming a font on standard output, line feed included.
std::string nameLine(const FontNames& names);

// What a font with these names becomes: `shown` is the name its preview shows (nullopt: the
// preview keeps the name shown before), `target` the path it is renamed to and previewed at
// (empty: neither happens).
struct NameChoice {
    std::optional<std::string> shown;
    std::string target;
};
NameChoice chooseName(const std::string& fontname, const FontNames& names);

// Names, renames and previews one font file found by the scan.
void ttfRename(const std::string& fontname);
void ttfRename(const std::string& fontname, const NamingIo& io);

// Where a font named `name` goes: the file "<name>.ttf" in the directory of `fontname`.
// nullopt when `name` is not one plain file name.
std::optional<std::string> targetFor(const std::string& fontname, std::string_view name);

}  // namespace batch
