#pragma once

#include <functional>
#include <string>

namespace platform {

// The system calls that the loader below makes, so that a test can play a system without them.
struct LibraryLoader {
    // LoadLibraryExW: the module or null.
    std::function<void*(const std::wstring& name, unsigned long flags)> load;
    std::function<unsigned long()> lastError;
    std::function<std::wstring()> systemFolder;  // GetSystemDirectoryW; empty on failure
    // GetProcAddress in kernel32: whether it has the entry point `name`.
    std::function<bool(const char* name)> kernel32Has;
};

// Loads the system library `name` ("user32") from the system folder only, never from the
// working folder, the program's folder or PATH, where a library of the same name could have
// been put. The LOAD_LIBRARY_SEARCH_* flags came with update KB2533623 on Windows 7; a system
// that has them has AddDllDirectory, which is how Microsoft says to tell. Without them the
// library is loaded by its full path in the system folder. Null on failure, the error then in
// `error`.
void* loadSystemLibrary(const LibraryLoader& loader, const std::wstring& name,
                        unsigned long& error);

// The loader of the running system.
const LibraryLoader& systemLibraryLoader();

// The system folder (GetSystemDirectoryW), without a trailing "\"; empty on failure.
std::wstring systemFolder();

}  // namespace platform
