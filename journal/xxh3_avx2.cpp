// Compiled with -mavx2 (see CMakeLists.txt): nothing here may run before the processor has been
// asked. It includes nothing of C++'s whose inline functions another file could end up using.
#include "journal/xxh3.h"

#if defined(__AVX2__)
#define XXH_INLINE_ALL
#define XXH_VECTOR XXH_AVX2
#include <xxhash.h>

namespace journal {
namespace {
std::uint64_t hashAvx2(const void* data, std::size_t size) { return XXH3_64bits(data, size); }
}  // namespace
std::uint64_t (*const xxh3Avx2)(const void*, std::size_t) = hashAvx2;
}  // namespace journal
#else
namespace journal {
std::uint64_t (*const xxh3Avx2)(const void*, std::size_t) = nullptr;
}  // namespace journal
#endif
