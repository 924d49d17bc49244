// Standard input and output: through the console's wide-character functions when they are a
// console, so that Chinese shows and can be typed whatever the console's code page; as UTF-8
// bytes, unbuffered, when they are redirected (a byte-order mark at the start of redirected
// input skipped).
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>

#include <string>

#include "platform/console.h"
#include "platform/windows/console_input.h"
#include "platform/windows/system_error.h"
#include "platform/windows/wide.h"

namespace platform {

namespace {

bool isConsole(HANDLE handle) {
    DWORD mode = 0;
    return handle != nullptr && handle != INVALID_HANDLE_VALUE && GetConsoleMode(handle, &mode);
}

void writeTo(DWORD which, std::string_view text) {
    HANDLE handle = GetStdHandle(which);
    if (handle == nullptr || handle == INVALID_HANDLE_VALUE) return;
    if (isConsole(handle)) {
        const std::wstring wide = widen(text);
        std::wstring_view rest = wide;
        while (!rest.empty()) {
            // The console takes at most a few thousand units per call on older systems.
            const DWORD chunk = static_cast<DWORD>(rest.size() < 8192 ? rest.size() : 8192);
            DWORD written = 0;
            if (!WriteConsoleW(handle, rest.data(), chunk, &written, nullptr) || written == 0)
                return;  // a closed console has nobody left to tell
            rest.remove_prefix(written);
        }
        return;
    }
    while (!text.empty()) {
        const DWORD chunk = static_cast<DWORD>(text.size() < 0x40000000 ? text.size() : 0x40000000);
        DWORD written = 0;
        if (!WriteFile(handle, text.data(), chunk, &written, nullptr) || written == 0) return;
        text.remove_prefix(written);
    }
}

std::expected<std::optional<wchar_t>, Error> readConsoleUnit() {
    HANDLE handle = GetStdHandle(STD_INPUT_HANDLE);
    wchar_t unit = 0;
    DWORD got = 0;
    // One unit per call: the rest of the typed line stays in the console for the next read.
    if (!ReadConsoleW(handle, &unit, 1, &got, nullptr))
        return std::unexpected(systemError("read standard input", GetLastError()));
    if (got == 0) return std::nullopt;
    return unit;
}

std::expected<std::optional<std::uint8_t>, Error> readRedirectedByte() {
    HANDLE handle = GetStdHandle(STD_INPUT_HANDLE);
    // One byte per call, as on POSIX: nothing beyond what the caller consumes is taken.
    unsigned char byte = 0;
    DWORD got = 0;
    if (!ReadFile(handle, &byte, 1, &got, nullptr)) {
        const DWORD code = GetLastError();
        // The writing end of a pipe has gone: that is the end of the input, not a failure.
        if (code == ERROR_BROKEN_PIPE || code == ERROR_HANDLE_EOF) return std::nullopt;
        return std::unexpected(systemError("read standard input", code));
    }
    if (got == 0) return std::nullopt;
    return byte;
}

// Only the main thread reads standard input.
ConsoleReader consoleReader(readConsoleUnit);
RedirectedReader redirectedReader(readRedirectedByte);

}  // namespace

void writeStdout(std::string_view text) {
    writeTo(STD_OUTPUT_HANDLE, text);
}

void writeStderr(std::string_view text) {
    writeTo(STD_ERROR_HANDLE, text);
}

std::expected<std::optional<std::uint8_t>, Error> readStdinByte() {
    HANDLE handle = GetStdHandle(STD_INPUT_HANDLE);
    if (handle == nullptr || handle == INVALID_HANDLE_VALUE) return std::nullopt;
    return isConsole(handle) ? consoleReader.readByte() : redirectedReader.readByte();
}

}  // namespace platform
