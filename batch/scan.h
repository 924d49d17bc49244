#pragma once

#include <expected>
#include <functional>
#include <span>
#include <string>
#include <vector>

#include "batch/installed_fonts.h"
#include "platform/error.h"

namespace batch {

// Paths of the font files in the tree below `dir`, in walk order: names sorted by their UTF-8
// bytes, depth first, links never followed. Whatever cannot be examined or listed is skipped,
// and so are the system's folders of installed fonts with all they hold.
std::vector<std::string> collectFontPaths(const std::string& dir);

// What one walk found: the fonts in walk order, and the folders it left out, as it formed their
// paths, in the order it met them.
struct Walk {
    std::vector<std::string> fonts;
    std::vector<std::string> leftOut;
};

// The walk of collectFontPaths, which does not enter any of `installedFolders` (each told by its
// identity, however it is reached) wherever it meets one, the start folder included.
Walk walkFonts(const std::string& dir, std::span<const std::string> installedFolders);

// The batch for one directory: the whole tree is walked before the first font is renamed, so
// renamed fonts and new preview files are never met by the walk. Where the process may run on
// more than one processor, the previews are drawn by a worker thread for each of them; on one,
// the calling thread draws each itself, which spares it the threads and a second font buffer.
// A batch that finds fonts keeps a journal of what it does to them in the user's journal folder.
// Installed fonts keep their names: the folders the system loads them from are not walked, and
// a font the system has installed by its path is left as it is; a line says so for each.
void main221(const std::string& dir);

// Where a batch keeps its journal: the folder, or why there is none.
using JournalFolder = std::function<std::expected<std::string, platform::Error>()>;

// main221 with `workers` worker threads drawing previews side by side (none: the calling thread
// draws them); what the user sees does not depend on their number. Once the walk has found a
// font, `journalFolder` is asked where to keep the batch's journal; without it, or when the
// journal cannot be made, the batch keeps none. `installed` is what the batch leaves alone.
void runBatch(const std::string& dir, unsigned workers, const JournalFolder& journalFolder = {},
              const InstalledFonts& installed = systemInstalledFonts());

}  // namespace batch
