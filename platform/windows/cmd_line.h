#pragma once

#include <string>
#include <string_view>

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

// True when `program` names the command interpreter (cmd, cmd.exe, in any letter case, also
// with a folder in front), whose arguments are written as cmd reads them.
bool isCommandInterpreter(std::string_view program);

}  // namespace platform
