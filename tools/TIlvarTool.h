// SPDX-License-Identifier: MIT
#pragma once

#include <ostream>
#include <string>
#include <vector>

namespace ilvar::tool {

// Exit statuses of ilvar.
inline constexpr int kExitOk = 0;
// The engine refused (a file it cannot read or write, a value a field
// refuses); its message went to standard error.
inline constexpr int kExitFailed = 1;
// A command line ilvar does not understand.
inline constexpr int kExitUsage = 2;

// The ilvar table tool: info, dump, import and copy of table files, on the
// table component. `args` are the arguments after the program name; tables
// go to `out`, messages to `err` (both UTF-8). A progress bar is drawn on
// `err` while a table loads or saves when `err_is_terminal`. Returns the
// exit status.
int RunIlvar(const std::vector<std::string>& args, std::ostream& out, std::ostream& err,
             bool err_is_terminal);

// The help text, in Russian under a Russian locale and in English otherwise;
// the field type names follow it.
const char* IlvarHelp();

// One frame of the progress bar, starting with a carriage return so that
// the next frame draws over it.
std::string ProgressFrame(const std::string& label, int percent);

}  // namespace ilvar::tool
