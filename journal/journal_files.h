#pragma once

#include <expected>
#include <string>
#include <vector>

#include "journal/journal_reader.h"

namespace undo {

// The journal files in `folder`, full paths, newest batch first.
std::expected<std::vector<std::string>, std::string> journalsNewestFirst(const std::string& folder);

// The journal in the file at `path`, read whole but never more than journal::maxFileBytes.
std::expected<ReadJournal, std::string> readJournalFile(const std::string& path);

}  // namespace undo
