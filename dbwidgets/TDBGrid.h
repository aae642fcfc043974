// SPDX-License-Identifier: MIT
#pragma once

#include <QAbstractScrollArea>
#include <QString>
#include <array>
#include <memory>
#include <string>
#include <vector>

#include "dataset/DataTypes.h"
#include "dbwidgets/RecordMoves.h"

class QLineEdit;
class QPainter;

namespace ds {
class TDataSource;
class TField;
}  // namespace ds

namespace dbw {

class TGridDataLink;
class TGridEditor;

// One column of a grid: the field it shows, its title, how the title is
// aligned and its width in pixels (-1: as wide as the field's display width
// or the title needs). An empty Title shows the field's display name.
struct TGridColumn {
  std::string FieldName;
  QString Title;
  Qt::Alignment TitleAlignment = Qt::AlignLeft;
  int Width = -1;
};

// A data-aware grid: shows the records of a data source's dataset in rows,
// one column per field, with a title row and a record indicator column, and
// edits them in place.
//
// It keeps only as many record buffers as it has visible rows (its data
// link's BufferCount) and moves by record number, so its cost does not grow
// with the table. Every value is shown as its field's display text, aligned
// as the field says; the editor starts from the field's edit text and gives
// the typed text back through the field's own conversion. Errors raised while
// the user works (a value a field refuses, a post the dataset refuses) go to
// the application's error report; the grid then stays as it was, editor and
// typed text included.
//
// Keys: arrows, Page Up/Down, Home/End (first/last column), Ctrl+Home/End
// (first/last record), Tab and Shift+Tab between columns, F2 or Enter to
// open and close the editor, Escape to cancel the edit, Insert to insert a
// record, Down past the last row to append one, Ctrl+Delete to delete after
// the confirmation "Delete record?". Typing into a cell starts editing
// (through the data source's AutoEdit). Moving the focus to another control
// gives up a new record left unchanged and writes the editor's text into its
// field.
class TDBGrid : public QAbstractScrollArea {
  Q_OBJECT

 public:
  explicit TDBGrid(QWidget* parent = nullptr);
  ~TDBGrid() override;

  ds::TDataSource* DataSource() const;
  void SetDataSource(ds::TDataSource* source);

  // Empty: one column per visible field of the dataset.
  void SetColumns(std::vector<TGridColumn> columns);
  // The columns shown, with their titles and current widths resolved.
  int ColumnCount() const { return static_cast<int>(columns_.size()); }
  const TGridColumn& Column(int index) const {
    return columns_[static_cast<std::size_t>(index)].Column;
  }
  int ColumnWidth(int index) const;
  void SetColumnWidth(int index, int width);
  // The field of a column, or nullptr when the dataset has no such field.
  ds::TField* ColumnField(int index) const;

  // The column of the current cell.
  int SelectedIndex() const { return selected_; }
  void SetSelectedIndex(int index);
  ds::TField* SelectedField() const { return ColumnField(selected_); }

  // A grid that only shows: no editor, no insert, no delete.
  bool ReadOnly() const { return read_only_; }
  void SetReadOnly(bool value);

  // The in-place editor and whether it is shown.
  bool EditorMode() const;
  QLineEdit* InplaceEditor() const;

  // Geometry, in viewport coordinates.
  int RowHeight() const { return row_height_; }
  int TitleHeight() const { return row_height_; }
  int IndicatorWidth() const { return indicator_width_; }
  // Rows that fit below the title; the record buffers the grid asks for.
  int VisibleRowCount() const;
  // The cell of a data row (0 is the first row shown) and column; empty
  // when that column is scrolled out of view.
  QRect CellRect(int row, int column) const;
  QRect TitleRect(int column) const;

  // The rows shown, from 0 at the top; the row of the current record (-1
  // without one); the display text of a shown cell, as painted.
  int ShownRowCount() const;
  int CurrentRow() const;
  QString CellText(int row, int column) const;

 protected:
  bool event(QEvent* event) override;
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void scrollContentsBy(int dx, int dy) override;
  void keyPressEvent(QKeyEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;
  void wheelEvent(QWheelEvent* event) override;
  void focusInEvent(QFocusEvent* event) override;
  void focusOutEvent(QFocusEvent* event) override;
  void changeEvent(QEvent* event) override;

 private:
  friend class TGridDataLink;
  friend class TGridEditor;

  struct TShownColumn {
    TGridColumn Column;
    int Width = 0;
  };

  // ---- From the data link
  void LinkActiveChanged();
  void LinkDataSetChanged();
  void LinkRecordChanged(ds::TField* field);
  void LinkEditingChanged();
  void LinkUpdateData();
  void LinkLayoutChanged();
  void LinkFocusControl(ds::TField* field);

  // ---- Columns and geometry
  void BuildColumns();
  int DefaultWidth(const TGridColumn& column) const;
  void UpdateMetrics();
  void UpdateBufferCount();
  void UpdateScrollBars();
  void ScrollBarAction(int action);
  void HorizontalAction(int action);
  // The x where a column starts, or -1 when it is left of the view.
  int ColumnLeft(int column) const;
  void MakeColumnVisible(int column);
  // The column whose right border is under x in the title row, or -1.
  int ResizeColumnAt(const QPoint& pos) const;
  // Data row and column under a point; false outside the data cells.
  bool CellAt(const QPoint& pos, int& row, int& column) const;

  // Reports a move of the current cell to assistive technology.
  void CurrentCellMoved();

  // ---- Painting
  void PaintTitles(QPainter& painter);
  void PaintIndicator(QPainter& painter, const QRect& rect, bool current);
  void PaintRows(QPainter& painter);

  // ---- Actions (each runs guarded by the caller)
  bool Active() const;
  bool CanEdit() const;
  void MoveRows(int distance);
  // Down and Up as keys move: Down past the last row appends, and a new
  // record left unchanged is given up instead of passed over. True when the
  // current record changed.
  bool MoveDown();
  bool MoveUp();
  TMoveContext MoveContext() const;
  // Makes a shown row current; a pending edit is finished first, so the row
  // is found again by its record.
  void GotoRow(int row);
  ds::TBookmark BookmarkOfRow(int row);
  // The shown row holding the record of a bookmark, or -1.
  int RowOfBookmark(const ds::TBookmark& bookmark);
  void SelectColumn(int column);
  void NextColumn(bool forward);
  void InsertRecord();
  void DeleteRecord();
  void CancelEdit();
  // The focus went to another control: an untouched new record is given up,
  // the editor's text goes into its field (the record stays in editing).
  void LeaveGrid(Qt::FocusReason reason);

  // ---- The editor
  void ShowEditor();
  void HideEditor();
  void PlaceEditor();
  // Fills the editor from the selected field's edit text.
  void LoadEditor();
  // Writes the editor's text into its field when it changed; false, with the
  // error reported, when the field refuses it.
  bool CommitEditor();
  void EditorTextEdited(const QString& text);

  std::unique_ptr<TGridDataLink> link_;
  std::vector<TGridColumn> given_columns_;
  std::vector<TShownColumn> columns_;
  TGridEditor* editor_ = nullptr;
  bool editor_modified_ = false;
  // The editor's first change is putting the dataset into editing: what the
  // links hear meanwhile must not reload or hide the editor.
  bool starting_edit_ = false;
  // The editor is being hidden: the grid taking the focus back keeps it.
  bool hiding_editor_ = false;
  bool read_only_ = false;
  int selected_ = 0;
  int left_column_ = 0;
  int row_height_ = 18;
  int indicator_width_ = 11;
  // Column resizing with the mouse in the title row.
  int sizing_column_ = -1;
  int sizing_origin_ = 0;
  int sizing_start_width_ = 0;
  // Wheel steps not yet turned into moves (fine-grained wheels and pads).
  int wheel_rest_ = 0;
  // The current cell last reported: row, column and record number.
  std::array<int, 3> reported_cell_{-1, -1, -1};
};

}  // namespace dbw
