// SPDX-License-Identifier: MIT
#pragma once

// A small window with a grid and a navigator over an in-memory grade table,
// and the key and mouse helpers the grid and navigator tests drive it with.

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QLineEdit>
#include <QTest>
#include <QWidget>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "dataset/TDataSource.h"
#include "dbwidgets/TDBGrid.h"
#include "dbwidgets/TDBNavigator.h"
#include "tests/support/MemDataSet.h"
#include "tests/support/MessageRecorder.h"

namespace dbwtest {

using Strings = std::vector<std::string>;

// "Ст3сп", "09Г2С", "Сталь 20" and two plain names, in Windows-1251.
inline const std::vector<std::pair<std::string, double>>& SampleGrades() {
  static const std::vector<std::pair<std::string, double>> grades = {
      {"\xD1\xF2\x33\xF1\xEF", 7850},
      {"09\xC3\x32\xD1", 7850},
      {"\xD1\xF2\xE0\xEB\xFC 20", 7860},
      {"AISI 304", 7900},
      {"12X18H10T", 7920},
  };
  return grades;
}

class GridFixture : public ::testing::Test {
 public:
  void SetUp() override { Build(SampleGrades()); }

  void Build(const std::vector<std::pair<std::string, double>>& grades) {
    TearDown();
    dataset = std::make_unique<dstest::TMemDataSet>(std::vector<dstest::TMemDataSet::Column>{
        {"MS", ds::ftString, 20}, {"KOEF", ds::ftFloat, 0}});
    dataset->SetName("Table1");
    for (const auto& [name, koef] : grades)
      dataset->AddRow({plat::TVariant(name), plat::TVariant(koef)});
    source = std::make_unique<ds::TDataSource>(dataset.get());
    window = std::make_unique<QWidget>();
    window->resize(240, 190);
    grid = new dbw::TDBGrid(window.get());
    grid->setObjectName("DBGrid1");
    grid->setGeometry(8, 8, 193, 121);
    grid->SetColumns({{"MS", QString::fromUtf8("Марка ст."), Qt::AlignHCenter, 90},
                      {"KOEF", QString::fromUtf8("Плотность"), Qt::AlignHCenter, 64}});
    grid->SetDataSource(source.get());
    navigator = new dbw::TDBNavigator(window.get());
    navigator->setObjectName("DBNavigator1");
    navigator->setGeometry(34, 144, 152, 18);
    navigator->SetDataSource(source.get());
    dataset->Open();
    window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    window->activateWindow();
    grid->setFocus();
    QApplication::processEvents();
  }

  void TearDown() override {
    window.reset();
    source.reset();
    dataset.reset();
  }

  // Where the keyboard goes: the editor when it is open, else the grid.
  QWidget* Focus() const {
    QWidget* focus = QApplication::focusWidget();
    return focus ? focus : grid;
  }
  void Press(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
    QTest::keyClick(Focus(), key, modifiers);
  }
  // Typed one character at a time, as a keyboard sends them (Cyrillic
  // included, which keyClicks cannot send).
  void Type(const char* utf8) {
    for (QChar ch : QString::fromUtf8(utf8)) {
      QTest::sendKeyEvent(QTest::Press, Focus(), Qt::Key_unknown, QString(ch), Qt::NoModifier);
      QTest::sendKeyEvent(QTest::Release, Focus(), Qt::Key_unknown, QString(ch), Qt::NoModifier);
    }
  }
  void ClickCell(int row, int column) {
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, Qt::NoModifier,
                      grid->CellRect(row, column).center());
  }

  QString EditorText() const {
    return grid->InplaceEditor() ? grid->InplaceEditor()->text() : QString();
  }
  bool EditorShown() const { return grid->EditorMode(); }
  // A field of the current record, and a column of every stored row.
  std::string Current(const char* field) const { return dataset->FieldByName(field)->AsString(); }
  Strings Stored(const char* field) const {
    Strings values;
    for (int i = 0; i < dataset->RowCount(); ++i)
      values.push_back(dataset->RowValue(i, field).AsString());
    return values;
  }
  QAbstractButton* NavButton(const char* name) const {
    return navigator->findChild<QAbstractButton*>(name);
  }

  testsupport::TMessageRecorder messages;
  std::unique_ptr<dstest::TMemDataSet> dataset;
  std::unique_ptr<ds::TDataSource> source;
  std::unique_ptr<QWidget> window;
  dbw::TDBGrid* grid = nullptr;
  dbw::TDBNavigator* navigator = nullptr;
};

}  // namespace dbwtest
