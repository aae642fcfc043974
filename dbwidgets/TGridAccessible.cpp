// SPDX-License-Identifier: MIT
#include "dbwidgets/TGridAccessible.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QHash>
#include <QLineEdit>
#include <QPointer>
#include <utility>

#include "dbwidgets/TDBGrid.h"

namespace dbw {

namespace {

// Named ahead because a cell fetches its column's title cell from the table, while the table
// creates the cells.
class TGridAccessible;

// One cell, or (row -1) one column title.
class TGridCellAccessible : public QAccessibleInterface, public QAccessibleTableCellInterface {
 public:
  TGridCellAccessible(TDBGrid* grid, int row, int column)
      : grid_(grid), row_(row), column_(column) {}

  // A cell object can outlive its place: the grid may be gone, or show fewer rows or columns than
  // before. Row -1 passes the row test even with no records, so titles stay valid in an empty
  // grid.
  bool isValid() const override {
    return grid_ && column_ < grid_->ColumnCount() && row_ < grid_->ShownRowCount();
  }
  // A cell has no QObject of its own, so events about it are sent for the grid with a child index,
  // as NotifyCurrentCell does.
  QObject* object() const override { return nullptr; }
  QWindow* window() const override { return grid_ ? grid_->window()->windowHandle() : nullptr; }
  QAccessibleInterface* parent() const override {
    return QAccessible::queryAccessibleInterface(grid_);
  }
  QAccessibleInterface* child(int) const override { return nullptr; }
  int childCount() const override { return 0; }
  int indexOfChild(const QAccessibleInterface*) const override { return -1; }
  QAccessibleInterface* childAt(int, int) const override { return nullptr; }
  QString text(QAccessible::Text t) const override {
    if (!isValid() || (t != QAccessible::Name && t != QAccessible::Value)) return {};
    if (row_ < 0) return grid_->Column(column_).Title;
    return grid_->CellText(row_, column_);
  }
  void setText(QAccessible::Text, const QString&) override {}
  QRect rect() const override {
    if (!isValid()) return {};
    // The grid answers in viewport coordinates, while accessibility clients expect screen
    // coordinates. A cell scrolled out of view keeps its empty size here, and state() reports it
    // as invisible.
    const QRect cell = row_ < 0 ? grid_->TitleRect(column_) : grid_->CellRect(row_, column_);
    return QRect(grid_->viewport()->mapToGlobal(cell.topLeft()), cell.size());
  }
  QAccessible::Role role() const override {
    return row_ < 0 ? QAccessible::ColumnHeader : QAccessible::Cell;
  }
  QAccessible::State state() const override {
    QAccessible::State state;
    if (!isValid()) {
      state.invalid = true;
      return state;
    }
    // Titles can be neither selected nor focused; they only describe their column.
    state.selectable = row_ >= 0;
    state.focusable = row_ >= 0;
    if (row_ >= 0 && IsCurrent()) {
      state.selected = true;
      // While the cell is edited, the keyboard focus is in the editor, a separate widget, so the
      // editor's focus counts as the cell's.
      state.focused =
          grid_->hasFocus() || (grid_->InplaceEditor() && grid_->InplaceEditor()->hasFocus());
    }
    if (rect().isEmpty()) state.invisible = true;
    return state;
  }
  // The cast must come before the conversion to void*: the cell interface is a second base class
  // and its address differs from that of the object.
  void* interface_cast(QAccessible::InterfaceType type) override {
    return type == QAccessible::TableCellInterface
               ? static_cast<QAccessibleTableCellInterface*>(this)
               : nullptr;
  }

  bool isSelected() const override { return row_ >= 0 && IsCurrent(); }
  QList<QAccessibleInterface*> columnHeaderCells() const override;
  QList<QAccessibleInterface*> rowHeaderCells() const override { return {}; }
  int columnIndex() const override { return column_; }
  int rowIndex() const override { return row_; }
  int columnExtent() const override { return 1; }
  int rowExtent() const override { return 1; }
  QAccessibleInterface* table() const override { return parent(); }

 private:
  bool IsCurrent() const {
    return grid_->CurrentRow() == row_ && grid_->SelectedIndex() == column_;
  }

  // Turns null when the grid is destroyed, which isValid() and window() test before using it.
  QPointer<TDBGrid> grid_;
  int row_;
  int column_;
};

// Presents the grid as a table whose child cells are made on demand. The children include the
// title row, while the table's own row numbers start at the first data row.
class TGridAccessible : public QAccessibleWidget, public QAccessibleTableInterface {
 public:
  explicit TGridAccessible(TDBGrid* grid) : QAccessibleWidget(grid, QAccessible::Table) {}
  // The cells were registered with QAccessible, which holds them under their ids, so they have to
  // be deleted through it.
  ~TGridAccessible() override {
    for (QAccessible::Id id : std::as_const(cells_)) QAccessible::deleteAccessibleInterface(id);
  }

  TDBGrid* Grid() const { return static_cast<TDBGrid*>(widget()); }

  // Cells are kept by place: they read the grid afresh each time.
  QAccessibleInterface* Cell(int row, int column) const {
    // Checked before the lookup, so a cell kept from a time with more rows or columns is not
    // handed out for a place that no longer exists.
    if (column < 0 || column >= Grid()->ColumnCount() || row < -1 || row >= Grid()->ShownRowCount())
      return nullptr;
    // Adding 1 gives the title row the keys from 0: title 3 has key 3, and row 2, column 3 has 3 *
    // 1024 + 3 = 3075. Keys stay distinct while column numbers are below 1024.
    const int key = (row + 1) * 1024 + column;
    auto found = cells_.constFind(key);
    if (found != cells_.constEnd()) return QAccessible::accessibleInterface(*found);
    auto* cell = new TGridCellAccessible(Grid(), row, column);
    cells_.insert(key, QAccessible::registerAccessibleInterface(cell));
    return cell;
  }

  // Children: the title cells, then the cells row by row.
  int childCount() const override { return (Grid()->ShownRowCount() + 1) * Grid()->ColumnCount(); }
  // With four columns, index 2 is title 2, and index 9 is row 9 / 4 - 1 = 1, column 9 % 4 = 1. The
  // test for no columns guards the division; an index past the end is turned down by Cell.
  QAccessibleInterface* child(int index) const override {
    const int columns = Grid()->ColumnCount();
    if (index < 0 || columns == 0) return nullptr;
    return Cell(index / columns - 1, index % columns);
  }
  // The inverse of child(): row 1, column 1 of four columns gives 2 * 4 + 1 = 9. The const_cast is
  // needed because tableCellInterface() is not a const method.
  int indexOfChild(const QAccessibleInterface* child) const override {
    if (!child || child->parent() == nullptr) return -1;
    auto* cell = const_cast<QAccessibleInterface*>(child)->tableCellInterface();
    if (!cell) return -1;
    return (cell->rowIndex() + 1) * Grid()->ColumnCount() + cell->columnIndex();
  }
  // Tries the title and then the rows of each column. A point that hits none of them, as over the
  // record indicator, gives null.
  QAccessibleInterface* childAt(int x, int y) const override {
    const QPoint at = Grid()->viewport()->mapFromGlobal(QPoint(x, y));
    for (int column = 0; column < Grid()->ColumnCount(); ++column) {
      if (Grid()->TitleRect(column).contains(at)) return Cell(-1, column);
      for (int row = 0; row < Grid()->ShownRowCount(); ++row)
        if (Grid()->CellRect(row, column).contains(at)) return Cell(row, column);
    }
    return nullptr;
  }
  void* interface_cast(QAccessible::InterfaceType type) override {
    if (type == QAccessible::TableInterface) return static_cast<QAccessibleTableInterface*>(this);
    return QAccessibleWidget::interface_cast(type);
  }

  QAccessibleInterface* caption() const override { return nullptr; }
  QAccessibleInterface* summary() const override { return nullptr; }
  // Table clients count data rows from 0, so the internal row -1 is not let through; titles are
  // reached through columnHeaderCells() or as children.
  QAccessibleInterface* cellAt(int row, int column) const override {
    return row < 0 ? nullptr : Cell(row, column);
  }
  // The current cell is the whole selection, so the count is 1 or 0, and whole rows or columns are
  // never reported as selected.
  int selectedCellCount() const override { return Grid()->CurrentRow() >= 0 ? 1 : 0; }
  QList<QAccessibleInterface*> selectedCells() const override {
    const int row = Grid()->CurrentRow();
    if (row < 0) return {};
    return {Cell(row, Grid()->SelectedIndex())};
  }
  QString columnDescription(int column) const override {
    return column >= 0 && column < Grid()->ColumnCount() ? Grid()->Column(column).Title : QString();
  }
  QString rowDescription(int) const override { return {}; }
  int selectedColumnCount() const override { return 0; }
  int selectedRowCount() const override { return 0; }
  int columnCount() const override { return Grid()->ColumnCount(); }
  int rowCount() const override { return Grid()->ShownRowCount(); }
  QList<int> selectedColumns() const override { return {}; }
  QList<int> selectedRows() const override { return {}; }
  bool isColumnSelected(int) const override { return false; }
  bool isRowSelected(int) const override { return false; }
  // The four selection requests are refused: the current cell cannot be moved through this
  // interface.
  bool selectRow(int) override { return false; }
  bool selectColumn(int) override { return false; }
  bool unselectRow(int) override { return false; }
  bool unselectColumn(int) override { return false; }
  // Nothing to update, because cells hold only their place and no copy of the grid's contents.
  void modelChange(QAccessibleTableModelChangeEvent*) override {}

 private:
  mutable QHash<int, QAccessible::Id> cells_;
};

// Defined after TGridAccessible because it needs the full class. The cast relies on
// GridAccessibleFactory, which makes this type for the grid. A title cell has no header of its
// own.
QList<QAccessibleInterface*> TGridCellAccessible::columnHeaderCells() const {
  if (!isValid() || row_ < 0) return {};
  auto* table = static_cast<TGridAccessible*>(QAccessible::queryAccessibleInterface(grid_.data()));
  return {table->Cell(-1, column_)};
}

TAccessibleSink sink_ = &QAccessible::updateAccessibility;

}  // namespace

// Returns the sink used until now, so that a caller can put it back later. Null restores Qt's own
// delivery.
TAccessibleSink SetGridAccessibleSink(TAccessibleSink sink) {
  return std::exchange(sink_, sink != nullptr ? sink : &QAccessible::updateAccessibility);
}

// Qt asks with the object's class name and then with those of its base classes, so a class derived
// from TDBGrid gets this interface too. Null leaves other objects to the other factories.
QAccessibleInterface* GridAccessibleFactory(const QString& class_name, QObject* object) {
  if (class_name == QLatin1String(TDBGrid::staticMetaObject.className()) && object &&
      object->isWidgetType())
    return new TGridAccessible(static_cast<TDBGrid*>(object));
  return nullptr;
}

// Uses the numbering of indexOfChild: row 0, column 2 of four columns is child 1 * 4 + 2 = 6. The
// two formulas must change together, or a screen reader announces the wrong cell.
void NotifyCurrentCell(TDBGrid& grid) {
  const int row = grid.CurrentRow();
  if (row < 0 || grid.ColumnCount() == 0) return;
  const int index = (row + 1) * grid.ColumnCount() + grid.SelectedIndex();
  // The focus event goes out only while the grid itself has the focus; the selection event is sent
  // either way, since the current record can move while the user is elsewhere.
  if (grid.hasFocus()) {
    QAccessibleEvent focus(&grid, QAccessible::Focus);
    focus.setChild(index);
    sink_(&focus);
  }
  QAccessibleEvent selection(&grid, QAccessible::Selection);
  selection.setChild(index);
  sink_(&selection);
}

}  // namespace dbw
