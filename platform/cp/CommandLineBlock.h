// The command-line block of the process information block.
#pragma once

#include <string>
#include <vector>

namespace cp {

// argv[0], NUL, the arguments joined by single blanks, NUL, NUL. An
// argument that the argument parser would split or lose (one with a blank
// or another character of code 1..32, a double quote, or an empty one) is
// put in double quotes, a double quote inside doubled; for a word of the form
// name:value (it starts with "/" or "-" and holds a ":" after a name without
// blanks and quotes) only the value is quoted: /rexx:"my proc.cmd".
std::string BuildCommandLineBlock(const std::vector<std::string>& argv);

// The process's arguments as the kernel holds them (/proc/self/cmdline).
std::vector<std::string> ProcessArguments();

}  // namespace cp
