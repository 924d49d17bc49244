#include "tests/support/as_nobody.h"

#include <grp.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string_view>

namespace testsupport {

std::pair<std::string, std::string> runAsNobody(const std::function<std::string()>& body) {
    int channel[2];
    if (pipe(channel) != 0) return {"", "pipe failed"};
    const pid_t child = fork();
    if (child < 0) return {"", "fork failed"};
    if (child == 0) {
        close(channel[0]);
        constexpr gid_t kNobodyGroup = 65534;
        constexpr uid_t kNobody = 65534;
        if (setgroups(0, nullptr) != 0 || setgid(kNobodyGroup) != 0 || setuid(kNobody) != 0) {
            _exit(3);
        }
        const std::string out = body();
        std::string_view rest = out;
        while (!rest.empty()) {
            const ssize_t written = write(channel[1], rest.data(), rest.size());
            if (written <= 0) _exit(4);
            rest.remove_prefix(static_cast<std::size_t>(written));
        }
        _exit(0);
    }
    close(channel[1]);
    std::string in;
    char buffer[4096];
    ssize_t got;
    while ((got = read(channel[0], buffer, sizeof buffer)) > 0) {
        in.append(buffer, static_cast<std::size_t>(got));
    }
    close(channel[0]);
    int status = 0;
    waitpid(child, &status, 0);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        return {"", "child failed with status " + std::to_string(status) +
                        " (3: could not become nobody)"};
    }
    return {in, ""};
}

}  // namespace testsupport
