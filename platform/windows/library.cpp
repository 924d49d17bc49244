/*
 * Loads a system library by name and looks up functions in it, turning system codes into errors
 * that name the library or symbol. The handle from loadLibrary is what findSymbol expects.
 */
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>

#include "platform/library.h"
#include "platform/windows/library_loading.h"
#include "platform/windows/system_error.h"
#include "platform/windows/wide.h"

namespace platform {

std::expected<Library, Error> loadLibrary(const std::string& name) {
    unsigned long error = 0;
    void* handle = loadSystemLibrary(systemLibraryLoader(), widen(name), error);
    if (handle == nullptr) return std::unexpected(systemError(name, error));
    return Library{handle};
}

std::expected<void*, Error> findSymbol(Library library, const std::string& name) {
    // Export names are stored as bytes, so this name is passed on without widening.
    FARPROC address = GetProcAddress(static_cast<HMODULE>(library.handle), name.c_str());
    if (address == nullptr) return std::unexpected(systemError("find " + name, GetLastError()));
    return reinterpret_cast<void*>(address);
}

}  // namespace platform
