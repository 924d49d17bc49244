// The font-file table reader: header and table directory of plain, WOFF 1.0 and WOFF 2.0
// fonts, every table read back (WOFF tables inflated), and the records of the `name` table.
#include <cstddef>
#include <cstdint>

#include "font/byte_reader.h"
#include "font/font_file.h"
#include "font/name_table.h"
#include "tests/fuzz/memory_file.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    auto font = font::parseFont(fuzzsupport::memoryFile({data, size}));
    if (!font) return 0;
    for (const font::TableEntry& entry : font->tables) {
        auto table = font::readTable(*font, entry.tag);
        if (!table || !*table) continue;
        if ((*table)->size() > font::kMaxTableBytes) fuzzsupport::fail("table beyond the cap");
        if (entry.tag != font::tag("name")) continue;
        auto records = font::readNameRecords(**table);
        if (!records) continue;
        // Records may share one string; decoding each is bounded here by the table's size.
        std::size_t decoded = 0;
        for (const font::NameRecord& record : *records) {
            decoded += record.string.size();
            if (decoded > (std::size_t{1} << 20)) break;
            (void)font::recordText(record);
        }
    }
    return 0;
}
