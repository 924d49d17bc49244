#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "journal/journal.h"

namespace batch {

// What the preview maker writes besides the preview file, so that tests can watch it.
struct PreviewIo {
    std::function<void(std::string_view)> writeOut;  // standard output, whole lines
    std::function<void(std::string_view)> log;       // one logged error, without stamp
    // Records the preview file before it is created or emptied and once it is written; none: no
    // record. Its failure goes to `writeErr`, standard error.
    journal::Journal* journal = nullptr;
    std::function<void(std::string_view)> writeErr = {};
};

// Writes the preview picture of the font at `fontname` to `fontname` + ".jpg": the lines of the
// preview text table drawn with the font, and the overlay "badge.png" from the working
// directory. Failures are reported and never stop the caller; only a fault in the command-line
// options ends the program.
void SetFontJpg(const std::string& fontname);
void SetFontJpg(const std::string& fontname, const PreviewIo& io);

}  // namespace batch
