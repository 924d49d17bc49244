// The Win32 clipboard. user32 and its five clipboard entry points are bound by name at start,
// before the program prints anything; kernel32's GlobalLock and GlobalUnlock (and GlobalSize,
// which bounds a block) are bound on first use. Either failure ends the program with status 2.
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "clipboard/backend.h"
#include "clipboard/text.h"
#include "platform/clock.h"
#include "platform/console.h"
#include "platform/library.h"

namespace clipboard {

namespace {

using OpenClipboardFn = BOOL(WINAPI*)(HWND);
using CloseClipboardFn = BOOL(WINAPI*)();
using EmptyClipboardFn = BOOL(WINAPI*)();
using GetClipboardDataFn = HANDLE(WINAPI*)(UINT);
using SetClipboardDataFn = HANDLE(WINAPI*)(UINT, HANDLE);
using GlobalLockFn = LPVOID(WINAPI*)(HGLOBAL);
using GlobalUnlockFn = BOOL(WINAPI*)(HGLOBAL);
using GlobalSizeFn = SIZE_T(WINAPI*)(HGLOBAL);

// Bound once at start, never changed afterwards. EmptyClipboard and SetClipboardData are never
// called, but a user32 without them is not one to trust with the rest.
OpenClipboardFn openClipboard = nullptr;
CloseClipboardFn closeClipboard = nullptr;
[[maybe_unused]] EmptyClipboardFn emptyClipboard = nullptr;
GetClipboardDataFn getClipboardData = nullptr;
[[maybe_unused]] SetClipboardDataFn setClipboardData = nullptr;

// The code of the system call that failed last, taken right after it.
DWORD lastCode = 0;

// The system's own description of `code`, without its closing line break.
std::string systemText(DWORD code) {
    wchar_t* buffer = nullptr;
    DWORD length = FormatMessageW(
        FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
        nullptr, code, 0, reinterpret_cast<LPWSTR>(&buffer), 0, nullptr);
    if (length == 0 || buffer == nullptr) return "error " + std::to_string(code);
    std::vector<std::uint16_t> units(buffer, buffer + length);
    LocalFree(buffer);
    std::string text = textFromUnits(units);
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r' || text.back() == ' ')) {
        text.pop_back();
    }
    return text;
}

// FARPROC has a type of its own; going through void(*)() keeps compilers from warning about
// the cast to the entry point's real type.
template <typename Function>
Function entryPoint(FARPROC address) {
    return reinterpret_cast<Function>(reinterpret_cast<void (*)()>(address));
}

[[noreturn]] void fatal(const std::string& message) {
    platform::writeStderr(message + "\n");
    std::exit(2);
}

// The system's error code of a failed load or look-up.
DWORD codeOf(const platform::Error& error) {
    return static_cast<DWORD>(error.code);
}

platform::Library kernel32() {
    // A function-local static is initialised once, even by simultaneous first callers.
    static const platform::Library library = [] {
        auto loaded = platform::loadLibrary("kernel32");
        if (!loaded) fatal("Failed to load kernel32: " + systemText(codeOf(loaded.error())));
        return *loaded;
    }();
    return library;
}

template <typename Function>
Function kernel32Entry(const char* name) {
    auto address = platform::findSymbol(kernel32(), name);
    if (!address) {
        fatal("Failed to find " + std::string(name) +
              " procedure in kernel32: " + systemText(codeOf(address.error())));
    }
    return entryPoint<Function>(reinterpret_cast<FARPROC>(*address));
}

GlobalLockFn globalLock() {
    static const GlobalLockFn bound = kernel32Entry<GlobalLockFn>("GlobalLock");
    return bound;
}

GlobalUnlockFn globalUnlock() {
    static const GlobalUnlockFn bound = kernel32Entry<GlobalUnlockFn>("GlobalUnlock");
    return bound;
}

GlobalSizeFn globalSize() {
    static const GlobalSizeFn bound = kernel32Entry<GlobalSizeFn>("GlobalSize");
    return bound;
}

bool openWithoutOwner() {
    if (openClipboard(nullptr) != 0) return true;
    lastCode = GetLastError();
    return false;
}

Handle unicodeTextData(unsigned format) {
    HANDLE data = getClipboardData(format);
    if (data == nullptr) lastCode = GetLastError();
    return data;
}

const std::uint16_t* lockBlock(Handle block) {
    GlobalLockFn lock = globalLock();
    void* address = lock(static_cast<HGLOBAL>(block));
    if (address == nullptr) lastCode = GetLastError();
    return static_cast<const std::uint16_t*>(address);
}

bool unlockBlock(Handle block) {
    GlobalUnlockFn unlock = globalUnlock();
    // Zero from GlobalUnlock is success only with a last-error code of 0, so none may be left
    // over from before the call.
    SetLastError(NO_ERROR);
    BOOL stillLocked = unlock(static_cast<HGLOBAL>(block));
    lastCode = GetLastError();
    return stillLocked != 0;
}

std::size_t blockUnits(Handle block) {
    // A text without its closing 0 ends at the block's end; an unknown size reads nothing.
    return globalSize()(static_cast<HGLOBAL>(block)) / sizeof(std::uint16_t);
}

void closeOpened() {
    closeClipboard();  // its result tells nothing that a reader could act on
}

platform::Error lastError() {
    return platform::Error{systemText(lastCode), static_cast<long>(lastCode)};
}

constexpr SystemClipboard kWin32Clipboard{
    .openClipboard = openWithoutOwner,
    .getClipboardData = unicodeTextData,
    .globalLock = lockBlock,
    .globalUnlock = unlockBlock,
    .globalSize = blockUnits,
    .closeClipboard = closeOpened,
    .lastError = lastError,
    .now = platform::monotonicNow,
    .pause = platform::sleepFor,
};

}  // namespace

const SystemClipboard& systemClipboard() {
    return kWin32Clipboard;
}

std::expected<void, platform::Error> bindSystemClipboard() {
    // Through the one loader that every library of the program goes through: the system
    // folder only, also on a Windows 7 without the safe search flags.
    auto user32 = platform::loadLibrary("user32");
    if (!user32) {
        const DWORD code = codeOf(user32.error());
        return std::unexpected(
            platform::Error{"Failed to load user32: " + systemText(code), static_cast<long>(code)});
    }
    struct Binding {
        const char* name;
        FARPROC* slot;
    };
    FARPROC found[5] = {};
    const Binding bindings[] = {{"OpenClipboard", &found[0]},
                                {"CloseClipboard", &found[1]},
                                {"EmptyClipboard", &found[2]},
                                {"GetClipboardData", &found[3]},
                                {"SetClipboardData", &found[4]}};
    for (const Binding& binding : bindings) {
        auto address = platform::findSymbol(*user32, binding.name);
        if (address) *binding.slot = reinterpret_cast<FARPROC>(*address);
        if (!address) {
            const DWORD code = codeOf(address.error());
            return std::unexpected(platform::Error{"Failed to find " + std::string(binding.name) +
                                                       " procedure in user32: " + systemText(code),
                                                   static_cast<long>(code)});
        }
    }
    openClipboard = entryPoint<OpenClipboardFn>(found[0]);
    closeClipboard = entryPoint<CloseClipboardFn>(found[1]);
    emptyClipboard = entryPoint<EmptyClipboardFn>(found[2]);
    getClipboardData = entryPoint<GetClipboardDataFn>(found[3]);
    setClipboardData = entryPoint<SetClipboardDataFn>(found[4]);
    return {};
}

}  // namespace clipboard
