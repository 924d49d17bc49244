#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>

#include "journal/journal_reader.h"

namespace undo {

struct Outcome {
    std::size_t restored = 0;   // fonts back at their old names
    std::size_t removed = 0;    // previews removed
    std::size_t kept = 0;       // previews kept for good, each said once with its line
    std::size_t lost = 0;       // of them, those whose content before the batch is gone
    std::size_t leftAlone = 0;  // steps left open, each with its line: a later run tries again
};

// Where undo reports, and how it records a step that needs nothing more.
struct UndoIo {
    std::function<void(std::string_view)> say;  // one line with its line feed
    // Called with the journal line of each step that needs nothing more, once it is so: put
    // back now, found put back already, or settled for good.
    std::function<void(std::size_t line)> settled;
    // Where the batch kept the old content of the preview files it emptied (see
    // journal::keptFolderOf); empty: nowhere.
    std::string keptFolder = {};
    // The names of the batch's temporary files start so ("~typorin-<journal name>-"), then a
    // number and ".tmp"; a killed batch may leave some beside its previews. Empty: none looked for.
    std::string temporaryPrefix = {};
    // Called with the path about to be renamed back or removed, after it was examined: where the
    // tests play another undo that runs at the same time. May be empty.
    std::function<void(const std::string& path)> beforeChange = {};
};

// Puts back what the batch of `read` did, in the reverse order of the batch, looking at the disk
// for each step not yet settled: a font goes back to its old name when the file at its new name
// is still the one the batch renamed (its content as the batch read it, where the journal holds
// it; else its file number, size and time) and nothing else lies at the old name; a preview the
// batch created is removed only when it holds the picture the batch wrote whole (its `written`
// record), unchanged since; a preview never written whole is left, whatever lies at its path. A
// file reached through a folder below the batch's folder that is now a link is left. Never
// replaces a file. What another undo running meanwhile put back counts as put back.
Outcome undoBatch(const ReadJournal& read, const UndoIo& io);

// Whether the files of the batch of `read` lie at its paths: at least one font still open to
// undo at its new name with the content the batch left (or, with no rename open, a preview as the
// batch wrote it). A folder given instead of the batch's own is trusted only then.
bool holdsBatch(const ReadJournal& read);

// The same with the journal's paths taken below `folder` instead of the batch's folder.
ReadJournal movedTo(const ReadJournal& read, const std::string& folder);

}  // namespace undo
