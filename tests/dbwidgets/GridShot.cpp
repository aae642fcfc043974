// SPDX-License-Identifier: MIT
// Shows the grid and the navigator over a sample grade table, for the
// screenshot in the documentation (scripts/dbwidgets-shot takes it under
// Xvfb): the grade editor's layout in the 8-point bitmap "MS Sans Serif" and
// in Liberation Sans, and a wider grid with every navigator button while a
// record is being inserted. Closes itself after the seconds given (default 5).

#include <QApplication>
#include <QFontDatabase>
#include <QFrame>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QTimer>
#include <QWidget>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "dataset/TDataSource.h"
#include "dataset/TField.h"
#include "dbwidgets/TDBGrid.h"
#include "dbwidgets/TDBNavigator.h"
#include "tests/support/MemDataSet.h"

namespace {

using dstest::TMemDataSet;

std::unique_ptr<TMemDataSet> SampleTable() {
  auto table = std::make_unique<TMemDataSet>(
      std::vector<TMemDataSet::Column>{{"MS", ds::ftString, 20}, {"KOEF", ds::ftFloat, 0}});
  table->SetName("Table1");
  const std::vector<std::pair<std::string, double>> grades = {
      {"08\xEA\xEF", 7871},                      // 08кп
      {"09\xC3\x32\xD1", 7850},                  // 09Г2С
      {"12\xD5\x31\x38\xCD\x31\x30\xD2", 7920},  // 12Х18Н10Т
      {"20", 7859},
      {"\xD1\xF2\x33\xF1\xEF", 7850},  // Ст3сп
      {"\xD1\xF2\x32\x30", 7.85},      // Ст20, a density in g/cm3 by mistake
      {"AISI 304", 7900},
      {"40\xD5", 7820},  // 40Х
  };
  for (const auto& [name, koef] : grades)
    table->AddRow({plat::TVariant(name), plat::TVariant(koef)});
  table->Open();
  static_cast<ds::TFloatField*>(table->FieldByName("KOEF"))->SetDisplayFormat("0.######");
  return table;
}

struct TPanel {
  std::unique_ptr<TMemDataSet> table;
  std::unique_ptr<ds::TDataSource> source;
  dbw::TDBGrid* grid = nullptr;
  dbw::TDBNavigator* navigator = nullptr;
};

// The grade editor's inner layout: a white panel with the grid, the flat
// navigator with four buttons below it.
QWidget* GradeEditor(QWidget* parent, const QFont& font, const QString& caption, TPanel& panel) {
  auto* frame = new QFrame(parent);
  frame->setFont(font);
  frame->setFixedSize(218, 186);
  auto* label = new QLabel(caption, frame);
  label->setGeometry(5, 166, 208, 18);
  auto* inner = new QFrame(frame);
  inner->setFrameStyle(QFrame::Panel | QFrame::Raised);
  inner->setGeometry(5, 5, 209, 137);
  inner->setAutoFillBackground(true);
  QPalette white = inner->palette();
  white.setColor(QPalette::Window, Qt::white);
  inner->setPalette(white);

  panel.table = SampleTable();
  panel.source = std::make_unique<ds::TDataSource>(panel.table.get());
  panel.grid = new dbw::TDBGrid(inner);
  panel.grid->setGeometry(8, 8, 193, 121);
  panel.grid->SetColumns({{"MS", QString::fromUtf8("Марка ст."), Qt::AlignHCenter, 96},
                          {"KOEF", QString::fromUtf8("Плотность"), Qt::AlignHCenter, 58}});
  panel.grid->SetDataSource(panel.source.get());
  panel.navigator = new dbw::TDBNavigator(frame);
  panel.navigator->setGeometry(34, 144, 152, 18);
  panel.navigator->SetVisibleButtons({dbw::nbInsert, dbw::nbDelete, dbw::nbPost, dbw::nbCancel});
  panel.navigator->SetFlat(true);
  panel.navigator->SetShowHint(false);
  panel.navigator->SetDataSource(panel.source.get());
  return frame;
}

}  // namespace

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  const int seconds = argc > 1 ? std::atoi(argv[1]) : 5;
  const int id = QFontDatabase::addApplicationFont("/usr/share/wine/fonts/ms_sans_serif.ttf");
  if (id < 0) std::fprintf(stderr, "MS Sans Serif not found\n");
  QPalette classic = app.palette();
  classic.setColor(QPalette::Window, QColor(0xd4, 0xd0, 0xc8));
  classic.setColor(QPalette::Button, QColor(0xd4, 0xd0, 0xc8));
  classic.setColor(QPalette::Light, Qt::white);
  classic.setColor(QPalette::Dark, QColor(0x80, 0x80, 0x80));
  classic.setColor(QPalette::Shadow, QColor(0x40, 0x40, 0x40));
  classic.setColor(QPalette::Highlight, QColor(0x0a, 0x24, 0x6a));
  app.setPalette(classic);

  QWidget window;
  window.setWindowTitle(QString::fromUtf8("БД Марка стали"));
  window.setFont(QFont("MS Sans Serif", 8));
  TPanel bitmap;
  TPanel scalable;
  TPanel wide;
  QWidget* left = GradeEditor(&window, QFont("MS Sans Serif", 8),
                              QString::fromUtf8("MS Sans Serif, 8 pt: editing"), bitmap);
  QWidget* right = GradeEditor(&window, QFont("Liberation Sans", 8),
                               QString::fromUtf8("Liberation Sans, 8 pt: browsing"), scalable);
  left->move(0, 0);
  right->move(226, 0);

  // A wider grid with every button, raised, over a record being inserted.
  wide.table = SampleTable();
  wide.source = std::make_unique<ds::TDataSource>(wide.table.get());
  wide.grid = new dbw::TDBGrid(&window);
  wide.grid->setGeometry(5, 194, 435, 140);
  wide.grid->SetDataSource(wide.source.get());
  wide.navigator = new dbw::TDBNavigator(&window);
  wide.navigator->setGeometry(5, 338, 250, 25);
  wide.navigator->SetDataSource(wide.source.get());
  wide.table->MoveBy(3);
  wide.table->Insert();
  wide.table->FieldByName("MS")->SetAsString("\xD1\xF2\x34\xEF\xF1");  // Ст4пс

  window.resize(446, 370);
  window.show();
  window.activateWindow();

  // The left editor edits its second row in place, the right one browses.
  bitmap.table->Next();
  bitmap.grid->setFocus();
  QKeyEvent typed(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString::fromUtf8("Ст3пс"));
  QApplication::sendEvent(bitmap.grid, &typed);
  scalable.table->MoveBy(4);

  QTimer::singleShot(seconds * 1000, &app, &QApplication::quit);
  return app.exec();
}
