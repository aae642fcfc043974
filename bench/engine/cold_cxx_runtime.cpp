// SPDX-License-Identifier: MIT
// The floor of a C++ program's start: a process that loads the shared C++
// runtime the engine's programs load, takes its arguments as strings, and
// ends. What the engine's cold open costs beyond it is the engine's own.
//
//   cxx_runtime_cold [ARG ...]

#include <string>
#include <vector>

int main(int argc, char** argv) {
  const std::vector<std::string> args(argv, argv + argc);
  return args.empty() ? 1 : 0;
}
