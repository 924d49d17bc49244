/*
 * Works out where the program's state belongs and creates folders together with their missing
 * parents. programStateFolder only builds a path from the environment and creates nothing;
 * makeFolders does the creating. It climbs from the wanted path until mkdir succeeds or reports an
 * existing entry, then makes the remembered levels from the outermost inwards.
 */
#include "platform/state_folder.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstdlib>
#include <string_view>
#include <vector>

#include "platform/posix/system_error.h"

namespace platform {

namespace {

// `name` below `folder`, with one separator between them.
std::string below(std::string folder, std::string_view name) {
    if (folder.empty() || folder.back() != '/') folder += '/';
    return folder.append(name);
}

int makeOne(const std::string& path, FolderAccess access) {
    // The process umask still takes bits away from either mode.
    const mode_t mode = access == FolderAccess::UserOnly ? 0700 : 0777;
    int result;
    do {
        result = ::mkdir(path.c_str(), mode);
    } while (result != 0 && errno == EINTR);
    return result == 0 ? 0 : errno;
}

}  // namespace

std::expected<std::string, Error> programStateFolder() {
    // The XDG base directory rules: a relative value is to be ignored.
    const char* state = std::getenv("XDG_STATE_HOME");
    if (state != nullptr && state[0] == '/') return below(state, "typorin");
    const char* home = std::getenv("HOME");
    if (home == nullptr || home[0] == '\0')
        return std::unexpected(Error{"find state folder: HOME is not set", 0});
    return below(below(below(home, ".local"), "state"), "typorin");
}

std::expected<void, Error> makeFolders(const std::string& path, FolderAccess access) {
    // Up from `path` to the first folder that exists or can be made, then down again.
    std::vector<std::string> missing;
    std::string at = path;
    for (;;) {
        const int failure = makeOne(at, access);
        if (failure == 0 || failure == EEXIST) break;
        // Trailing slashes are skipped before the last name is cut off: "/a/b//" gives end 3 and
        // cut 2, which leaves "/a".
        const std::size_t end = at.find_last_not_of('/');
        const std::size_t cut = end == std::string::npos ? std::string::npos : at.find_last_of('/', end);
        if (failure != ENOENT || cut == std::string::npos || cut == 0)
            return std::unexpected(systemError("mkdir " + at, failure));
        missing.push_back(at);
        at.resize(at.find_last_not_of('/', cut) + 1);
    }
    while (!missing.empty()) {
        const int failure = makeOne(missing.back(), access);
        // Another process may have made this level since the climb, so EEXIST is no failure.
        if (failure != 0 && failure != EEXIST)
            return std::unexpected(systemError("mkdir " + missing.back(), failure));
        missing.pop_back();
    }
    return {};
}

}  // namespace platform
