#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

namespace journal {

// The hash a fingerprint was taken with. Pictures and old content are XXH64; renamed fonts,
// which a batch hashes whole and which are most of its bytes, XXH3 (64 bits), several times
// cheaper on processors with AVX2. Journals of earlier versions hold XXH64 for fonts too.
enum class Hash { xxh64, xxh3 };

// What the journal keeps of a file's content: its length and the 64-bit hash (seed 0) of all
// its bytes. It tells an unchanged file from one written since (a font saved by an editor, a
// preview drawn differently) whatever the file system does to file numbers and times; it is no
// defence against a file made on purpose to collide.
struct Fingerprint {
    std::uint64_t size = 0;
    std::uint64_t hash = 0;
    Hash kind = Hash::xxh64;
    bool operator==(const Fingerprint&) const = default;
};

// XXH64 taken over bytes that come in pieces.
class Fingerprinter {
  public:
    void add(std::span<const std::uint8_t> bytes);
    Fingerprint result() const;

  private:
    std::uint64_t lanes_[4] = {0x60ea27eeadc0b5d6ull, 0xc2b2ae3d27d4eb4full, 0x0ull,
                               0x61c8864e7a143579ull};
    std::uint8_t pending_[32] = {};
    std::size_t pendingSize_ = 0;
    std::uint64_t total_ = 0;
};

// XXH64 of `bytes`.
Fingerprint fingerprintOf(std::span<const std::uint8_t> bytes);

// The fingerprint of `bytes` taken with `kind`, to compare with one the journal holds.
Fingerprint fingerprintOf(std::span<const std::uint8_t> bytes, Hash kind);

// A renamed font's fingerprint, as the batch takes it now: XXH3.
Fingerprint fontFingerprintOf(std::span<const std::uint8_t> bytes);

// XXH3 (64 bits, seed 0) in each version this processor can run, the baseline first, by name:
// the tests check that they agree.
struct Xxh3Version {
    const char* name;
    std::uint64_t (*hash)(const void* data, std::size_t size);
};
std::span<const Xxh3Version> xxh3Versions();

}  // namespace journal
