#pragma once

#include <cstddef>
#include <functional>
#include <optional>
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

// A line typed by the user, without its line end; nullopt at the end of the input.
using ReadLine = std::function<std::optional<std::string>()>;

// Undoes what is still open of batch `number` (1 the newest) of the journals in `folder`,
// recording in its journal each step that needs nothing more. With `moved`, the batch's paths
// are taken below that folder instead of the batch's own. With `confirm`, the user is asked,
// once the batch is shown and found workable, whether to go on; any answer but "y" ends the run
// with nothing changed.
int undoBatchNumber(const std::string& folder, std::size_t number, const Console& console,
                    const std::optional<std::string>& moved = std::nullopt,
                    const ReadLine& confirm = {});

// For a window of its own (a double-click): lists the batches, asks for the number of one to
// undo (Enter alone ends), shows it and asks before undoing it, and waits for Enter before the
// window closes.
int askAndUndo(const std::string& folder, const Console& console, const ReadLine& readLine);

// The batch number in `text`: digits only, from 1.
std::optional<std::size_t> batchNumber(std::string_view text);

}  // namespace undo
