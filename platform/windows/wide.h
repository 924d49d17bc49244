#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace platform {

// UTF-8 as UTF-16 for the wide system calls. A byte that does not belong to a well-formed
// UTF-8 sequence (raw name-table bytes can be anything) becomes U+FFFD on its own; an encoded
// lone surrogate (WTF-8, from a name the system listed) becomes that surrogate again.
std::wstring widen(std::string_view utf8);

// UTF-16 from the system as UTF-8; a surrogate that is not part of a pair is kept in WTF-8, so
// that the name it belongs to can be handed back to the system unchanged.
std::string narrow(std::wstring_view utf16);

// The form of `path` handed to a wide file-system call: the "\\?\" form, so that paths longer
// than the classic 260 units work. A path below the current start folder (see StartFolder) is
// that folder's resolved form and the rest verbatim; any other path is resolved whole, as the
// system resolves a path it is given (relative to the working folder, "/" to "\", "." and ".."
// elements, trailing dots and blanks of each element dropped). Printed paths never see this
// form.
std::wstring systemPath(std::string_view path);

// The "\\?\" form of `path` resolved as the system resolves it without the prefix; nullopt when
// the system cannot resolve it. A path already in the system's own form ("\\?\", "\\.\",
// a device name such as "NUL") stays as it is. A drive letter alone ("E:") is that drive's root,
// whatever folder is current there.
std::optional<std::wstring> resolvedSystemPath(const std::wstring& path);

// The system path of `path` when it lies below the current start folder, or is that folder;
// nullopt otherwise. It begins with startFolderSystemPath().
std::optional<std::wstring> belowStartFolder(std::string_view path);

// The resolved system path of the current start folder; nullopt when there is none, or the
// system could not resolve it.
std::optional<std::wstring> startFolderSystemPath();

}  // namespace platform
