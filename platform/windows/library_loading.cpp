#include "platform/windows/library_loading.h"

#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>

namespace platform {

void* loadSystemLibrary(const LibraryLoader& loader, const std::wstring& name,
                        unsigned long& error) {
    if (void* module = loader.load(name, LOAD_LIBRARY_SEARCH_DEFAULT_DIRS)) return module;
    error = loader.lastError();
    if (error != ERROR_INVALID_PARAMETER) return nullptr;
    std::wstring folder = loader.systemFolder();
    if (folder.empty()) return nullptr;
    if (folder.back() != L'\\') folder += L'\\';
    // A full path is searched nowhere else; the library's own imports are then looked for
    // beside it first.
    if (void* module = loader.load(folder + name, LOAD_WITH_ALTERED_SEARCH_PATH)) return module;
    error = loader.lastError();
    return nullptr;
}

}  // namespace platform
