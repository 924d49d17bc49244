/*
 * Takes the arguments from the process's UTF-16 command line rather than from argv, which serves
 * only when the split fails.
 */
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>
// After windows.h, which it builds on.
#include <shellapi.h>

#include "platform/arguments.h"
#include "platform/windows/wide.h"

namespace platform {

std::vector<std::string> commandLineArguments(int argc, char** argv) {
    int count = 0;
    wchar_t** wide = CommandLineToArgvW(GetCommandLineW(), &count);
    if (wide == nullptr) return std::vector<std::string>(argv, argv + argc);
    std::vector<std::string> arguments;
    for (int i = 0; i < count; ++i)
        arguments.push_back(narrow(wide[i]));
    // One LocalFree releases the pointer array and its strings together.
    LocalFree(wide);
    return arguments;
}

}  // namespace platform
