#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

namespace journal {

// What the journal keeps of a file's content: its length and the 64-bit XXH64 (seed 0) of all
// its bytes. It tells an unchanged file from one written since (a font saved by an editor, a
// preview drawn differently) whatever the file system does to file numbers and times; it is no
// defence against a file made on purpose to collide.
struct Fingerprint {
    std::uint64_t size = 0;
    std::uint64_t hash = 0;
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

Fingerprint fingerprintOf(std::span<const std::uint8_t> bytes);

}  // namespace journal
