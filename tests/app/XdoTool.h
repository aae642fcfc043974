// SPDX-License-Identifier: MIT
#pragma once

#include <cstdio>
#include <string>

namespace vorn::testing {

// What xdotool prints for `arguments` (its errors dropped), without the
// last line end: the X suite's one way of asking the server about windows.
inline std::string XdoOutput(const std::string& arguments) {
  std::string output;
  if (FILE* pipe = popen(("xdotool " + arguments + " 2>/dev/null").c_str(), "r")) {
    char buffer[256];
    while (fgets(buffer, sizeof(buffer), pipe) != nullptr) output += buffer;
    pclose(pipe);
  }
  while (!output.empty() && (output.back() == '\n' || output.back() == '\r')) output.pop_back();
  return output;
}

}  // namespace vorn::testing
