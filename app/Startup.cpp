#include "app/Startup.h"

#include <QApplication>

#include "app/ProgramFont.h"
#include "app/SvgIcon.h"
#include "app/TForm1.h"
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
  return dbw::Guarded([&] { windows.Form1 = std::make_unique<TForm1>(); });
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
