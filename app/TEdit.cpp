// SPDX-License-Identifier: MIT
#include "app/TEdit.h"

#include <QKeyEvent>
#include <algorithm>
#include <string>

#include "app/KeyRules.h"
#include "dbwidgets/Guard.h"
#include "dbwidgets/QtText.h"

namespace vorn {

int TypedCharacter(const QKeyEvent& event) {
  const Qt::KeyboardModifiers modifiers = event.modifiers();
  const int key = event.key();
  if (key == Qt::Key_Tab || key == Qt::Key_Backtab) return -1;
  // Ctrl+Backspace types the delete character, which no filter lets by.
  if (key == Qt::Key_Backspace) return (modifiers & Qt::ControlModifier) != 0 ? 0x7F : kBackspace;
  const QString text = event.text();
  if ((modifiers & Qt::ControlModifier) != 0) {
    // Ctrl with a letter types its control character; a test harness
    // reports the plain letter, a real keyboard the control code.
    if (key >= Qt::Key_A && key <= Qt::Key_Z) return key - Qt::Key_A + 1;
    if (text.size() == 1 && text[0].unicode() < 0x20) return text[0].unicode();
    return text.isEmpty() ? -1 : 0;
  }
  if (text.isEmpty()) return -1;
  if (text.size() == 1 && text[0].unicode() < 0x20) return text[0].unicode();
  std::string bytes;
  if (!dbw::FromQt(text, bytes) || bytes.size() != 1) return '?';
  return static_cast<unsigned char>(bytes[0]);
}

TEdit::TEdit(QWidget* parent) : QLineEdit(parent) {
  connect(this, &QLineEdit::textChanged, this, [this] { FitLimit(); });
}

void TEdit::SetMaxLength(int limit) {
  limit_ = limit;
  FitLimit();
}

void TEdit::SetText(const QString& text) {
  if (limit_ > 0 && text.size() > maxLength()) setMaxLength(static_cast<int>(text.size()));
  setText(text);
  FitLimit();
}

void TEdit::FitLimit() {
  constexpr int kNoLimit = 32767;
  const int length = static_cast<int>(text().size());
  const int limit = limit_ > 0 ? std::max(limit_, length) : kNoLimit;
  if (maxLength() != limit) setMaxLength(limit);
}

void TEdit::keyPressEvent(QKeyEvent* event) {
  const int typed = TypedCharacter(*event);
  if (typed < 0 || !OnKeyPress) {
    QLineEdit::keyPressEvent(event);
    return;
  }
  // Alt with a character is a menu accelerator that nothing claimed; it
  // types nothing.
  if ((event->modifiers() & Qt::AltModifier) != 0 &&
      (event->modifiers() & Qt::ControlModifier) == 0) {
    event->accept();
    return;
  }
  char key = static_cast<char>(typed);
  if (!dbw::Guarded([&] { OnKeyPress(key); })) key = 0;
  event->accept();
  if (key == 0) return;
  if (key == kBackspace) {
    // Ctrl+H types a backspace too.
    if (event->key() == Qt::Key_Backspace)
      QLineEdit::keyPressEvent(event);
    else
      backspace();
    return;
  }
  if (key == static_cast<char>(typed) && (event->modifiers() & Qt::ControlModifier) == 0) {
    QLineEdit::keyPressEvent(event);
    return;
  }
  // The filter changed the character: the field takes the new one as typed.
  QKeyEvent changed(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier,
                    dbw::ToQt(std::string(1, key)), event->isAutoRepeat(), 1);
  QLineEdit::keyPressEvent(&changed);
}

}  // namespace vorn
