#pragma once

namespace platform {

// The system calls an exclusive rename is made of, replaceable so that every fallback can be
// tried on a file system that never needs it. Each returns 0, or -1 with errno set.
struct RenameCalls {
    int (*renameNoReplace)(const char* from, const char* to);
    int (*link)(const char* from, const char* to);
    int (*unlink)(const char* path);
    int (*rename)(const char* from, const char* to);
};

extern const RenameCalls kSystemRenameCalls;

// Moves `from` to `to` without ever replacing an entry at `to`: exclusively where the file
// system can, through a hard link where it cannot rename exclusively, and by a plain rename
// only where it supports neither. 0, or the errno of the failure.
int moveWithoutReplacing(const char* from, const char* to, const RenameCalls& calls);

}  // namespace platform
