// SPDX-License-Identifier: MIT
#include "dbwidgets/TDBGrid.h"

#include <QAccessible>
#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QScrollBar>
#include <QWheelEvent>
#include <algorithm>
#include <cstdlib>

#include "dataset/TDataSet.h"
#include "dataset/TDataSource.h"
#include "dataset/TField.h"
#include "dbwidgets/GridCells.h"
#include "dbwidgets/Guard.h"
#include "dbwidgets/QtText.h"
#include "dbwidgets/RecordMoves.h"
#include "dbwidgets/TGridAccessible.h"
#include "dbwidgets/TGridEditor.h"
#include "platform/Messages.h"

namespace dbw {

// Turns mouse, keyboard, wheel and scroll bar input into column selection, dataset moves and edits
// in a single in-place editor. What the dataset does comes back through the data link, whose
// events reload, move or close the editor and repaint the viewport. Input that moves or changes
// records runs inside Guarded, so a dataset error is reported and does not reach Qt. An open
// editor has to commit before the selected column changes. Changes of column and of the dataset
// end in CurrentCellMoved, which announces a cell only when it differs from the last one.
Qt::Alignment FieldAlignment(const ds::TField* field) {
  if (!field) return Qt::AlignLeft;
  switch (field->Alignment()) {
    case ds::taRightJustify:
      return Qt::AlignRight;
    case ds::taCenter:
      return Qt::AlignHCenter;
    default:
      return Qt::AlignLeft;
  }
}

TDBGrid::TDBGrid(QWidget* parent)
    : QAbstractScrollArea(parent), link_(std::make_unique<TGridDataLink>(*this)) {
  setFrameStyle(QFrame::WinPanel | QFrame::Sunken);
  setFocusPolicy(Qt::StrongFocus);
  setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  viewport()->setMouseTracking(true);
  viewport()->setAutoFillBackground(true);
  viewport()->setBackgroundRole(QPalette::Base);
  // actionTriggered comes from the user's actions on the bar, not from setValue, so a position set
  // by code does not come back as a move of the dataset.
  connect(verticalScrollBar(), &QAbstractSlider::actionTriggered, this,
          [this](int action) { ScrollBarAction(action); });
  connect(horizontalScrollBar(), &QAbstractSlider::actionTriggered, this,
          [this](int action) { HorizontalAction(action); });
  UpdateMetrics();
  UpdateScrollBars();
  // A static's initialiser runs once, so the factory is installed a single time however many grids
  // are created.
  static const bool accessible = [] {
    QAccessible::installFactory(GridAccessibleFactory);
    return true;
  }();
  (void)accessible;
}

// Detaches while the grid's members still exist, because the link forwards its events to this
// object.
TDBGrid::~TDBGrid() { link_->SetDataSource(nullptr); }

ds::TDataSource* TDBGrid::DataSource() const { return link_->DataSource(); }

void TDBGrid::SetDataSource(ds::TDataSource* source) {
  link_->SetDataSource(source);
  // The link does not hear its own attaching as a change of the dataset.
  LinkActiveChanged();
}

void TDBGrid::SetColumns(std::vector<TGridColumn> columns) {
  given_columns_ = std::move(columns);
  BuildColumns();
  UpdateScrollBars();
  viewport()->update();
}

int TDBGrid::ColumnWidth(int index) const {
  if (index < 0 || index >= ColumnCount()) return 0;
  return columns_[static_cast<std::size_t>(index)].Width;
}

// Widths below kMinColumnWidth are raised to it, so a drag far to the left leaves a column of 8
// pixels that can still be grabbed.
void TDBGrid::SetColumnWidth(int index, int width) {
  if (index < 0 || index >= ColumnCount()) return;
  width = std::max(width, kMinColumnWidth);
  columns_[static_cast<std::size_t>(index)].Width = width;
  // A width the user gave outlives a rebuild of the columns.
  if (!given_columns_.empty() && index < static_cast<int>(given_columns_.size()))
    given_columns_[static_cast<std::size_t>(index)].Width = width;
  UpdateScrollBars();
  PlaceEditor();
  viewport()->update();
}

// Looks the field up by name on each call and keeps no pointer, so a rebuilt dataset cannot leave
// a stale one here. Null means an inactive link or an index out of range, and callers must expect
// it.
ds::TField* TDBGrid::ColumnField(int index) const {
  ds::TDataSet* dataset = link_->DataSet();
  if (!dataset || !link_->Active() || index < 0 || index >= ColumnCount()) return nullptr;
  return dataset->FindField(columns_[static_cast<std::size_t>(index)].Column.FieldName);
}

// Selecting may commit the open editor, which can raise. The error is then reported and the old
// column stays selected.
void TDBGrid::SetSelectedIndex(int index) {
  Guarded([&] { SelectColumn(index); });
}

void TDBGrid::SetReadOnly(bool value) {
  read_only_ = value;
  if (value) HideEditor();
}

// Shown, not visible: the editor of a grid whose window was just closed
// still holds the text its field is waiting for.
bool TDBGrid::EditorMode() const { return editor_ && !editor_->isHidden(); }

QLineEdit* TDBGrid::InplaceEditor() const { return editor_; }

// ---- From the data link

void TDBGrid::LinkActiveChanged() {
  // The editor sits on a cell of the old columns, so it closes before they are rebuilt. The cell
  // is announced last, once columns and row count are up to date.
  HideEditor();
  BuildColumns();
  UpdateBufferCount();
  UpdateScrollBars();
  viewport()->update();
  CurrentCellMoved();
}

void TDBGrid::LinkDataSetChanged() {
  UpdateScrollBars();
  // While starting_edit_ is set, the link's events leave the editor alone; otherwise an event
  // caused by entering edit mode could close or reload it.
  if (EditorMode() && !starting_edit_) {
    if (link_->Editing()) {
      // An insert or append may have put a new record under an editor
      // still showing the text of the record before.
      if (!editor_modified_) LoadEditor();
      PlaceEditor();
    } else {
      HideEditor();
    }
  }
  viewport()->update();
  CurrentCellMoved();
}

void TDBGrid::LinkLayoutChanged() {
  BuildColumns();
  LinkDataSetChanged();
}

void TDBGrid::LinkRecordChanged(ds::TField* field) {
  // A null field stands for the whole record. Text the user has already changed is not overwritten
  // by the field's value.
  if (EditorMode() && !editor_modified_ && !starting_edit_ &&
      (field == nullptr || field == SelectedField()))
    LoadEditor();
  viewport()->update();
}

void TDBGrid::LinkEditingChanged() {
  if (!link_->Editing() && !starting_edit_) HideEditor();
  viewport()->update();
}

void TDBGrid::LinkFocusControl(ds::TField* field) {
  for (int i = 0; i < ColumnCount(); ++i) {
    if (ColumnField(i) == field) {
      // Guarded is false only after an exception. A commit that merely returns false keeps the old
      // column, yet the grid still takes the keyboard.
      if (Guarded([&] { SelectColumn(i); })) setFocus();
      return;
    }
  }
}

// ---- Events

bool TDBGrid::event(QEvent* event) {
  // Tab moves between columns instead of leaving the grid.
  if (event->type() == QEvent::KeyPress) {
    auto* key = static_cast<QKeyEvent*>(event);
    // Qt delivers Shift+Tab as Key_Backtab. Both are caught here because QWidget's own event
    // handling would use them to change the focus.
    if (key->key() == Qt::Key_Tab || key->key() == Qt::Key_Backtab) {
      keyPressEvent(key);
      return true;
    }
  }
  return QAbstractScrollArea::event(event);
}

void TDBGrid::scrollContentsBy(int /*dx*/, int /*dy*/) {
  // The bars stand for records and columns, not pixels: everything repaints.
  viewport()->update();
}

void TDBGrid::resizeEvent(QResizeEvent* event) {
  QAbstractScrollArea::resizeEvent(event);
  Guarded([&] { UpdateBufferCount(); });
  UpdateScrollBars();
  PlaceEditor();
}

void TDBGrid::changeEvent(QEvent* event) {
  QAbstractScrollArea::changeEvent(event);
  if (event->type() == QEvent::FontChange) {
    UpdateMetrics();
    BuildColumns();
    Guarded([&] { UpdateBufferCount(); });
    UpdateScrollBars();
    PlaceEditor();
    viewport()->update();
  }
}

void TDBGrid::focusInEvent(QFocusEvent* event) {
  QAbstractScrollArea::focusInEvent(event);
  viewport()->update();
  // The keyboard came back (Tab, the window shown again) while the editor
  // is open: it goes on to the editor, so that nothing typed is lost.
  // (Not as a Tab focus, which would select the text typed so far.)
  if (EditorMode() && !hiding_editor_) {
    editor_->setFocus(Qt::OtherFocusReason);
    return;
  }
  // The grid took the keyboard: the reader hears which cell it is on.
  NotifyCurrentCell(*this);
}

void TDBGrid::focusOutEvent(QFocusEvent* event) {
  QAbstractScrollArea::focusOutEvent(event);
  LeaveGrid(event->reason());
  viewport()->update();
}

// Finishes the edit when the focus goes to another control: an untouched new record is cancelled,
// and modified editor text is handed to its field through UpdateRecord.
void TDBGrid::LeaveGrid(Qt::FocusReason reason) {
  // Only a move to another control of the same window leaves the grid; a
  // window or a dialog coming to the front does not.
  if (reason == Qt::ActiveWindowFocusReason || reason == Qt::PopupFocusReason) return;
  QWidget* now = QApplication::focusWidget();
  // The grid and its editor count as one control, so focus passing between them is not leaving.
  if (!now || now == this || now == editor_ || !Active()) return;
  const bool written = Guarded([&] {
    ds::TDataSet* dataset = link_->DataSet();
    // MoveContext includes the editor's modified flag, so a new record with text typed only in the
    // editor is written, not cancelled.
    if (UntouchedNewRecord(*dataset, MoveContext()))
      dataset->Cancel();
    else if (EditorMode() && editor_modified_)
      link_->UpdateRecord();
  });
  // A value the field refuses keeps the user in its cell.
  if (!written && EditorMode()) editor_->setFocus();
}

// Tries the navigation and command keys first, then treats what is left as typed text. A
// recognised key counts as handled even when its action raises, since `handled` starts true and
// Guarded has already reported the error.
void TDBGrid::keyPressEvent(QKeyEvent* event) {
  const Qt::KeyboardModifiers modifiers =
      event->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier);
  // Ctrl must be the only modifier: Ctrl+Home goes to the first record, but Ctrl+Shift+Home goes
  // to the first column.
  const bool ctrl = modifiers == Qt::ControlModifier;
  bool handled = true;
  Guarded([&] {
    switch (event->key()) {
      case Qt::Key_Up:
        MoveUp();
        break;
      case Qt::Key_Down:
        MoveDown();
        break;
      case Qt::Key_PageUp:
        MoveRows(-VisibleRowCount());
        break;
      case Qt::Key_PageDown:
        MoveRows(VisibleRowCount());
        break;
      case Qt::Key_Home:
        if (ctrl && Active())
          link_->DataSet()->First();
        else
          SelectColumn(0);
        break;
      case Qt::Key_End:
        if (ctrl && Active())
          link_->DataSet()->Last();
        else
          SelectColumn(ColumnCount() - 1);
        break;
      case Qt::Key_Left:
        // SelectColumn clamps the index, so Left in column 0 asks for -1 and stays where it is.
        SelectColumn(selected_ - 1);
        break;
      case Qt::Key_Right:
        SelectColumn(selected_ + 1);
        break;
      case Qt::Key_Tab:
        NextColumn(modifiers != Qt::ShiftModifier);
        break;
      case Qt::Key_Backtab:
        NextColumn(false);
        break;
      case Qt::Key_F2:
        ShowEditor();
        break;
      case Qt::Key_Return:
      case Qt::Key_Enter:
        if (!EditorMode())
          ShowEditor();
        else if (CommitEditor())
          HideEditor();
        break;
      case Qt::Key_Escape:
        CancelEdit();
        break;
      case Qt::Key_Insert:
        if (modifiers == Qt::NoModifier) InsertRecord();
        break;
      case Qt::Key_Delete:
        if (ctrl)
          DeleteRecord();
        else
          handled = false;
        break;
      default:
        handled = false;
        break;
    }
  });
  if (handled) return;

  // A character typed into a cell opens the editor with it.
  const QString text = event->text();
  // Ctrl and Alt combinations are kept out, so shortcuts do not open the editor.
  const bool typed = !text.isEmpty() && text.at(0).isPrint() &&
                     (modifiers & (Qt::ControlModifier | Qt::AltModifier)) == 0;
  if (typed && EditorMode()) {
    // The editor is open but the grid has the keyboard: the character is
    // the editor's.
    editor_->setFocus();
    QCoreApplication::sendEvent(editor_, event);
    return;
  }
  if (typed && !EditorMode()) {
    ShowEditor();
    if (EditorMode()) {
      // With the old text selected, the forwarded character replaces it. If ShowEditor opened
      // nothing, the event is ignored further down and Qt offers it to the parent.
      editor_->selectAll();
      QCoreApplication::sendEvent(editor_, event);
      return;
    }
  }
  event->ignore();
}

void TDBGrid::mousePressEvent(QMouseEvent* event) {
  const QPoint pos = event->position().toPoint();
  if (event->button() != Qt::LeftButton) return;
  // An open editor keeps the keyboard: a click that leaves it open (a column
  // resized, a value its field refused) must not take the typing away from it.
  if (EditorMode())
    editor_->setFocus();
  else
    setFocus();
  // Borders are tested before cells, so a press that starts a resize neither selects a column nor
  // moves the record.
  const int sizing = ResizeColumnAt(pos);
  if (sizing >= 0) {
    sizing_column_ = sizing;
    sizing_origin_ = pos.x();
    sizing_start_width_ = ColumnWidth(sizing);
    return;
  }
  int row = 0;
  int column = 0;
  // The space below the last record belongs to no row and is ignored.
  if (!CellAt(pos, row, column) || !Active() || row >= link_->RecordCount()) return;
  Guarded([&] {
    // Taken before GotoRow changes the active row: the first click on a cell only selects it, and
    // a click on the cell that is already current opens the editor.
    const bool on_current = row == link_->ActiveRecord() && column == selected_;
    if (row != link_->ActiveRecord()) GotoRow(row);
    // A hit without a column changes the row only.
    if (column < 0) return;
    if (on_current)
      ShowEditor();
    else
      SelectColumn(column);
  });
  if (EditorMode()) editor_->setFocus();
}

void TDBGrid::mouseMoveEvent(QMouseEvent* event) {
  const QPoint pos = event->position().toPoint();
  if (sizing_column_ >= 0) {
    // Measured from where the drag began, so rounding and clamping do not add up. With a start
    // width of 100 at x = 200, x = 230 gives 130, and x = 50 gives -50, which SetColumnWidth
    // raises to 8.
    SetColumnWidth(sizing_column_, sizing_start_width_ + pos.x() - sizing_origin_);
    return;
  }
  if (ResizeColumnAt(pos) >= 0)
    viewport()->setCursor(Qt::SplitHCursor);
  else
    viewport()->unsetCursor();
}

void TDBGrid::mouseReleaseEvent(QMouseEvent* /*event*/) { sizing_column_ = -1; }

void TDBGrid::mouseDoubleClickEvent(QMouseEvent* event) {
  int row = 0;
  int column = 0;
  const QPoint pos = event->position().toPoint();
  if (event->button() != Qt::LeftButton || ResizeColumnAt(pos) >= 0) return;
  // The first press of the double click has already moved to the row; if that move was refused or
  // landed elsewhere, no editor opens.
  if (!CellAt(pos, row, column) || column < 0 || !Active() || row != link_->ActiveRecord()) return;
  Guarded([&] {
    SelectColumn(column);
    ShowEditor();
  });
}

void TDBGrid::wheelEvent(QWheelEvent* event) {
  wheel_rest_ += event->angleDelta().y();
  // One wheel notch is 120 units, and finer devices send less, so the rest is carried over. Three
  // deltas of 50 give one step and leave 30. Division rounds toward zero, so -150 gives -1 and
  // leaves -30. A positive step means up, hence the minus sign in the move.
  const int steps = wheel_rest_ / 120;
  wheel_rest_ -= steps * 120;
  if (steps != 0) Guarded([&] { MoveRows(-steps); });
  event->accept();
}

// ---- Actions

bool TDBGrid::Active() const { return link_->Active() && link_->DataSet() != nullptr; }

// The grid, the link, the field and the dataset can each forbid editing. The field may be null
// when the column names none in the dataset, so it is tested before use.
bool TDBGrid::CanEdit() const {
  if (!Active() || read_only_ || link_->ReadOnly()) return false;
  const ds::TField* field = SelectedField();
  if (!field || field->ReadOnly() || field->Calculated()) return false;
  if (field->DataType() == ds::ftBlob || field->DataType() == ds::ftGraphic) return false;
  return link_->DataSet()->CanModify();
}

void TDBGrid::MoveRows(int distance) {
  if (Active()) dbw::MoveRecords(*link_->DataSet(), distance, MoveContext());
}

bool TDBGrid::MoveDown() {
  if (!Active()) return false;
  return dbw::MoveDown(*link_->DataSet(), MoveContext());
}

bool TDBGrid::MoveUp() {
  if (!Active()) return false;
  return dbw::MoveUp(*link_->DataSet(), MoveContext());
}

// Appending by moving down is offered only when neither the grid nor the link is read-only; the
// dataset's own CanModify is checked in dbw::MoveDown.
TMoveContext TDBGrid::MoveContext() const {
  return {editor_modified_, !read_only_ && !link_->ReadOnly()};
}

// Makes the row active just long enough to read its bookmark; the keeper restores the previous row
// on return and on an exception. The caller must make sure the dataset is open.
ds::TBookmark TDBGrid::BookmarkOfRow(int row) {
  TActiveRowKeeper keeper(*link_);
  link_->SetActiveRecord(row);
  return link_->DataSet()->GetBookmark();
}

// Searches only the rows the link holds and returns -1 when none matches. Rows without a bookmark
// are skipped, as they cannot be compared.
int TDBGrid::RowOfBookmark(const ds::TBookmark& bookmark) {
  ds::TDataSet* dataset = link_->DataSet();
  TActiveRowKeeper keeper(*link_);
  for (int row = 0; row < link_->RecordCount(); ++row) {
    link_->SetActiveRecord(row);
    const ds::TBookmark own = dataset->GetBookmark();
    if (!own.empty() && dataset->CompareBookmarks(own, bookmark) == 0) return row;
  }
  return -1;
}

void TDBGrid::GotoRow(int row) {
  ds::TDataSet* dataset = link_->DataSet();
  if (row == link_->ActiveRecord()) return;
  if (dataset->State() == ds::dsBrowse) {
    // The distance is relative to the active row: from row 2 to row 5 it is 3.
    dataset->MoveBy(row - link_->ActiveRecord());
    return;
  }
  // Posting or giving up the pending record may shift the rows: the row is
  // found again by its record.
  const ds::TBookmark target = BookmarkOfRow(row);
  dataset->CheckBrowseMode();
  // Without a bookmark the row cannot be found again, so the move ends with the pending record
  // settled.
  if (target.empty()) return;
  const int found = RowOfBookmark(target);
  // A row still in the window is reached by a relative move. One that has left it is reached by
  // bookmark, provided its record still exists.
  if (found >= 0)
    dataset->MoveBy(found - link_->ActiveRecord());
  else if (dataset->BookmarkValid(target))
    dataset->GotoBookmark(target);
}

void TDBGrid::SelectColumn(int column) {
  if (ColumnCount() == 0) return;
  column = std::clamp(column, 0, ColumnCount() - 1);
  if (column == selected_) return;
  // The editor's text belongs to the column being left, so it is committed while selected_ still
  // names that column. A refusal keeps both the column and the editor.
  if (EditorMode()) {
    if (!CommitEditor()) return;
    HideEditor();
  }
  selected_ = column;
  MakeColumnVisible(column);
  viewport()->update();
  CurrentCellMoved();
}

// Row and column alone are not enough: when the grid scrolls, the current row can stay 9 while the
// record number goes from 40 to 41. Repeated events for the same cell are dropped.
void TDBGrid::CurrentCellMoved() {
  int rec_no = -1;
  try {
    if (Active()) rec_no = link_->DataSet()->RecNo();
  } catch (...) {
  }
  const std::array<int, 3> cell{CurrentRow(), selected_, rec_no};
  if (cell == reported_cell_) return;
  reported_cell_ = cell;
  NotifyCurrentCell(*this);
}

// Moves one column and wraps at the edges: from the last column to the first of the next record,
// and backwards from the first to the last of the previous one. SelectColumn commits by itself, so
// the explicit commit is needed only where the record changes. When the record cannot move, the
// column stays too.
void TDBGrid::NextColumn(bool forward) {
  if (ColumnCount() == 0) return;
  if (forward) {
    if (selected_ < ColumnCount() - 1) {
      SelectColumn(selected_ + 1);
    } else if (EditorMode() && !CommitEditor()) {
      return;
    } else if (MoveDown()) {
      SelectColumn(0);
    }
  } else {
    if (selected_ > 0) {
      SelectColumn(selected_ - 1);
    } else if (EditorMode() && !CommitEditor()) {
      return;
    } else if (MoveUp()) {
      SelectColumn(ColumnCount() - 1);
    }
  }
}

void TDBGrid::InsertRecord() {
  if (!Active() || read_only_ || link_->ReadOnly()) return;
  ds::TDataSet* dataset = link_->DataSet();
  if (dataset->CanModify()) dataset->Insert();
}

void TDBGrid::DeleteRecord() {
  if (!Active() || read_only_ || link_->ReadOnly()) return;
  ds::TDataSet* dataset = link_->DataSet();
  // An empty dataset has nothing to delete, except when a new record is being inserted into it.
  if (!dataset->CanModify() || (dataset->IsEmpty() && dataset->State() != ds::dsInsert)) return;
  if (plat::MessageDlg("Delete record?", plat::TMsgDlgType::Confirmation,
                       plat::mbOK | plat::mbCancel) != plat::mbOK)
    return;
  dataset->Delete();
}

// One Escape closes the editor and also cancels the pending record, so changes made in its other
// columns are given up as well.
void TDBGrid::CancelEdit() {
  HideEditor();
  if (Active() && link_->Editing()) link_->DataSet()->Cancel();
}

}  // namespace dbw
