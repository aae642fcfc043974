// SPDX-License-Identifier: MIT
// The main of every Qt test executable: offscreen unless a display is asked
// for (the screenshots run under Xvfb with QT_QPA_PLATFORM=xcb), one
// QApplication for the whole run.
#include <gtest/gtest.h>

#include <QApplication>
#include <cstdlib>

int main(int argc, char** argv) {
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  ::testing::InitGoogleTest(&argc, argv);
  QApplication app(argc, argv);
  return RUN_ALL_TESTS();
}
