#pragma once

#include <cstddef>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "batch/journal_format.h"
#include "platform/path.h"

namespace undo {

// A journal is outside input: anyone may have cut or edited it. What is read from it is only
// what it describes, record by record, and a record names only files in the batch's folder.

// A record of the journal that cannot be used: its line number (the header is line 1) and why.
struct BadRecord {
    std::size_t line = 0;
    std::string reason;
};

// A record to act on and its line.
struct Step {
    std::size_t line = 0;
    journal::Record record;  // Rename, PreviewOpened or PreviewWritten
};

struct ReadJournal {
    journal::Start start;
    std::vector<Step> steps;  // in the batch's order
    bool ended = false;
    std::optional<std::string> undoneAt;  // the time of the first undone record
    std::vector<BadRecord> badRecords;    // the first maxReportedBadRecords of them
    std::size_t unreportedBadRecords = 0;
};

inline constexpr std::size_t maxReportedBadRecords = 1000;

// The journal held in `bytes`. Bad records are listed and passed over; the error (a reason for
// the user) is for a journal that is no journal at all: a wrong header, a missing or bad start
// record, more than journal::maxFileBytes.
std::expected<ReadJournal, std::string> readJournal(
    std::string_view bytes, platform::PathStyle style = platform::kNativePathStyle);

}  // namespace undo
