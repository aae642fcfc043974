// SPDX-License-Identifier: MIT
#pragma once

#include <string>

namespace vorn {

// The program's own options, answered before any window or display: -h or
// --help prints the usage, --version the version, both on standard output.
// Returns the exit status when the first argument is one of them (0, or 1
// when standard output cannot be written), and -1 otherwise: the arguments
// then go to the application as they stand.
int AnswerCommandLine(int argc, char** argv);

// The usage text, in Russian under a Russian locale and in English
// otherwise: the data directory, the settings file and the environment
// variables the program and its launcher read.
std::string ProgramHelp();

}  // namespace vorn
