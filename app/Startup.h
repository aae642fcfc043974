// SPDX-License-Identifier: MIT
#pragma once

#include <memory>

class QApplication;
class QTranslator;

namespace vorn {

class TForm1;
class TForm2;
class TForm3;

// The program's windows, made at start-up in the order of their members and
// destroyed in the reverse order; they live until the program ends.
struct TVornWindows {
  TVornWindows();
  ~TVornWindows();
  std::unique_ptr<TForm1> Form1;
  std::unique_ptr<TForm2> Form2;  // the grade editor
  std::unique_ptr<TForm3> Form3;  // the About window
};

// Before the QApplication exists: checks that Qt has a display to open the
// window on (ChooseDisplay), telling it the one that works when its own first
// choice does not. False, with kNoDisplayMessage said on standard error,
// when there is none; should Qt still fail to start its platform (up to the
// main window's showing), the
// program says the same and ends with status 1 instead of aborting.
bool PrepareDisplay(int argc, char** argv);

// Loads Qt's Russian translation ("qtbase_ru" from Qt's translations
// folder) for Qt's own texts; null, and nothing installed, where it is not
// there. The texts the program gives (captions, messages, the buttons of its
// message boxes) are set explicitly and stay as they are.
QTranslator* InstallQtTranslation(QApplication& app);

// Readies the application before any window: Qt's translation, its title,
// the font of every window and the icon.
void InitApplication(QApplication& app);

// Creates the windows in their order, the main window first, then the grade
// editor and the About window, hidden until its commands show them. False, with the
// error already shown by the common error report, when the main window
// cannot be made ("Table1: Error opening file ms.d" without that file).
bool CreateWindows(TVornWindows& windows);

// The whole run: the message seam of the dialogs, InitApplication,
// CreateWindows, then the main window shown centred and the message loop
// until it closes. Returns the exit code: 1 when the windows could not be
// made.
int RunProgram(QApplication& app);

}  // namespace vorn
