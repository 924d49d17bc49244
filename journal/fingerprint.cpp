#include "journal/fingerprint.h"

#include <array>
#include <bit>
#include <cstring>

#include "journal/xxh3.h"
#include "platform/processor_features.h"

namespace journal {

namespace {

constexpr std::uint64_t kP1 = 0x9E3779B185EBCA87ull;
constexpr std::uint64_t kP2 = 0xC2B2AE3D27D4EB4Full;
constexpr std::uint64_t kP3 = 0x165667B19E3779F9ull;
constexpr std::uint64_t kP4 = 0x85EBCA77C2B2AE63ull;
constexpr std::uint64_t kP5 = 0x27D4EB2F165667C5ull;

std::uint64_t rotl(std::uint64_t x, int r) { return (x << r) | (x >> (64 - r)); }

// Little-endian whatever the machine. One load, not eight: the whole of every renamed font
// goes through here, and a word assembled byte by byte made the hash six times slower.
std::uint64_t read64(const std::uint8_t* p) {
    std::uint64_t v;
    std::memcpy(&v, p, sizeof v);
    if constexpr (std::endian::native == std::endian::big) v = std::byteswap(v);
    return v;
}

std::uint32_t read32(const std::uint8_t* p) {
    return static_cast<std::uint32_t>(p[0]) | static_cast<std::uint32_t>(p[1]) << 8 |
           static_cast<std::uint32_t>(p[2]) << 16 | static_cast<std::uint32_t>(p[3]) << 24;
}

std::uint64_t round(std::uint64_t acc, std::uint64_t input) {
    acc += input * kP2;
    acc = rotl(acc, 31);
    return acc * kP1;
}

std::uint64_t merge(std::uint64_t acc, std::uint64_t lane) {
    acc ^= round(0, lane);
    return acc * kP1 + kP4;
}

void stripes(std::uint64_t (&lanes)[4], const std::uint8_t* p, std::size_t count) {
    std::uint64_t a = lanes[0], b = lanes[1], c = lanes[2], d = lanes[3];
    for (std::size_t i = 0; i < count; ++i, p += 32) {
        a = round(a, read64(p));
        b = round(b, read64(p + 8));
        c = round(c, read64(p + 16));
        d = round(d, read64(p + 24));
    }
    lanes[0] = a, lanes[1] = b, lanes[2] = c, lanes[3] = d;
}

}  // namespace

void Fingerprinter::add(std::span<const std::uint8_t> bytes) {
    // An empty span may have no data at all, which memcpy must not be given.
    if (bytes.empty()) return;
    total_ += bytes.size();
    const std::uint8_t* p = bytes.data();
    std::size_t left = bytes.size();
    if (pendingSize_ > 0) {
        const std::size_t take = left < 32 - pendingSize_ ? left : 32 - pendingSize_;
        std::memcpy(pending_ + pendingSize_, p, take);
        pendingSize_ += take;
        p += take;
        left -= take;
        if (pendingSize_ < 32) return;
        stripes(lanes_, pending_, 1);
        pendingSize_ = 0;
    }
    stripes(lanes_, p, left / 32);
    p += left / 32 * 32;
    left %= 32;
    std::memcpy(pending_, p, left);
    pendingSize_ = left;
}

Fingerprint Fingerprinter::result() const {
    std::uint64_t h;
    if (total_ >= 32) {
        h = rotl(lanes_[0], 1) + rotl(lanes_[1], 7) + rotl(lanes_[2], 12) + rotl(lanes_[3], 18);
        for (std::uint64_t lane : lanes_)
            h = merge(h, lane);
    } else {
        h = lanes_[2] + kP5;  // the third lane starts at the seed
    }
    h += total_;
    const std::uint8_t* p = pending_;
    std::size_t left = pendingSize_;
    for (; left >= 8; left -= 8, p += 8) {
        h ^= round(0, read64(p));
        h = rotl(h, 27) * kP1 + kP4;
    }
    if (left >= 4) {
        h ^= static_cast<std::uint64_t>(read32(p)) * kP1;
        h = rotl(h, 23) * kP2 + kP3;
        p += 4;
        left -= 4;
    }
    for (; left > 0; --left, ++p) {
        h ^= *p * kP5;
        h = rotl(h, 11) * kP1;
    }
    h ^= h >> 33;
    h *= kP2;
    h ^= h >> 29;
    h *= kP3;
    h ^= h >> 32;
    return Fingerprint{total_, h};
}

Fingerprint fingerprintOf(std::span<const std::uint8_t> bytes) {
    Fingerprinter f;
    f.add(bytes);
    return f.result();
}

Fingerprint fingerprintOf(std::span<const std::uint8_t> bytes, Hash kind) {
    return kind == Hash::xxh3 ? fontFingerprintOf(bytes) : fingerprintOf(bytes);
}

namespace {

struct Versions {
    std::array<Xxh3Version, 2> list;
    std::size_t count;
};

const Versions& versions() {
    // Chosen once; a static local is initialised once even when threads race to the first call.
    static const Versions v = [] {
        Versions found{{Xxh3Version{"baseline", xxh3Baseline}}, 1};
        if (xxh3Avx2 != nullptr && platform::avx2Usable())
            found.list[found.count++] = Xxh3Version{"avx2", xxh3Avx2};
        return found;
    }();
    return v;
}

}  // namespace

std::span<const Xxh3Version> xxh3Versions() {
    const Versions& v = versions();
    return std::span(v.list).first(v.count);
}

Fingerprint fontFingerprintOf(std::span<const std::uint8_t> bytes) {
    const Versions& v = versions();
    // The data of an empty span may be null, which the hash is not given.
    static constexpr std::uint8_t kNothing = 0;
    const void* data = bytes.empty() ? &kNothing : bytes.data();
    return Fingerprint{bytes.size(), v.list[v.count - 1].hash(data, bytes.size()), Hash::xxh3};
}

}  // namespace journal
