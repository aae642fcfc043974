// SPDX-License-Identifier: MIT
#include "app/Startup.h"

#include <QApplication>
#include <QLibraryInfo>
#include <QTranslator>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "app/DisplayCheck.h"
#include "app/ProgramFont.h"
#include "app/SvgIcon.h"
#include "app/TForm1.h"
#include "app/TForm2.h"
#include "app/TForm3.h"
#include "app/TQtMessages.h"
#include "dbwidgets/Guard.h"
#include "platform/Messages.h"

namespace vorn {

namespace {

// Set from PrepareDisplay until the main window is shown.
std::atomic<bool> starting_platform{false};
QtMessageHandler previous_handler = nullptr;

void StartupMessages(QtMsgType type, const QMessageLogContext& context, const QString& text) {
  if (type == QtFatalMsg && starting_platform.load()) {
    // Qt found no platform it could start: it would abort.
    std::fputs(kNoDisplayMessage, stderr);
    std::fflush(stderr);
    std::_Exit(1);
  }
  if (previous_handler != nullptr) {
    previous_handler(type, context, text);
  } else {
    std::fprintf(stderr, "%s\n", qFormatLogMessage(type, context, text).toLocal8Bit().constData());
  }
}

std::vector<std::string> PluginFolders() {
  std::vector<std::string> folders;
  const QString paths = qEnvironmentVariable("QT_PLUGIN_PATH");
  for (const QString& path : paths.split(':', Qt::SkipEmptyParts))
    folders.push_back(path.toStdString());
  folders.push_back(QLibraryInfo::path(QLibraryInfo::PluginsPath).toStdString());
  return folders;
}

}  // namespace

bool PrepareDisplay(int argc, char** argv) {
  const TDisplayChoice choice =
      ChooseDisplay(CurrentDisplayEnvironment(argc, argv, PluginFolders()));
  if (!choice.Usable) {
    std::fputs(kNoDisplayMessage, stderr);
    return false;
  }
  if (!choice.Platform.empty())
    qputenv("QT_QPA_PLATFORM", QByteArray::fromStdString(choice.Platform));
  starting_platform = true;
  previous_handler = qInstallMessageHandler(StartupMessages);
  return true;
}

TVornWindows::TVornWindows() = default;
TVornWindows::~TVornWindows() = default;

QTranslator* InstallQtTranslation(QApplication& app) {
  // Qt's own texts (the edits' context menu, the colour dialog) in the
  // program's language, where the translation is installed; the program's
  // own texts are its own and never go through it.
  auto* translator = new QTranslator(&app);
  if (!translator->load("qtbase_ru", QLibraryInfo::path(QLibraryInfo::TranslationsPath)) ||
      !QApplication::installTranslator(translator)) {
    delete translator;
    return nullptr;
  }
  return translator;
}

void InitApplication(QApplication& app) {
  InstallQtTranslation(app);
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
      // A platform without a screen fails only when the first window is made.
      starting_platform = false;
      code = app.exec();
    }
  }
  plat::SetMessages(nullptr);
  return code;
}

}  // namespace vorn
