// Naming as a whole, without touching files: the family names read from a parsed font, the
// line that shows them, and the name and path the font would get.
#include <cstddef>
#include <cstdint>
#include <string>

#include "batch/naming.h"
#include "font/font_file.h"
#include "tests/fuzz/memory_file.h"

namespace {

// The directory the font lies in; a rename must stay in it.
const std::string kFolder = "/fonts/";

void checkTarget(const std::string& fontname, const batch::NameChoice& choice) {
    if (choice.target.empty() || choice.target == fontname) return;
    if (choice.target.rfind(kFolder, 0) != 0) fuzzsupport::fail("target leaves the folder");
    const std::string file = choice.target.substr(kFolder.size());
    if (file.find('/') != std::string::npos || file.find('\0') != std::string::npos)
        fuzzsupport::fail("target is no plain file name: " + choice.target);
    if (!choice.shown || file != *choice.shown + ".ttf")
        fuzzsupport::fail("target and shown name disagree");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    auto font = font::parseFont(fuzzsupport::memoryFile({data, size}));
    if (!font) return 0;
    auto names = batch::readFamilyNames(*font);
    if (!names) return 0;
    (void)batch::nameLine(*names);
    for (const std::string& fontname : {kFolder + "font.ttf", kFolder + names->chinese + ".ttf"}) {
        checkTarget(fontname, batch::chooseName(fontname, *names));
    }
    return 0;
}
