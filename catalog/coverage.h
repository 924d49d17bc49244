#pragma once

#include <cstddef>
#include <span>
#include <string>

#include "font/face_facts.h"

namespace catalog {

// The character sets a face's coverage is counted against, each sorted, generated at build
// time from Unihan: GB 2312's 6,763 hanzi (kGB0), the 通用规范汉字表's 8,105 (kTGH) and its
// level one, serial numbers 1 to 3,500, and Big5's hanzi (kBigFive).
std::span<const char32_t> gb2312Set();
std::span<const char32_t> tgh8105Set();
std::span<const char32_t> tgh3500Set();
std::span<const char32_t> big5Set();

// The CJK Unified Ideographs block, U+4E00 to U+9FFF: 20,992 code points.
inline constexpr char32_t kCjkFirst = 0x4E00, kCjkLast = 0x9FFF;

struct Coverage {
    std::size_t gb2312 = 0, tgh8105 = 0, tgh3500 = 0, big5 = 0, cjkUnified = 0;
};

Coverage coverageOf(std::span<const font::CodePointRange> mapped);

// The level-one characters missing from `mapped`, as UTF-8, in the table's code point order;
// at most `limit` of them (a face without hanzi lacks them all, which says nothing).
std::string lackingLevelOne(std::span<const font::CodePointRange> mapped, std::size_t limit);

// True when `mapped` holds every character of the UTF-8 `text`.
bool mapsAll(std::span<const font::CodePointRange> mapped, std::string_view text);

}  // namespace catalog
