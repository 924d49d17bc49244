#pragma once

#include <cstddef>
#include <functional>
#include <string_view>

#include "undo/journal_reader.h"

namespace undo {

struct Outcome {
    std::size_t restored = 0;   // fonts back at their old names
    std::size_t removed = 0;    // previews removed
    std::size_t leftAlone = 0;  // things left as they are, each with its line
};

// Puts back what the batch of `read` did, in the reverse order of the batch, looking at the disk
// for each step: a font goes back to its old name when the file at its new name is still the
// one the batch renamed and nothing lies at the old name; a preview the batch created is
// removed when it is unchanged since the batch wrote it, or was never finished. Never replaces
// a file. `say` gets one line (with its line feed) for each thing done or left alone.
Outcome undoBatch(const ReadJournal& read, const std::function<void(std::string_view)>& say);

}  // namespace undo
