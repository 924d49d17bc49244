#pragma once

#include <cstddef>
#include <expected>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "journal/journal_format.h"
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
    journal::Record record;  // Rename, PreviewOpened, PreviewWritten or FontContent
};

struct ReadJournal {
    journal::Start start;
    std::string folder;                   // the start record's folder in clean form
    std::optional<journal::Origin> origin;
    std::vector<Step> steps;  // in the batch's order
    bool ended = false;
    bool endsWithLineFeed = true;  // false: the last record was cut short
    std::uint64_t bytes = 0;       // the journal's size as read
    std::optional<std::string> undoneAt;  // an earlier version's first undone record: its time
    std::set<std::size_t> doneLines;      // steps that need nothing more, by their lines
    std::optional<journal::UndoRun> lastRun;  // the last run of this version's undo
    std::optional<std::size_t> number;        // the batch's number in the list, once given
    std::vector<BadRecord> badRecords;    // the first maxReportedBadRecords of them
    std::size_t unreportedBadRecords = 0;
};

inline constexpr std::size_t maxReportedBadRecords = 1000;

// The lines of the steps that undo handles one by one: each rename, and each preview path at
// its first record.
std::vector<std::size_t> stepLines(const ReadJournal& read);

// How far the batch is undone.
enum class UndoState { NotUndone, Partly, Whole };
struct Progress {
    UndoState state = UndoState::NotUndone;
    std::size_t left = 0;  // steps still open
};
Progress progressOf(const ReadJournal& read);

// The journal held in `bytes`. Bad records are listed and passed over; the error (a reason for
// the user) is for a journal that is no journal at all: a wrong header, a missing or bad start
// record, more than journal::maxFileBytes.
std::expected<ReadJournal, std::string> readJournal(
    std::string_view bytes, platform::PathStyle style = platform::kNativePathStyle);

}  // namespace undo
