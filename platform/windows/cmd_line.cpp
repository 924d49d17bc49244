/*
 * Builds Windows command lines under two different sets of rules. cmdStartCommand makes the
 * argument list that opens an address, its last item already quoted for cmd by cmdStartAddress.
 * processCommandLine joins a program and its arguments into one line and asks isCommandInterpreter
 * which rules hold: arguments of cmd are copied unchanged, those of other programs go through
 * appendArgument.
 */
#include "platform/windows/cmd_line.h"

#include <cstdio>

namespace platform {

std::string cmdStartAddress(std::string_view url) {
    std::string written;
    bool quoted = false;
    bool afterPercent = false;
    // Writes a quote only when the state changes, so neighbouring characters share one pair: a%20b
    // becomes "a"%"20b".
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

std::vector<std::string> cmdStartCommand(const std::string& systemFolder, std::string_view url) {
    std::string program;
    if (!systemFolder.empty()) {
        program = systemFolder;
        if (program.back() != '\\') program += '\\';
        program += "cmd.exe";
    }
    return {program, "/d", "/v:off", "/c", "start", "\"\"", cmdStartAddress(url)};
}

bool isCommandInterpreter(std::string_view program) {
    const std::size_t slash = program.find_last_of("\\/:");
    std::string name(slash == std::string_view::npos ? program : program.substr(slash + 1));
    for (char& c : name) {
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    return name == "cmd" || name == "cmd.exe";
}

namespace {

// One argument as the C runtime's command-line parser reads it back. Only ASCII bytes matter
// here, so UTF-8 is written as it is.
void appendArgument(std::string& line, const std::string& arg) {
    if (!line.empty()) line += ' ';
    // An empty argument needs its quotes, or it would vanish from the line.
    if (!arg.empty() && arg.find_first_of(" \t\n\v\"") == std::string::npos) {
        line += arg;
        return;
    }
    line += '"';
    std::size_t backslashes = 0;
    for (char c : arg) {
        if (c == '\\') {
            ++backslashes;
            continue;
        }
        // Backslashes before a quote are doubled and one more escapes the quote: one backslash and
        // a quote become three backslashes and a quote.
        if (c == '"')
            line.append(backslashes * 2 + 1, '\\');
        else
            line.append(backslashes, '\\');
        backslashes = 0;
        line += c;
    }
    // The closing quote follows, so backslashes at the end are doubled too; otherwise the last
    // could escape it.
    line.append(backslashes * 2, '\\');
    line += '"';
}

}  // namespace

std::string processCommandLine(const std::string& program, std::span<const std::string> args) {
    std::string line;
    appendArgument(line, program);
    const bool asWritten = isCommandInterpreter(program);
    for (const std::string& arg : args) {
        // Quoting again would put backslashes before the quotes cmdStartAddress wrote, and cmd
        // does not read those as escapes.
        if (asWritten)
            line += ' ' + arg;
        else
            appendArgument(line, arg);
    }
    return line;
}

}  // namespace platform
