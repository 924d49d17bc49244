#pragma once

#include <functional>
#include <string>
#include <utility>

namespace testsupport {

// Runs `body` in a forked child as the unprivileged user "nobody", for whom file modes mean
// what they say even when the tests run as root. Gives what `body` returned, and an empty
// fault text when the child ran cleanly, else what went wrong.
std::pair<std::string, std::string> runAsNobody(const std::function<std::string()>& body);

}  // namespace testsupport
