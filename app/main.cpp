// SPDX-License-Identifier: MIT
// VORN калькулятор: the program starts its windows and runs until the main
// window closes.
#include <QApplication>

#include "app/CommandLine.h"
#include "app/Startup.h"

int main(int argc, char** argv) {
  // --help and --version need no display: answered before Qt starts.
  if (const int status = vorn::AnswerCommandLine(argc, argv); status >= 0) return status;
  // No display to open the window on is said plainly, never an abort.
  if (!vorn::PrepareDisplay(argc, argv)) return 1;
  QApplication app(argc, argv);
  return vorn::RunProgram(app);
}
