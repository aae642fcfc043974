// SPDX-License-Identifier: MIT
#pragma once

#include <QLineEdit>

class QFocusEvent;
class QKeyEvent;

namespace dbw {

class TDBGrid;

// The in-place editor: a frameless line edit over the current cell. The keys
// that move between cells and records belong to the grid.
class TGridEditor : public QLineEdit {
 public:
  TGridEditor(TDBGrid& grid, QWidget* parent);

 protected:
  bool event(QEvent* event) override;
  void focusOutEvent(QFocusEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;

 private:
  static bool BelongsToGrid(const QKeyEvent& event);

  TDBGrid& grid_;
};

}  // namespace dbw
