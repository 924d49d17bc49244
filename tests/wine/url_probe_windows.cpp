// A Windows program that opens the address given as its argument the way typorin.exe opens
// the author's page at start, for the tests that drive it under Wine from Linux; it prints the
// launcher's failure line, if any, as typorin.exe would.
#include <string>
#include <vector>

#include "app/web_page.h"
#include "platform/arguments.h"
#include "platform/console.h"

int main(int argc, char** argv) {
    const std::vector<std::string> arguments = platform::commandLineArguments(argc, argv);
    if (arguments.size() != 2) {
        platform::writeStderr("usage: url_probe ADDRESS\n");
        return 2;
    }
    app::Exec_shell_URL(arguments[1]);
    return 0;
}
