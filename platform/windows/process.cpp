/*
 * Runs a program with its standard output captured, and supplies the command that opens a URL. The
 * program's name is first resolved to a path, then the process is started with a pipe as its
 * output and NUL as its input and error stream. From then on draining the pipe alternates with
 * short waits until the process ends. Errors are returned in the result's `failure`, next to
 * whatever output was collected before them.
 */
#include "platform/process.h"

#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>

#include <cstdlib>
#include <memory>

#include "platform/windows/cmd_line.h"
#include "platform/windows/library_loading.h"
#include "platform/windows/system_error.h"
#include "platform/windows/wide.h"

namespace platform {

namespace {

// Win32 has two values for "no handle": CreateFileW fails with INVALID_HANDLE_VALUE, other calls
// with null. unique_ptr skips only null by itself, so the other is tested here.
struct HandleCloser {
    void operator()(HANDLE handle) const {
        if (handle != nullptr && handle != INVALID_HANDLE_VALUE) CloseHandle(handle);
    }
};
using Handle = std::unique_ptr<void, HandleCloser>;

// A missing path and a folder both give false, so the search moves on to the next PATH element.
bool isExecutableFile(const std::wstring& path) {
    const DWORD attributes = GetFileAttributesW(path.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0;
}

// The program's path, searched on PATH only, as on POSIX: never in the working directory,
// where anybody's "cmd.exe" could lie. A name without extension gets ".exe".
std::optional<std::wstring> findOnPath(const std::string& program) {
    if (program.empty()) return std::nullopt;
    std::wstring name = widen(program);
    // Only a dot after the last separator starts an extension: in "tools.d\run" the dot at 5 lies
    // before 7 + 1, so ".exe" is added. Without a separator npos + 1 wraps to 0, and any dot
    // counts.
    if (name.find_last_of(L'.') == std::wstring::npos ||
        name.find_last_of(L'.') < name.find_last_of(L"\\/") + 1) {
        name += L".exe";
    }
    // A name with a folder or drive is not searched for or checked here; if it does not exist,
    // CreateProcessW reports that.
    if (program.find_first_of("\\/:") != std::string::npos) return name;
    const DWORD needed = GetEnvironmentVariableW(L"PATH", nullptr, 0);
    if (needed == 0) return std::nullopt;
    std::wstring searchPath(needed, L'\0');
    const DWORD length = GetEnvironmentVariableW(L"PATH", searchPath.data(), needed);
    // The first call counts the closing NUL, the second does not. If PATH grew between them, the
    // result is not below `needed` and the search path becomes empty.
    searchPath.resize(length < needed ? length : 0);
    std::wstring_view rest = searchPath;
    for (;;) {
        const std::size_t semicolon = rest.find(L';');
        std::wstring_view element = rest.substr(0, semicolon);
        // An element may be quoted in PATH; the quotes are no part of the folder's name.
        if (element.size() >= 2 && element.front() == L'"' && element.back() == L'"')
            element = element.substr(1, element.size() - 2);
        if (!element.empty()) {
            std::wstring candidate(element);
            if (candidate.back() != L'\\' && candidate.back() != L'/') candidate += L'\\';
            candidate += name;
            if (isExecutableFile(candidate)) return candidate;
        }
        if (semicolon == std::wstring_view::npos) return std::nullopt;
        rest.remove_prefix(semicolon + 1);
    }
}

void appendAvailable(HANDLE pipe, std::string& output) {
    for (;;) {
        DWORD available = 0;
        // ReadFile would block on an empty pipe while a writer still holds it open, so only bytes
        // already present are asked for. With 10000 waiting, the reads are 4096, 4096 and 1808.
        if (!PeekNamedPipe(pipe, nullptr, 0, nullptr, &available, nullptr) || available == 0)
            return;
        char buffer[4096];
        DWORD got = 0;
        const DWORD wanted = available < sizeof buffer ? available : DWORD{sizeof buffer};
        if (!ReadFile(pipe, buffer, wanted, &got, nullptr) || got == 0) return;
        output.append(buffer, got);
    }
}

}  // namespace

ProcessResult runCollectingOutput(const std::string& program, std::span<const std::string> args) {
    ProcessResult result;
    std::optional<std::wstring> path = findOnPath(program);
    if (!path) {
        result.failure = Error{"exec: \"" + program + "\": executable file not found in %PATH%",
                               ERROR_FILE_NOT_FOUND};
        return result;
    }

    SECURITY_ATTRIBUTES inheritable{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
    HANDLE readEnd = nullptr, writeEnd = nullptr;
    if (!CreatePipe(&readEnd, &writeEnd, &inheritable, 0)) {
        result.failure = systemError("pipe", GetLastError());
        return result;
    }
    Handle output(readEnd), childOutput(writeEnd);
    // Only the child's end is inherited.
    SetHandleInformation(output.get(), HANDLE_FLAG_INHERIT, 0);
    Handle nullInput(CreateFileW(L"NUL", GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                 &inheritable, OPEN_EXISTING, 0, nullptr));
    Handle nullError(CreateFileW(L"NUL", GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                 &inheritable, OPEN_EXISTING, 0, nullptr));

    std::wstring commandLine = widen(processCommandLine(program, args));

    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = nullInput.get();
    startup.hStdOutput = childOutput.get();
    startup.hStdError = nullError.get();
    PROCESS_INFORMATION started{};
    // The resolved path is passed separately, so the system does not search for the program by the
    // command line's first word. The command line must be a writable buffer, as CreateProcessW may
    // modify it.
    if (!CreateProcessW(path->c_str(), commandLine.data(), nullptr, nullptr, TRUE,
                        CREATE_NO_WINDOW | CREATE_UNICODE_ENVIRONMENT, nullptr, nullptr, &startup,
                        &started)) {
        result.failure = systemError("fork/exec " + narrow(*path), GetLastError());
        return result;
    }
    Handle process(started.hProcess);
    CloseHandle(started.hThread);
    childOutput.reset();  // else the pipe never reports its end

    // Collect output until the command has ended. A browser that it starts may inherit the pipe
    // and keep it open for hours, so the end of the pipe is not waited for: once the command
    // itself has ended, whatever it left in the pipe is taken and that is all.
    for (;;) {
        // Draining has to go on during the wait: a child that fills the pipe blocks in its write
        // and would never end.
        appendAvailable(output.get(), result.output);
        const DWORD waited = WaitForSingleObject(process.get(), 50);
        if (waited == WAIT_OBJECT_0) break;
        if (waited == WAIT_FAILED) {
            result.failure = systemError("wait", GetLastError());
            return result;
        }
    }
    appendAvailable(output.get(), result.output);

    DWORD status = 0;
    if (!GetExitCodeProcess(process.get(), &status)) {
        result.failure = systemError("wait", GetLastError());
        return result;
    }
    // A non-zero status is a failure, but the output stays: status 3 gives "exit status 3" with
    // code 3.
    if (status != 0)
        result.failure = Error{"exit status " + std::to_string(status), static_cast<long>(status)};
    return result;
}

unsigned long currentProcessId() {
    return GetCurrentProcessId();
}

std::vector<std::string> openUrlCommand(const std::string& url) {
    return cmdStartCommand(narrow(systemFolder()), url);
}

}  // namespace platform
