// SPDX-License-Identifier: MIT
#pragma once

#include <QColor>
#include <QString>
#include <QWidget>
#include <functional>

class QFrame;
class QLabel;
class QTextEdit;
class QToolButton;

namespace vorn {

class TSvgImage;

// The About window: the program's name, what it calculates, the disclaimer,
// the project's lines and the version, over the main window's colour.
// Shown modally and hidden again by "Закрыть"; it has no caption text and
// no title-bar buttons.
class TForm3 : public QWidget {
  Q_OBJECT

 public:
  // `panel4_color` gives the colour of the main window's working panel; the
  // window takes it each time it is shown.
  explicit TForm3(std::function<QColor()> panel4_color, QWidget* parent = nullptr);
  ~TForm3() override;

  // The second of the project's lines: the folder the program works in (its
  // current directory, where "ms.d" lives), the home folder written "~".
  static QString DataFolderLine(const QString& folder, const QString& home);

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  // The window, Memo1 and Memo2 take the colour of the main window's Panel4.
  void FormShow();
  // "Закрыть": hides the window.
  void SpeedButton1Click();

  std::function<QColor()> panel4_color_;
  QLabel* Label1 = nullptr;
  QFrame* Bevel1 = nullptr;
  TSvgImage* Image1 = nullptr;
  QTextEdit* Memo2 = nullptr;
  QFrame* Bevel2 = nullptr;
  QLabel* Label2 = nullptr;
  QFrame* Bevel3 = nullptr;
  QTextEdit* Memo1 = nullptr;
  QToolButton* SpeedButton1 = nullptr;
};

}  // namespace vorn
