#pragma once

#include <expected>
#include <optional>
#include <string>
#include <vector>

#include "platform/error.h"

namespace platform {

enum class FileKind { Directory, Link, Other };
enum class Links { Follow, DontFollow };

// Status query; with Links::DontFollow a symbolic link (or, on Windows, a junction) is
// reported as FileKind::Link instead of what it points to.
std::expected<FileKind, Error> fileKind(const std::string& path, Links links);

// True for the errors that the system classes as "the entry already exists".
bool isAlreadyExistsError(const Error& error);

// True for the errors that the system classes as "no such file or folder" (also when a folder
// on the way is missing).
bool isNotFoundError(const Error& error);

// True for the errors that say a name is too long for the file system: no such entry can exist.
bool isNameTooLongError(const Error& error);

struct DirectoryEntry {
    std::string name;
    // What the entry is, as fileKind(..., Links::DontFollow) would say, when the listing itself
    // tells; nullopt when only a status query can.
    std::optional<FileKind> kind;
    // A folder that the system keeps for itself and hides from its users (on Windows: both the
    // hidden and the system attribute, as "$RECYCLE.BIN" and "System Volume Information" have);
    // never a link.
    bool protectedSystemFolder = false;
};

// A directory's entries, "." and ".." left out, in no particular order.
std::expected<std::vector<DirectoryEntry>, Error> listDirectory(const std::string& path);

// Renames `from` to `to`, never replacing an entry at `to`: an existing target, even one that
// appeared a moment ago, makes the rename fail with an "already exists" error.
std::expected<void, Error> renameFile(const std::string& from, const std::string& to);

// Renames `from` to `to` in the same folder, replacing the file at `to` as one step: whoever looks
// at `to` finds the old file or the new one, never a part. A link at `to` is replaced itself,
// never followed. Error text "rename <from> <to>: <reason>".
std::expected<void, Error> replaceFile(const std::string& from, const std::string& to);

// Removes the file (or link) at `path`; never a folder. Error text "remove <path>: <reason>".
std::expected<void, Error> removeFile(const std::string& path);

// Removes the empty folder at `path`; never one that holds anything, never a link. Error text
// "remove <path>: <reason>".
std::expected<void, Error> removeEmptyFolder(const std::string& path);

}  // namespace platform
