#pragma once

#include <string>

namespace app {

// The author's page, a setting of the build; empty when no page is to be opened.
const std::string& authorPageUrl();

// Hands `URL` to the system's browser launcher and waits for the launcher to end. A launcher
// that cannot start or ends with a failure status gets one line on standard output; nothing
// else is shown. Returns what the launcher wrote to its standard output.
std::string Exec_shell_URL(const std::string& URL);

}  // namespace app
