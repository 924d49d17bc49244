#pragma once

#include <functional>
#include <string>
#include <utility>

namespace testsupport {

// Runs `body` in a forked child process, so that what it changes about its process (limits,
// signal dispositions, mount namespace, working directory, standard streams) or an exit it
// makes leaves the test process alone. Gives what `body` returned, and an empty fault text when
// the child ran cleanly, else what went wrong.
std::pair<std::string, std::string> runInChild(const std::function<std::string()>& body);

}  // namespace testsupport
