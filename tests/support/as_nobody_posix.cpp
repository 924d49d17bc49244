/*
 * Gives up root in the forked child before running the body: supplementary groups go first, then
 * group, then user, because setuid takes away the right to change groups. Failure exits with 3.
 */
#include "tests/support/as_nobody.h"

#include <grp.h>
#include <unistd.h>

#include "tests/support/in_child.h"

namespace testsupport {

std::pair<std::string, std::string> runAsNobody(const std::function<std::string()>& body) {
    auto [out, fault] = runInChild([&]() -> std::string {
        constexpr gid_t kNobodyGroup = 65534;
        constexpr uid_t kNobody = 65534;
        if (setgroups(0, nullptr) != 0 || setgid(kNobodyGroup) != 0 || setuid(kNobody) != 0)
            _exit(3);
        return body();
    });
    if (!fault.empty()) return {"", fault + " (3: could not become nobody)"};
    return {out, ""};
}

}  // namespace testsupport
