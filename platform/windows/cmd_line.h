#pragma once

#include <string>
#include <string_view>

namespace platform {

// The web address `url` written as the one argument of cmd's "start" after an empty title, so
// that it reaches the system unchanged. cmd parses the whole line itself, not by the C
// runtime's rules: outside double quotes & | < > ( ) ^ split or redirect the command, and
// everywhere %NAME% is replaced by a variable. So every run of characters other than "%" is
// quoted, where all of these are plain text and a blank does not end the address, and each "%"
// stands outside the quotes as "^%": the caret breaks the variable name that the expansion
// would look for and is then dropped. A double quote and a control character have no written
// form in a cmd line; they go as the percent escape a browser would make of them.
std::string cmdStartAddress(std::string_view url);

// True when `program` names the command interpreter (cmd, cmd.exe, in any letter case, also
// with a folder in front), whose arguments are written as cmd reads them.
bool isCommandInterpreter(std::string_view program);

}  // namespace platform
