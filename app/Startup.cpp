// SPDX-License-Identifier: MIT
#include "app/Startup.h"

#include <QApplication>

#include "app/ProgramFont.h"
#include "app/SvgIcon.h"
#include "app/TForm1.h"
#include "app/TForm2.h"
#include "app/TForm3.h"
#include "app/TQtMessages.h"
#include "dbwidgets/Guard.h"
#include "platform/Messages.h"

namespace vorn {

TVornWindows::TVornWindows() = default;
TVornWindows::~TVornWindows() = default;

void InitApplication(QApplication& app) {
  app.setApplicationName("vorn");
  app.setFont(ProgramFont());
  app.setWindowIcon(SvgIcon(":/vorn/vorn.svg"));
}

bool CreateWindows(TVornWindows& windows) {
  return dbw::Guarded([&] {
    windows.Form1 = std::make_unique<TForm1>();
    TForm1* form1 = windows.Form1.get();
    // Both stand over the main window (its children as top-level windows)
    // and are destroyed before it.
    windows.Form2 = std::make_unique<TForm2>(*form1, form1);
    windows.Form3 = std::make_unique<TForm3>([form1] { return form1->Panel4QColor(); }, form1);
    form1->SetGradeEditor(windows.Form2.get());
    form1->SetAboutWindow(windows.Form3.get());
  });
}

int RunProgram(QApplication& app) {
  TQtMessages dialogs;
  plat::SetMessages(&dialogs);
  InitApplication(app);
  int code = 1;
  {
    TVornWindows windows;
    if (CreateWindows(windows)) {
      // The program ends with its main window, whatever else is open.
      app.setQuitOnLastWindowClosed(false);
      QObject::connect(windows.Form1.get(), &TForm1::closed, &app, &QApplication::quit,
                       Qt::QueuedConnection);
      windows.Form1->show();
      code = app.exec();
    }
  }
  plat::SetMessages(nullptr);
  return code;
}

}  // namespace vorn
