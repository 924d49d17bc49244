#pragma once

#include <functional>

namespace platform {

// The system's answers that tell whether the program's console is a window of its own that the
// user sees.
struct ConsoleQueries {
    // How many processes share the console (GetConsoleProcessList); 0 when it cannot tell.
    std::function<unsigned long()> processes;
    // The console's window (GetConsoleWindow); null when there is none.
    std::function<void*()> window;
    // Whether that window is shown (IsWindowVisible); false when it cannot be asked.
    std::function<bool(void*)> visible;
};

// True when the console is this process's alone and its window is shown: File Explorer opened
// it for a double-click, and it closes when the process ends. A console shared with a command
// prompt lists the shell too; a launcher that starts the program without a window gives it a
// console too, alone but hidden or windowless, where a question would wait unseen for ever.
bool consoleOfItsOwn(const ConsoleQueries& queries);

}  // namespace platform
