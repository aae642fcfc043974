// SPDX-License-Identifier: MIT
#pragma once

#include <QColor>
#include <QMainWindow>
#include <QPointer>
#include <string>
#include <vector>

#include "app/ChangeRules.h"
#include "app/KeyRules.h"
#include "app/TColorDialog.h"
#include "calc/TWeightSheet.h"
#include "dataset/TDataSource.h"
#include "engine/TIlvarTable.h"

class QAction;
class QComboBox;
class QFrame;
class QGroupBox;
class QLabel;
class QMenu;
class QStatusBar;
class QToolBar;
class QToolButton;

namespace vorn {

class TEdit;
class THelpWindow;

// The calculator's main window. It owns the steel-grade table Table1 (the
// file "ms.d" of the current directory) and DataSource1 over it, binds its
// number fields to a TWeightSheet and runs the calculation on it; its own
// logic is the key filters and the change rules of the fields, both plain
// functions of the texts (KeyRules.h, ChangeRules.h).
class TForm1 : public QMainWindow {
  Q_OBJECT

 public:
  // The keys of the buttons that take no focus: the unit of the given total
  // weight, the unit of the resulting total weight, and "Очистить". Enter
  // in any field runs "Расчитать" while it is enabled; F1 opens the help.
  static constexpr Qt::Key kGivenUnitKey = Qt::Key_F6;
  static constexpr Qt::Key kTotalUnitKey = Qt::Key_F7;
  static constexpr Qt::Key kClearKey = Qt::Key_F8;

  // Creates the controls and components, opens Table1 (raising the table's
  // error, "Table1: Error opening file ms.d" for a missing file), then runs
  // FormCreate: reads the settings and loads the grades.
  explicit TForm1(QWidget* parent = nullptr);
  ~TForm1() override;

  ilvar::TIlvarTable& Table1() { return table1_; }
  ds::TDataSource& DataSource1() { return data_source1_; }
  TColorDialog& ColorDialog1() { return color_dialog1_; }

  // The working panel's colour, the colour setting (0x00BBGGRR).
  TColor Panel4Color() const { return panel4_color_; }
  QColor Panel4QColor() const { return ToQColor(panel4_color_); }

  // The windows MSExecute and infoExecute show modally (not owned; null
  // shows nothing).
  void SetGradeEditor(QWidget* window) { grade_editor_ = window; }
  void SetAboutWindow(QWidget* window) { about_window_ = window; }

  // Empties the grade list and the number fields (each emptying runs its
  // change rule) and fills the list from the table, walking it from the
  // first record to its end.
  void LoadGrades();
  // "Расчитать" is enabled exactly when a grade, a diameter and a wall are
  // given.
  void UpdateCalculateCommand();
  // Empties the four result fields.
  void ClearResults();

  // The help window, once the help command has opened it.
  THelpWindow* HelpWindow() const { return help_window_; }

 signals:
  // The colour command set a new colour for the working panel and the
  // secondary windows.
  void colorChanged(QColor color);
  // The window closed, after writing its settings: the program ends.
  void closed();

 protected:
  void closeEvent(QCloseEvent* event) override;
  void showEvent(QShowEvent* event) override;
  void changeEvent(QEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void CreateControls();
  void CreateMenusAndTools();
  TEdit* CreateEdit(QWidget* parent, const char* name, QRect geometry, int max_length);
  QLabel* CreateLabel(QWidget* parent, const char* name, QRect geometry, const char* caption);
  QToolButton* CreateSpeedButton(QWidget* parent, const char* name, QRect geometry,
                                 const QString& caption);
  // The heights the style needs where they exceed the layout's; returns
  // what the window's height grows by.
  int FitToStyle();
  void SetPanel4Color(TColor color);
  // The accessible names, which name the units the buttons show.
  void NameControls();
  void ApplyColors();

  // Settings.
  void FormCreate();
  void FormClose();

  void ComboBox1Change();
  // The change rule of an input (ApplyChangeRule) on the window's state.
  void RunChangeRule(TSheetInput changed);
  TSheetState ReadState() const;
  void FilterKey(TEdit* edit, TKeyRule rule, char& key);

  void SpeedButton1Click();
  void SpeedButton2Click();
  void SpeedButton3Click();
  void SpeedButton4Click();

  void ExitExecute();
  void MSExecute();
  void ColorExecute();
  void HelpExecute();
  void infoExecute();

  // The window's texts as the calculation sees them, and back: only the
  // texts the operation changed are written, each as a change of its field.
  TWeightSheet ReadSheet() const;
  void WriteSheet(const TWeightSheet& before, const TWeightSheet& after);
  // Runs an operation on the sheet; what it wrote before failing stays.
  template <class F>
  void RunOnSheet(F&& operation);

  ilvar::TIlvarTable table1_;
  ds::TDataSource data_source1_;
  TColorDialog color_dialog1_;
  TColor panel4_color_ = clWhite;

  QFrame* Panel4 = nullptr;
  QComboBox* ComboBox1 = nullptr;
  TEdit* Edit1 = nullptr;
  TEdit* Edit2 = nullptr;
  TEdit* Edit3 = nullptr;
  TEdit* Edit4 = nullptr;
  TEdit* Edit5 = nullptr;
  TEdit* Edit6 = nullptr;
  TEdit* Edit7 = nullptr;
  TEdit* Edit8 = nullptr;
  TEdit* Edit9 = nullptr;
  TEdit* Edit10 = nullptr;
  QGroupBox* GroupBox1 = nullptr;
  QGroupBox* GroupBox2 = nullptr;
  QToolButton* SpeedButton1 = nullptr;
  QToolButton* SpeedButton2 = nullptr;
  QToolButton* SpeedButton3 = nullptr;
  QToolButton* SpeedButton4 = nullptr;
  QToolBar* ToolBar1 = nullptr;
  QStatusBar* StatusBar1 = nullptr;
  QAction* Exit = nullptr;
  QAction* MS = nullptr;
  QAction* Color = nullptr;
  QAction* Help = nullptr;
  QAction* info = nullptr;

  QPointer<QWidget> grade_editor_;
  QPointer<QWidget> about_window_;
  THelpWindow* help_window_ = nullptr;
  bool centred_ = false;
  bool in_change_rule_ = false;
};

// The settings file: vorn.ini in $XDG_CONFIG_HOME/vorn, or in ~/.config/vorn
// when that is not set.
std::string SettingsFileName();

}  // namespace vorn
