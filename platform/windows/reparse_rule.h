#pragma once

#include "platform/files.h"

namespace platform {

// What an entry is, from the attributes and the reparse tag a directory search gives for it:
// symbolic links and junctions (mount points) are links, which the walk never follows and the
// programs never write through; every other entry, other reparse points (cloud placeholders,
// deduplicated files) included, is what its attributes say.
FileKind kindOfEntry(unsigned long attributes, unsigned long reparseTag);

// Whether a file opened as itself, its reparse point not followed, may be emptied and written:
// never a reparse point of any kind, since what it leads to may lie anywhere.
bool writableInPlace(unsigned long attributes);

}  // namespace platform
