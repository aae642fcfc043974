// SPDX-License-Identifier: MIT
#pragma once

#include <QLineEdit>
#include <functional>

class QKeyEvent;

namespace vorn {

// The character a key press types, as the window's key filters see it:
// a Windows-1251 code (control characters included: Ctrl+V is 0x16 whether
// the keyboard reports "\x16" or "v" with the control modifier), or -1 when
// the press types no character (arrows, Delete, Tab, Shift+Insert), which
// then reaches the field unfiltered.
int TypedCharacter(const QKeyEvent& event);

// An edit field with a key filter: OnKeyPress sees each typed character
// before the field does and may change it or refuse it by setting it to 0.
// Pasting, by the context menu or Shift+Insert, is not typing and passes by.
class TEdit : public QLineEdit {
 public:
  explicit TEdit(QWidget* parent = nullptr);

  std::function<void(char& key)> OnKeyPress;

  // The most characters typing and pasting may make (0: no limit). Unlike
  // QLineEdit's own limit it never cuts a text the program writes: a given
  // weight turned from tonnes into kilograms may be longer.
  void SetMaxLength(int limit);
  // Writes a text, whole whatever its length.
  void SetText(const QString& text);

 protected:
  void keyPressEvent(QKeyEvent* event) override;

 private:
  // Keeps QLineEdit's limit at the typing limit, or at the text's length
  // while a text written by the program is longer.
  void FitLimit();

  int limit_ = 0;
};

}  // namespace vorn
