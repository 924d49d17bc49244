// The clipboard text conversion: the fuzzed bytes as a block of UTF-16 units (the Windows
// clipboard's text), and as UTF-8 and ISO 8859-1 text (the X11 selection's).
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "clipboard/text.h"
#include "platform/unicode.h"
#include "tests/fuzz/memory_file.h"

namespace {

// Well-formed UTF-8 decodes without a replacement character that the text did not hold.
void checkUtf8(const std::string& text) {
    std::size_t replacementsWritten = 0;
    for (std::size_t at = text.find("\xEF\xBF\xBD"); at != std::string::npos;
         at = text.find("\xEF\xBF\xBD", at + 3)) {
        ++replacementsWritten;
    }
    std::size_t replacementsDecoded = 0;
    for (char32_t c : platform::codePointsOfUtf8(text)) replacementsDecoded += c == 0xFFFD;
    if (replacementsDecoded != replacementsWritten) fuzzsupport::fail("malformed UTF-8 out");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::vector<std::uint16_t> units(size / 2);
    for (std::size_t i = 0; i < units.size(); ++i)
        units[i] = static_cast<std::uint16_t>(data[2 * i] | data[2 * i + 1] << 8);
    const std::string text = clipboard::textFromUnits(units);
    checkUtf8(text);
    if (text.find('\0') != std::string::npos) fuzzsupport::fail("NUL in the text");

    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    const std::size_t limit = size % 97;  // small limits cut sequences in every place
    if (clipboard::unitsFromUtf8(bytes, limit).size() > limit) fuzzsupport::fail("UTF-8 limit");
    if (clipboard::unitsFromLatin1(bytes, limit).size() > limit) fuzzsupport::fail("8859-1 limit");
    const auto back = clipboard::unitsFromUtf8(text, clipboard::kTextCap);
    checkUtf8(clipboard::textFromUnits(back));
    return 0;
}
