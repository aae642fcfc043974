// SPDX-License-Identifier: MIT
// ilvar: shows, makes and repairs table files of the engine.

#include <unistd.h>

#include <iostream>
#include <string>
#include <vector>

#include "platform/FileUtil.h"
#include "tools/TIlvarTool.h"

int main(int argc, char** argv) {
  std::ios::sync_with_stdio(false);
  // Ctrl+C, a kill or a closed terminal during a save leave no temporary.
  plat::RemoveTemporariesOnSignals();
  const std::vector<std::string> args(argv + 1, argv + argc);
  const int status = ilvar::tool::RunIlvar(args, std::cout, std::cerr, isatty(STDERR_FILENO) == 1);
  std::cout.flush();
  if (!std::cout && status == ilvar::tool::kExitOk) {
    std::cerr << "ilvar: cannot write the output\n";
    return ilvar::tool::kExitFailed;
  }
  return status;
}
