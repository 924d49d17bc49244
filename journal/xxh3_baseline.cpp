#include "journal/xxh3.h"

// Every function of the library inlined into this file and private to it.
#define XXH_INLINE_ALL
#include <xxhash.h>

namespace journal {

std::uint64_t xxh3Baseline(const void* data, std::size_t size) { return XXH3_64bits(data, size); }

}  // namespace journal
