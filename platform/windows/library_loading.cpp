/*
 * Loads a library from the system folder alone, never by a bare name through the usual search
 * order. The system calls come in through a LibraryLoader, so the choice between the two ways of
 * loading is kept apart from the calls themselves. systemLibraryLoader supplies the real ones.
 */
#include "platform/windows/library_loading.h"

#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>

namespace platform {

void* loadSystemLibrary(const LibraryLoader& loader, const std::wstring& name,
                        unsigned long& error) {
    // The LOAD_LIBRARY_SEARCH flags exist only where kernel32 exports AddDllDirectory. A failed
    // load here is final and does not fall back to the full path below.
    if (loader.kernel32Has("AddDllDirectory")) {
        if (void* module = loader.load(name, LOAD_LIBRARY_SEARCH_SYSTEM32)) return module;
        error = loader.lastError();
        return nullptr;
    }
    std::wstring folder = loader.systemFolder();
    if (folder.empty()) {
        error = loader.lastError();
        return nullptr;
    }
    if (folder.back() != L'\\') folder += L'\\';
    // A full path is searched nowhere else; the library's own imports are then looked for
    // beside it first.
    if (void* module = loader.load(folder + name, LOAD_WITH_ALTERED_SEARCH_PATH)) return module;
    error = loader.lastError();
    return nullptr;
}

std::wstring systemFolder() {
    const UINT needed = GetSystemDirectoryW(nullptr, 0);
    if (needed == 0) return {};
    std::wstring folder(needed, L'\0');
    const UINT written = GetSystemDirectoryW(folder.data(), needed);
    // The first call counts the closing null, the second does not: "C:\Windows\System32" needs 20
    // and writes 19. A result of 20 or more would mean the buffer was too small.
    if (written == 0 || written >= needed) return {};
    folder.resize(written);
    while (!folder.empty() && folder.back() == L'\\')
        folder.pop_back();
    return folder;
}

const LibraryLoader& systemLibraryLoader() {
    // Built once on first use and kept until the program ends, so the returned reference stays
    // valid.
    static const LibraryLoader loader{
        [](const std::wstring& file, unsigned long flags) -> void* {
            return LoadLibraryExW(file.c_str(), nullptr, flags);
        },
        [] { return static_cast<unsigned long>(GetLastError()); },
        systemFolder,
        [](const char* name) {
            // kernel32 is in every process already: nothing is loaded or searched for.
            const HMODULE kernel32 = GetModuleHandleW(L"kernel32.dll");
            return kernel32 != nullptr && GetProcAddress(kernel32, name) != nullptr;
        },
    };
    return loader;
}

}  // namespace platform
