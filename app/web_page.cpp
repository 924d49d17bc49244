#include "app/web_page.h"

#include <span>
#include <vector>

#include "platform/console.h"
#include "platform/process.h"

namespace app {

const std::string& authorPageUrl() {
    static const std::string url = TYPORIN_AUTHOR_URL;
    return url;
}

std::string Exec_shell_URL(const std::string& URL) {
    // On Linux the address goes to xdg-open as one argument of its own. On Windows it goes
    // through cmd, which parses the line itself; the platform writes it so that cmd passes it
    // on unchanged.
    std::vector<std::string> command = platform::openUrlCommand(URL);
    platform::ProcessResult result = platform::runCollectingOutput(
        command.front(), std::span<const std::string>(command).subspan(1));
    if (result.failure) platform::writeStdout(result.failure->text + "\n");
    return result.output;
}

}  // namespace app
