#pragma once

#include <cstddef>
#include <cstdint>

namespace journal {

// XXH3, 64 bits, seed 0, from the xxHash library: the baseline version (SSE2 on x86-64) and,
// where the compiler can make one, the AVX2 version (null elsewhere). Each lives in a file of
// its own, so that only the AVX2 one is compiled for AVX2.
std::uint64_t xxh3Baseline(const void* data, std::size_t size);
extern std::uint64_t (*const xxh3Avx2)(const void* data, std::size_t size);

}  // namespace journal
