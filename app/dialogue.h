#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "app/word_reader.h"
#include "clipboard/clipboard.h"

namespace app {

// The last clipboard text that was taken as new; lives for the whole run.
extern std::string OLDClipboardText;

// Everything the dialogue touches outside itself, so that a transcript can be checked
// without a console, a clipboard or a clock.
struct DialogueIo {
    std::function<void(std::string_view)> write;  // standard output, unbuffered
    ConsoleInput* input = nullptr;                // standard input
    std::function<clipboard::Result()> readClipboard;
    std::function<std::string()> timeStamp;
    std::function<void()> pause;  // the pause after each clipboard poll
    std::function<bool(const std::string&)> isDir;
    std::function<void(const std::string&)> processDirectory;
    std::function<void()> openWebPage;
};

enum class InputMode { Typed, Clipboard };

// The banner, the web page and the mode question.
InputMode startUp(DialogueIo& io);

// One turn of the main loop. Returns an exit status once typed input can give no more paths.
std::optional<int> mainLoopTurn(InputMode mode, DialogueIo& io);

// Start-up, then the main loop; returns only when typed input has ended.
int runDialogue(DialogueIo& io);

}  // namespace app
