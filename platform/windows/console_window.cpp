#include "platform/windows/console_window.h"

#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>

#include "platform/console.h"
#include "platform/library.h"

namespace platform {

namespace {

using IsWindowVisibleFunction = BOOL(WINAPI*)(HWND);

// IsWindowVisible from user32, loaded when first asked for: the programs import no user32 (the
// clipboard binds its functions at run time). Null when it cannot be loaded.
IsWindowVisibleFunction isWindowVisible() {
    static const IsWindowVisibleFunction function = []() -> IsWindowVisibleFunction {
        auto user32 = loadLibrary("user32");
        if (!user32) return nullptr;
        auto found = findSymbol(*user32, "IsWindowVisible");
        if (!found) return nullptr;
        // Through void(*)(): no warning for the cast from FARPROC's own type.
        return reinterpret_cast<IsWindowVisibleFunction>(
            reinterpret_cast<void (*)()>(reinterpret_cast<FARPROC>(*found)));
    }();
    return function;
}

}  // namespace

bool consoleOfItsOwn(const ConsoleQueries& queries) {
    if (queries.processes() != 1) return false;
    void* window = queries.window();
    return window != nullptr && queries.visible(window);
}

bool consoleOfItsOwn() {
    return consoleOfItsOwn(ConsoleQueries{
        [] {
            DWORD processes[2] = {};
            return static_cast<unsigned long>(GetConsoleProcessList(processes, 2));
        },
        [] { return static_cast<void*>(GetConsoleWindow()); },
        [](void* window) {
            const IsWindowVisibleFunction visible = isWindowVisible();
            return visible != nullptr && visible(static_cast<HWND>(window)) != FALSE;
        },
    });
}

}  // namespace platform
