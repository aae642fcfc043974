// SPDX-License-Identifier: MIT
// VORN калькулятор: the program starts its windows and runs until the main
// window closes.
#include <QApplication>

#include "app/Startup.h"

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  return vorn::RunProgram(app);
}
