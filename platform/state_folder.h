#pragma once

#include <expected>
#include <string>

#include "platform/error.h"

namespace platform {

// The folder where Typorin keeps what it records between runs, in the user's own state folder:
// on Linux "typorin" in $XDG_STATE_HOME, or in ~/.local/state when that variable is unset,
// empty or not absolute; on Windows "Typorin" in %LOCALAPPDATA%, or in the user's Local
// AppData known folder when that variable is unset, empty or not absolute. Not created here.
// Error text "find state folder: <reason>".
std::expected<std::string, Error> programStateFolder();

// Who may read a folder that makeFolders creates.
enum class FolderAccess {
    // The user alone (mode 0700 on POSIX), for what Typorin keeps between runs.
    UserOnly,
    // As any folder the user makes there (mode 0777 less the umask on POSIX), for output the
    // user shares, such as a catalogue beside a collection.
    AsUsual,
};

// Creates the folder `path` and the folders above it that are missing, with `access` on POSIX;
// on Windows with the access rules of the folder above, which for the user's profile are the
// user's own. An existing folder is left as it is. Error text "mkdir <path>: <reason>".
std::expected<void, Error> makeFolders(const std::string& path,
                                       FolderAccess access = FolderAccess::UserOnly);

}  // namespace platform
