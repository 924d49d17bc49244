#pragma once

#include <map>
#include <string>
#include <string_view>

#include "catalog/record.h"

namespace catalog {

// What a run knew of each file, kept in the output folder so that the next run reads again
// only the files whose size or modification time changed. Keyed by the relative path.
using Cache = std::map<std::string, FileRecord>;

inline constexpr std::string_view kCacheName = "catalog-cache.txt";
// The cache's first line.
inline constexpr std::string_view kCacheHeader = "typorin-catalog cache 1\n";

// The cache in `text`; whatever does not read back whole (another version, a cut line) is left
// out, so a damaged cache only costs a slower run.
Cache parseCache(std::string_view text);

// The records as the cache's text; the duplicate columns are not kept (they depend on the
// whole collection).
std::string formatCache(const std::vector<FileRecord>& records);

}  // namespace catalog
