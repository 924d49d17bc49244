#include "platform/windows/cmd_line.h"

#include <cstdio>

namespace platform {

std::string cmdStartAddress(std::string_view url) {
    std::string written;
    bool quoted = false;
    auto outside = [&] {
        if (quoted) written += '"';
        quoted = false;
    };
    for (char c : url) {
        const auto byte = static_cast<unsigned char>(c);
        if (c == '%') {
            outside();
            written += "^%";
        } else if (c == '"' || byte < 0x20 || byte == 0x7F) {
            outside();
            char escape[4];
            std::snprintf(escape, sizeof escape, "%02X", byte);
            written += "^%";
            written += escape;
        } else {
            if (!quoted) written += '"';
            quoted = true;
            written += c;
        }
    }
    outside();
    return written;
}

bool isCommandInterpreter(std::string_view program) {
    const std::size_t slash = program.find_last_of("\\/:");
    std::string name(slash == std::string_view::npos ? program : program.substr(slash + 1));
    for (char& c : name) {
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    return name == "cmd" || name == "cmd.exe";
}

}  // namespace platform
