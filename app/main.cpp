/*
 * Wires the dialogue to the real console, clipboard, clock and batch code, then gives it control
 * until typed input ends. The arguments go two ways: as C strings to the batch options, and
 * without the program's path as possible dropped folders.
 */
#include <chrono>
#include <span>
#include <string>
#include <vector>

#include "app/dialogue.h"
#include "app/time_stamp.h"
#include "app/web_page.h"
#include "batch/options.h"
#include "batch/paths.h"
#include "batch/scan.h"
#include "clipboard/clipboard.h"
#include "platform/arguments.h"
#include "platform/clock.h"
#include "platform/console.h"
#include "platform/installed_fonts.h"

namespace {

// The end of input is a value, not an error, so readWord can tell it from a failed read.
std::expected<std::optional<std::uint8_t>, std::string> readConsoleByte() {
    auto byte = platform::readStdinByte();
    if (!byte) return std::unexpected(byte.error().text);
    return *byte;
}

}  // namespace

int main(int argc, char** argv) {
    // Before anything is printed: a system without its clipboard functions cannot run us.
    if (auto bound = clipboard::BindAtStart(); !bound) {
        platform::writeStderr(bound.error().text + "\n");
        // Differs from the dialogue's own statuses, 0 for ended input and 1 for a failed read.
        return 2;
    }
    // Only registered and kept here: the first preview parses them.
    batch::registerOptions();
    const std::vector<std::string> arguments = platform::commandLineArguments(argc, argv);
    // These pointers borrow from `arguments`, which must stay unchanged while they are in use.
    std::vector<const char*> words;
    for (const std::string& argument : arguments)
        words.push_back(argument.c_str());
    batch::keepCommandLine(static_cast<int>(words.size()), words.data());

    app::ConsoleInput console{readConsoleByte, {}};
    // `io` holds only a pointer to `console`, so `console` must outlive it. An empty argument list
    // takes offset 0 below because subspan(1) of it would be undefined.
    app::DialogueIo io{
        .write = platform::writeStdout,
        .input = &console,
        .readClipboard = clipboard::ReadAll,
        .timeStamp = app::timeStampNow,
        .pause = [] { platform::sleepFor(std::chrono::seconds(1)); },
        .isDir = batch::IsDir,
        .processDirectory = batch::main221,
        .openWebPage =
            [] {
                if (!app::authorPageUrl().empty()) app::Exec_shell_URL(app::authorPageUrl());
            },
        .isInstalledFontsFolder = platform::isInstalledFontsFolder,
        .droppedFolders = app::droppedFolders(
            std::span<const std::string>(arguments).subspan(arguments.empty() ? 0 : 1),
            batch::IsDir),
    };
    return app::runDialogue(io);
}
