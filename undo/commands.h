#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>

namespace undo {

// Where the commands write: standard output and standard error.
struct Console {
    std::function<void(std::string_view)> out, err;
};

// Exit statuses: everything done, something left alone, a usage error or an unreadable journal.
inline constexpr int kDone = 0, kLeftAlone = 1, kUnusable = 2;

// Lists the batches of the journals in `folder`, newest first, numbered from 1.
int listBatches(const std::string& folder, const Console& console);

// Undoes batch `number` (1 the newest) of the journals in `folder` and marks it undone.
int undoBatchNumber(const std::string& folder, std::size_t number, const Console& console);

}  // namespace undo
