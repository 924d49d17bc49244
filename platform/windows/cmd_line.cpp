#include "platform/windows/cmd_line.h"

#include <cstdio>

namespace platform {

std::string cmdStartAddress(std::string_view url) {
    std::string written;
    bool quoted = false;
    bool afterPercent = false;
    auto quote = [&](bool on) {
        if (quoted != on) written += '"';
        quoted = on;
    };
    auto text = [&](char c) {
        quote(true);
        written += c;
        afterPercent = false;
    };
    auto percent = [&] {
        quote(false);
        // "%%" would leave an empty name between them; "" gives it a quote too.
        if (afterPercent) written += "\"\"";
        written += '%';
        afterPercent = true;
    };
    for (char c : url) {
        const auto byte = static_cast<unsigned char>(c);
        if (c == '%') {
            percent();
        } else if (c == '"' || byte < 0x20 || byte == 0x7F) {
            char escape[3];
            std::snprintf(escape, sizeof escape, "%02X", byte);
            percent();
            text(escape[0]);
            text(escape[1]);
        } else {
            text(c);
        }
    }
    quote(false);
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
