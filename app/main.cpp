// SPDX-License-Identifier: MIT
// VORN калькулятор: the program starts its windows and runs until the main
// window closes.
#include <QApplication>

#include "app/Startup.h"

int main(int argc, char** argv) {
  // No display to open the window on is said plainly, never an abort.
  if (!vorn::PrepareDisplay(argc, argv)) return 1;
  QApplication app(argc, argv);
  return vorn::RunProgram(app);
}
