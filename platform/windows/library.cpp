#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>

#include "platform/library.h"
#include "platform/windows/system_error.h"
#include "platform/windows/wide.h"

namespace platform {

std::expected<Library, Error> loadLibrary(const std::string& name) {
    // The program's own folder and the system folders only: never the working directory or
    // PATH, where a library of the same name could have been put.
    HMODULE handle = LoadLibraryExW(widen(name).c_str(), nullptr, LOAD_LIBRARY_SEARCH_DEFAULT_DIRS);
    if (handle == nullptr) return std::unexpected(systemError(name, GetLastError()));
    return Library{reinterpret_cast<void*>(handle)};
}

std::expected<void*, Error> findSymbol(Library library, const std::string& name) {
    FARPROC address = GetProcAddress(static_cast<HMODULE>(library.handle), name.c_str());
    if (address == nullptr) return std::unexpected(systemError("find " + name, GetLastError()));
    return reinterpret_cast<void*>(address);
}

}  // namespace platform
