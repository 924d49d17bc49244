#pragma once

#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

// The web address `url` written as the one argument of cmd's "start" after an empty title, so
// that it reaches the system unchanged. cmd parses the whole line itself, not by the C
// runtime's rules: outside double quotes & | < > ( ) ^ split, redirect or escape, and
// everywhere, quoted or not, %NAME% is replaced by the variable NAME where one is set. So every
// run of characters other than "%" is quoted, where all of these are plain text and a blank
// does not end the address, and each "%" stands between the quoted runs: whatever lies between
// two of them then holds a double quote, which no variable's name has, so nothing is replaced
// ("" goes between two "%" in a row). The quotes are dropped when "start" splits its
// arguments. A double quote and a control character have no written form in a cmd line; they
// go as the percent escape that a browser makes of them.
std::string cmdStartAddress(std::string_view url);

// The command that opens `url` in the default browser: the cmd.exe of `systemFolder` by its full
// path (never one from the working folder or PATH), with "/d" (no AutoRun command of the
// registry runs first) and "/v:off" (a "!" in the address is no delayed expansion, whatever the
// registry switches on), then "/c start", an empty title (start takes its first quoted argument
// for one) and the address as cmdStartAddress writes it. Without a system folder the program
// is empty and cannot start.
std::vector<std::string> cmdStartCommand(const std::string& systemFolder, std::string_view url);

// True when `program` names the command interpreter (cmd, cmd.exe, in any letter case, also
// with a folder in front), whose arguments are written as cmd reads them.
bool isCommandInterpreter(std::string_view program);

// The command line that starts `program` with `args`: each written as the C runtime's parser
// reads it back (quoted where it holds a blank or a quote, backslashes doubled only before a
// quote); the arguments of cmd, which parses its command line itself, go as they are written.
std::string processCommandLine(const std::string& program, std::span<const std::string> args);

}  // namespace platform
