/*
 * Reads the /proc/self/exe link on the first call and keeps the part before its last slash. A
 * failure is kept too, so later calls repeat it without asking again.
 */
#include "platform/program_folder.h"

#include <unistd.h>

#include <vector>

namespace platform {

std::optional<std::string> programFolder() {
    static const std::optional<std::string> folder = []() -> std::optional<std::string> {
        // The file itself, links resolved; its name may be anything, its folder is what counts.
        std::vector<char> buffer(4096);
        for (;;) {
            const ssize_t length = ::readlink("/proc/self/exe", buffer.data(), buffer.size());
            if (length < 0) return std::nullopt;
            // readlink cuts a long target short without reporting it, so a result that fills the
            // buffer may be incomplete and is read again with twice the room.
            if (static_cast<std::size_t>(length) < buffer.size()) {
                std::string path(buffer.data(), static_cast<std::size_t>(length));
                const std::size_t slash = path.rfind('/');
                if (slash == std::string::npos) return std::nullopt;
                return slash == 0 ? std::string("/") : path.substr(0, slash);
            }
            if (buffer.size() >= (1u << 20)) return std::nullopt;
            buffer.resize(buffer.size() * 2);
        }
    }();
    return folder;
}

}  // namespace platform
