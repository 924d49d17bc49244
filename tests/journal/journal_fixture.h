#pragma once

// What the journal tests share: a journal file read back as its records, and fonts that name
// themselves and draw.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "journal/journal.h"
#include "journal/journal_format.h"
#include "platform/file_stamp.h"
#include "tests/support/font_builder.h"
#include "tests/support/temp_dir.h"

namespace journaltest {

// The records of the journal file at `path`: it must begin with the header, and each line must be
// a record ended by a line feed.
inline std::vector<journal::Record> readJournal(const std::string& path) {
    const std::string text = testsupport::readFile(path);
    std::vector<journal::Record> records;
    std::size_t at = 0;
    bool first = true;
    while (at < text.size()) {
        const std::size_t end = text.find('\n', at);
        if (end == std::string::npos) {
            ADD_FAILURE() << "a line without its line feed: " << text.substr(at);
            break;
        }
        const std::string_view line(text.data() + at, end - at);
        at = end + 1;
        if (first) {
            EXPECT_EQ(line, journal::header);
            first = false;
            continue;
        }
        auto record = journal::decode(line);
        if (!record) {
            ADD_FAILURE() << "not a record: " << line << ": " << record.error();
            continue;
        }
        records.push_back(std::move(*record));
    }
    EXPECT_FALSE(first) << "no header in " << path;
    return records;
}

// The journal files in `folder`.
inline std::vector<std::string> journalsIn(const std::string& folder) {
    std::vector<std::string> names;
    for (const std::string& name : testsupport::namesIn(folder))
        names.push_back(name);
    return journal::journalsNewestFirst(names);
}

inline journal::FileMark markOfFile(const std::string& path) {
    auto stamp = platform::fileStamp(path);
    EXPECT_TRUE(stamp.has_value()) << path;
    return stamp ? journal::markOf(*stamp) : journal::FileMark{};
}

// A font named `english` (and `chinese`, when given) whose every character is a square of `side`
// units, so that each font's preview differs.
inline testsupport::Bytes squaresNamed(const std::string& english, std::int16_t side,
                                       const std::string& chinese = "") {
    testsupport::FontRecipe recipe;
    recipe.glyphs = {testsupport::simpleGlyph({testsupport::box(0, 0, side, side)})};
    std::vector<testsupport::NameEntry> names;
    if (!chinese.empty()) names.push_back({3, 1, 2052, 1, testsupport::utf16be(chinese)});
    if (!english.empty()) names.push_back({3, 1, 1033, 1, testsupport::utf16be(english)});
    recipe.extraTables = {{"name", testsupport::nameTable(names)}};
    return testsupport::trueTypeFont(recipe);
}

// A font named `english` whose only glyph cannot be drawn: it is renamed, and its preview left
// empty.
inline testsupport::Bytes undrawableNamed(const std::string& english) {
    testsupport::FontRecipe broken;
    broken.glyphs = {testsupport::Bytes{0xFF, 0xFD, 0, 0, 0, 0, 0, 9, 0, 9}};
    broken.extraTables = {
        {"name", testsupport::nameTable({{3, 1, 1033, 1, testsupport::utf16be(english)}})}};
    return testsupport::trueTypeFont(broken);
}

}  // namespace journaltest
