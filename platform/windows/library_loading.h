#pragma once

#include <functional>
#include <string>

namespace platform {

// LoadLibraryExW as the loader below sees it: the module or null, and the system's error code.
struct LibraryLoader {
    std::function<void*(const std::wstring& name, unsigned long flags)> load;
    std::function<unsigned long()> lastError;
    std::function<std::wstring()> systemFolder;  // GetSystemDirectoryW
};

// Loads the system library `name` from the program's folder or the system folders only, never
// from the working folder or PATH, where a library of the same name could have been put.
// Windows 7 without update KB2533623 refuses the LOAD_LIBRARY_SEARCH_* flags
// (ERROR_INVALID_PARAMETER); there the library is loaded by its full path in the system folder.
// Null on failure, the error then in `error`.
void* loadSystemLibrary(const LibraryLoader& loader, const std::wstring& name,
                        unsigned long& error);

}  // namespace platform
