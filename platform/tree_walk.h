#pragma once

#include <functional>
#include <string>

#include "platform/files.h"

namespace platform {

// One entry that walkTree meets below its root.
struct TreeEntry {
    std::string path;      // the root joined with the names down to the entry
    std::string relative;  // those names alone, joined by the system's separator
    FileKind kind;         // as fileKind(path, Links::DontFollow) says
};

// Walks the folder tree below `root`: names sorted by their UTF-8 bytes (code point order),
// depth first, on an explicit stack, so that no depth of tree can exhaust the call stack. Links
// and junctions are never followed; the system's hidden protected folders (the recycle bin and
// its like) and whatever cannot be examined or listed are skipped with all they hold. `visit`
// sees every other entry; for a folder, it says whether the walk goes into it.
void walkTree(const std::string& root, const std::function<bool(const TreeEntry&)>& visit);

}  // namespace platform
