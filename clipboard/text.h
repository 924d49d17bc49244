#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace clipboard {

// The most UTF-16 code units that one read converts (2 to the power 20).
inline constexpr std::size_t kTextCap = std::size_t{1} << 20;

// The text of a clipboard block as UTF-8: the units up to, not including, the first unit of
// value 0, never more than kTextCap of them and never past the end of `block`. A surrogate
// that is not part of a pair within those units becomes U+FFFD on its own.
std::string textFromUnits(std::span<const std::uint16_t> block);

// UTF-16 code units of `bytes` read as UTF-8; every byte that does not belong to a well-formed
// sequence becomes U+FFFD. Stops once `limit` units have been produced.
std::vector<std::uint16_t> unitsFromUtf8(std::string_view bytes, std::size_t limit);

// UTF-16 code units of `bytes` read as ISO 8859-1, at most `limit` of them.
std::vector<std::uint16_t> unitsFromLatin1(std::string_view bytes, std::size_t limit);

}  // namespace clipboard
