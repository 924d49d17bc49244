// The journal reader over arbitrary bytes, in both path styles: it never reads past its input,
// and each step it gives back is a record of the journal that names only paths below the
// batch's folder. The field escape round-trips the same bytes.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <variant>

#include "journal/journal_format.h"
#include "tests/fuzz/memory_file.h"
#include "journal/journal_reader.h"

namespace {

// Compares text only and demands a strictly longer path, which also keeps the index folder.size()
// in range. The separator test stops a sibling from matching: below "/f", "/f/a" passes but "/fa"
// fails on its third character. A folder that already ends in a separator, such as "/", needs no
// second one. The folder must not be empty, since back() is read.
bool below(std::string_view path, std::string_view folder, char separator) {
    return path.size() > folder.size() && path.starts_with(folder) &&
           (folder.back() == separator || path[folder.size()] == separator);
}

void check(std::string_view bytes, platform::PathStyle style) {
    auto read = undo::readJournal(bytes, style);
    if (!read) return;
    const char separator = style == platform::PathStyle::Windows ? '\\' : '/';
    const std::string folder = platform::cleanPath(read->start.folder, style);
    std::size_t lastLine = 2;
    for (const undo::Step& step : read->steps) {
        if (step.line <= lastLine) fuzzsupport::fail("steps out of order");
        lastLine = step.line;
        // The step is exactly what its line says.
        std::string line = journal::encode(step.record);
        // decode takes a line without the last character that encode writes.
        line.pop_back();
        auto again = journal::decode(line);
        if (!again || *again != step.record) fuzzsupport::fail("a step does not re-encode");
        // The branches are chosen at compile time because the record types have different fields:
        // only a rename is asked for from and to. A record type without a branch of its own still
        // compiles and fails when it turns up as a step.
        std::visit(
            [&](const auto& r) {
                using T = std::decay_t<decltype(r)>;
                if constexpr (std::is_same_v<T, journal::Rename>) {
                    if (!below(r.from, folder, separator) || !below(r.to, folder, separator))
                        fuzzsupport::fail("a rename outside the batch's folder");
                } else if constexpr (std::is_same_v<T, journal::PreviewOpened> ||
                                     std::is_same_v<T, journal::PreviewWritten>) {
                    if (!below(r.path, folder, separator))
                        fuzzsupport::fail("a preview outside the batch's folder");
                } else if constexpr (std::is_same_v<T, journal::FontContent>) {
                    if (!below(r.path, folder, separator))
                        fuzzsupport::fail("a font's content outside the batch's folder");
                } else {
                    fuzzsupport::fail("a step that is no rename, preview or font's content");
                }
            },
            step.record);
    }
    if (read->badRecords.size() > undo::maxReportedBadRecords)
        fuzzsupport::fail("more bad records kept than the bound");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    check(bytes, platform::PathStyle::Posix);
    // The same bytes are read again with the other separator, so a journal accepted in one style
    // may be refused in the other.
    check(bytes, platform::PathStyle::Windows);
    // The escape is tried on the raw input whether or not it was a journal.
    auto back = journal::unescapeField(journal::escapeField(bytes));
    if (!back || *back != bytes) fuzzsupport::fail("the escape does not round-trip");
    return 0;
}
