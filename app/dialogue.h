#pragma once

#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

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
    // True for a folder whose fonts the system has installed by name; none when unset.
    std::function<bool(const std::string&)> isInstalledFontsFolder;
    // Folders given on the command line (dropped on the program), processed at start.
    std::vector<std::string> droppedFolders;
};

// The line for a folder that holds the system's installed fonts, which is not processed.
inline constexpr std::string_view kInstalledFontsLine =
    "这是 Windows 存放已安装字体的目录，改名会使这些字体无法使用，请重新输入:";

// The arguments (the program's path left out) as folders dropped on the program: all of them
// when each names an existing folder, none otherwise. An argument that begins with "-" is an
// option, whatever lies at its name.
std::vector<std::string> droppedFolders(std::span<const std::string> arguments,
                                        const std::function<bool(const std::string&)>& isDir);

enum class InputMode { Typed, Clipboard };

// The banner, the web page, the folders dropped on the program and the mode question.
InputMode startUp(DialogueIo& io);

// One turn of the main loop. Returns an exit status once typed input can give no more paths.
std::optional<int> mainLoopTurn(InputMode mode, DialogueIo& io);

// Start-up, then the main loop; returns only when typed input has ended.
int runDialogue(DialogueIo& io);

}  // namespace app
