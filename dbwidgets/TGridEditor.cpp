// SPDX-License-Identifier: MIT
// The grid's in-place editor, and the grid's side of it: showing, placing,
// filling and committing the editor.
#include "dbwidgets/TGridEditor.h"

#include <QKeyEvent>
#include <algorithm>
#include <string>

#include "dataset/TDataSet.h"
#include "dataset/TField.h"
#include "dbwidgets/GridCells.h"
#include "dbwidgets/Guard.h"
#include "dbwidgets/QtText.h"
#include "dbwidgets/TDBGrid.h"

namespace dbw {

TGridEditor::TGridEditor(TDBGrid& grid, QWidget* parent) : QLineEdit(parent), grid_(grid) {
  setObjectName("InplaceEditor");
  setFrame(false);
}

bool TGridEditor::event(QEvent* event) {
  if (event->type() == QEvent::KeyPress) {
    auto* key = static_cast<QKeyEvent*>(event);
    if (key->key() == Qt::Key_Tab || key->key() == Qt::Key_Backtab) {
      grid_.keyPressEvent(key);
      return true;
    }
  }
  return QLineEdit::event(event);
}

void TGridEditor::focusOutEvent(QFocusEvent* event) {
  QLineEdit::focusOutEvent(event);
  grid_.LeaveGrid(event->reason());
}

void TGridEditor::keyPressEvent(QKeyEvent* event) {
  if (BelongsToGrid(*event))
    grid_.keyPressEvent(event);
  else
    QLineEdit::keyPressEvent(event);
}

bool TGridEditor::BelongsToGrid(const QKeyEvent& event) {
  const bool ctrl = (event.modifiers() & Qt::ControlModifier) != 0;
  switch (event.key()) {
    case Qt::Key_Up:
    case Qt::Key_Down:
    case Qt::Key_PageUp:
    case Qt::Key_PageDown:
    case Qt::Key_Escape:
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_F2:
      return true;
    case Qt::Key_Insert:
      // Ctrl+Insert and Shift+Insert copy and paste in the text.
      return (event.modifiers() & (Qt::ControlModifier | Qt::ShiftModifier)) == 0;
    case Qt::Key_Home:
    case Qt::Key_End:
    case Qt::Key_Delete:
      return ctrl;
    default:
      return false;
  }
}

// ---- The editor

void TDBGrid::ShowEditor() {
  if (!CanEdit()) return;
  if (!editor_) {
    editor_ = new TGridEditor(*this, viewport());
    connect(editor_, &QLineEdit::textEdited, this,
            [this](const QString& text) { EditorTextEdited(text); });
  }
  if (EditorMode()) return;
  LoadEditor();
  // Shown first: a hidden editor is not placed, and would open where it
  // stood the last time.
  editor_->show();
  PlaceEditor();
  editor_->setFocus();
  editor_->selectAll();
  viewport()->update();
}

void TDBGrid::HideEditor() {
  editor_modified_ = false;
  if (!EditorMode()) return;
  // The grid takes the focus first: a hidden editor would hand it to the
  // next control, as if the user had left the grid.
  hiding_editor_ = true;
  if (editor_->hasFocus()) setFocus();
  editor_->hide();
  hiding_editor_ = false;
  viewport()->update();
}

void TDBGrid::PlaceEditor() {
  if (!EditorMode()) return;
  const QRect cell = CellRect(link_->Active() ? link_->ActiveRecord() : 0, selected_);
  if (cell.isEmpty()) {
    // The column scrolled out of view: bring it back rather than lose the editor.
    MakeColumnVisible(selected_);
  }
  editor_->setGeometry(
      CellRect(link_->Active() ? link_->ActiveRecord() : 0, selected_).adjusted(0, 0, -1, -1));
}

void TDBGrid::LoadEditor() {
  if (!editor_) return;
  const ds::TField* field = SelectedField();
  QString text;
  try {
    if (field) text = ToQt(field->Text());
  } catch (...) {
  }
  editor_->setMaxLength(field && field->DataType() == ds::ftString ? std::max(1, field->Size())
                                                                   : 32767);
  editor_->setAlignment(FieldAlignment(field) | Qt::AlignVCenter);
  editor_->setText(text);
  editor_->selectAll();
  editor_modified_ = false;
}

bool TDBGrid::CommitEditor() {
  if (!EditorMode() || !editor_modified_) return true;
  return Guarded([&] { link_->UpdateRecord(); });
}

void TDBGrid::EditorTextEdited(const QString& text) {
  // Only characters the code page can carry reach the field.
  const QString kept = KeepCp1251(text);
  if (kept != text) {
    const int cursor = std::max<int>(0, editor_->cursorPosition() - (text.size() - kept.size()));
    editor_->setText(kept);
    editor_->setCursorPosition(cursor);
  }
  if (editor_modified_) return;
  if (!link_->Editing()) {
    starting_edit_ = true;
    const bool started = Guarded([&] { link_->Edit(); });
    starting_edit_ = false;
    if (!started || !link_->Editing()) {
      LoadEditor();
      return;
    }
    PlaceEditor();
  }
  editor_modified_ = true;
  viewport()->update();
}

void TDBGrid::LinkUpdateData() {
  if (!EditorMode() || !editor_modified_) return;
  ds::TField* field = SelectedField();
  if (!field) return;
  std::string text;
  // The editor only ever holds characters of the code page.
  FromQt(editor_->text(), text);
  field->SetText(text);
  editor_modified_ = false;
}

}  // namespace dbw
