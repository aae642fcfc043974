// SPDX-License-Identifier: MIT
// The grid's columns and geometry: the columns shown and their widths, the
// row height, the scroll bars (which count records and columns), and which
// cell stands where.
#include <QScrollBar>
#include <algorithm>
#include <cstdlib>

#include "dataset/TDataSet.h"
#include "dataset/TField.h"
#include "dbwidgets/GridCells.h"
#include "dbwidgets/Guard.h"
#include "dbwidgets/QtText.h"
#include "dbwidgets/TDBGrid.h"

namespace dbw {

// Columns given to the grid win; only when there are none does an active dataset supply one per
// visible field. With no active dataset, given columns still appear, titled by their field names.
void TDBGrid::BuildColumns() {
  std::vector<TGridColumn> wanted = given_columns_;
  ds::TDataSet* dataset = link_->DataSet();
  const bool active = link_->Active() && dataset;
  if (wanted.empty() && active) {
    for (int i = 0; i < dataset->FieldCount(); ++i) {
      const ds::TField* field = dataset->Fields()[i];
      if (field->Visible()) wanted.push_back({field->FieldName(), {}, Qt::AlignLeft, -1});
    }
  }
  columns_.clear();
  for (TGridColumn& column : wanted) {
    if (column.Title.isEmpty()) {
      const ds::TField* field = active ? dataset->FindField(column.FieldName) : nullptr;
      column.Title = ToQt(field ? field->DisplayName() : column.FieldName);
    }
    // The title has to be settled by now, because DefaultWidth measures it. The shown width is
    // kept beside the column's own, which stays as it was asked for.
    TShownColumn shown{column, column.Width > 0 ? column.Width : DefaultWidth(column)};
    columns_.push_back(std::move(shown));
  }
  // A rebuild can leave fewer columns than before: with 3 left, a selection of 5 becomes 2. With
  // no columns both indexes are 0, which ColumnLeft still rejects as out of range.
  selected_ = std::clamp(selected_, 0, std::max(0, ColumnCount() - 1));
  left_column_ = std::clamp(left_column_, 0, std::max(0, ColumnCount() - 1));
}

// The wider of the title and the field's display width counted in zeros, but at least
// kMinColumnWidth. A 40-pixel title over a field 10 wide, at 7 pixels a digit, gives max(45, 75) =
// 75. Without an active dataset only the title counts.
int TDBGrid::DefaultWidth(const TGridColumn& column) const {
  const QFontMetrics metrics = fontMetrics();
  // Two pixels of margin each side and the grid line.
  int width = metrics.horizontalAdvance(column.Title) + 5;
  ds::TDataSet* dataset = link_->DataSet();
  const ds::TField* field =
      dataset && link_->Active() ? dataset->FindField(column.FieldName) : nullptr;
  if (field) width = std::max(width, field->DisplayWidth() * metrics.horizontalAdvance('0') + 5);
  return std::max(width, kMinColumnWidth);
}

void TDBGrid::UpdateMetrics() {
  const QFontMetrics metrics = fontMetrics();
  // The text, a pixel and a half above and below it, and the grid line.
  row_height_ = metrics.height() + 4;
  // Two thirds of the row height, so the marks grow with the font: a row of 20 gives 13. The floor
  // of 11 holds for small fonts.
  indicator_width_ = std::max(11, row_height_ * 2 / 3);
  verticalScrollBar()->setSingleStep(1);
}

// Counts whole rows only: 190 pixels under the titles with rows of 20 give 9. The floor of 1 keeps
// the buffer count and the page step positive in a viewport too low for a row.
int TDBGrid::VisibleRowCount() const {
  return std::max(1, (viewport()->height() - TitleHeight()) / row_height_);
}

void TDBGrid::UpdateBufferCount() { link_->SetBufferCount(VisibleRowCount()); }

void TDBGrid::UpdateScrollBars() {
  QScrollBar* bar = verticalScrollBar();
  ds::TDataSet* dataset = link_->DataSet();
  if (!link_->Active() || !dataset) {
    bar->setRange(0, 0);
    bar->setEnabled(false);
  } else {
    int count = -1;
    int rec_no = -1;
    // A failed count stays -1 and leads to the three-position bar below; a failed record number
    // alone leaves the bar's position untouched.
    try {
      count = dataset->RecordCount();
      rec_no = dataset->RecNo();
    } catch (...) {
    }
    bar->setEnabled(true);
    bar->setPageStep(VisibleRowCount());
    if (count >= 0) {
      // The bar counts from 0 and records from 1, so 50 records give the range 0 to 49 and record
      // 50 stands at 49.
      bar->setRange(0, std::max(0, count - 1));
      // A new record has no number: the bar stays where it was.
      if (rec_no >= 1) bar->setValue(rec_no - 1);
    } else {
      // A dataset without record numbers: start, middle or end.
      bar->setRange(0, 2);
      bar->setPageStep(1);
      bar->setValue(dataset->Bof() ? 0 : (dataset->Eof() ? 2 : 1));
    }
    bar->setEnabled(count != 0 && !dataset->IsEmpty());
  }

  // Columns scroll whole: the horizontal bar counts columns.
  QScrollBar* hbar = horizontalScrollBar();
  int total = indicator_width_;
  for (const TShownColumn& column : columns_) total += column.Width;
  // Even when all columns would fit, the bar must stay while the first one is scrolled off, or it
  // could not bring that column back.
  if (total <= viewport()->width() && left_column_ == 0) {
    hbar->setRange(0, 0);
  } else {
    hbar->setRange(0, std::max(0, ColumnCount() - 1));
    hbar->setPageStep(1);
    hbar->setValue(left_column_);
  }
}

void TDBGrid::ScrollBarAction(int action) {
  // Read before the dataset moves, so that the code below works with the position the user asked
  // for.
  const int target = verticalScrollBar()->sliderPosition();
  Guarded([&] {
    ds::TDataSet* dataset = link_->DataSet();
    if (!link_->Active() || !dataset) return;
    switch (action) {
      case QAbstractSlider::SliderSingleStepAdd:
        MoveRows(1);
        break;
      case QAbstractSlider::SliderSingleStepSub:
        MoveRows(-1);
        break;
      case QAbstractSlider::SliderPageStepAdd:
        MoveRows(VisibleRowCount());
        break;
      case QAbstractSlider::SliderPageStepSub:
        MoveRows(-VisibleRowCount());
        break;
      case QAbstractSlider::SliderToMinimum:
        dataset->First();
        break;
      case QAbstractSlider::SliderToMaximum:
        dataset->Last();
        break;
      case QAbstractSlider::SliderMove:
        if (dataset->RecordCount() >= 0) {
          // The inverse of the mapping in UpdateScrollBars: bar position 49 is record 50.
          dataset->SetRecNo(target + 1);
        } else if (target == 0) {
          // Without record numbers only the two ends mean something; a drag to the middle
          // position, 1, moves nothing.
          dataset->First();
        } else if (target == 2) {
          dataset->Last();
        }
        break;
      default:
        break;
    }
  });
  // The bar shows where the dataset is, not where it was dragged.
  UpdateScrollBars();
  // Drops the position the action asked for. Qt would otherwise take it as the bar's value once
  // the action has been handled, even if the move failed or ended elsewhere.
  verticalScrollBar()->setSliderPosition(verticalScrollBar()->value());
}

void TDBGrid::HorizontalAction(int /*action*/) {
  const int target = horizontalScrollBar()->sliderPosition();
  left_column_ = std::clamp(target, 0, std::max(0, ColumnCount() - 1));
  // The open editor has to follow its cell. If its column was scrolled out, PlaceEditor changes
  // left_column_ again to bring it back, so the target may not be the final position.
  PlaceEditor();
  viewport()->update();
}

// Returns -1 for a column scrolled off to the left or out of range, but does not look at the right
// edge: the result may lie beyond the viewport. With an indicator of 13, left_column_ 1 and widths
// 50, 60, 70, column 2 starts at 13 + 60 = 73.
int TDBGrid::ColumnLeft(int column) const {
  if (column < left_column_ || column >= ColumnCount()) return -1;
  int x = indicator_width_;
  for (int i = left_column_; i < column; ++i) x += columns_[static_cast<std::size_t>(i)].Width;
  return x;
}

void TDBGrid::MakeColumnVisible(int column) {
  if (column < 0 || column >= ColumnCount()) return;
  if (column < left_column_) {
    left_column_ = column;
  } else {
    // Scroll right until the column's right edge is in view (or it is the first shown).
    while (left_column_ < column) {
      // With an indicator of 13, three columns of 80 and a viewport of 200, column 2 ends at 253;
      // one step brings that to 173 and the loop stops. A column wider than the view ends up
      // first.
      const int right = ColumnLeft(column) + columns_[static_cast<std::size_t>(column)].Width;
      if (right <= viewport()->width()) break;
      ++left_column_;
    }
  }
  UpdateScrollBars();
}

// An empty rectangle means that the column is not shown or the row is negative; PlaceEditor relies
// on this. The row has no upper limit here. The rectangle includes the grid lines at its right and
// bottom.
QRect TDBGrid::CellRect(int row, int column) const {
  const int x = ColumnLeft(column);
  if (x < 0 || row < 0) return {};
  return {x, TitleHeight() + row * row_height_, columns_[static_cast<std::size_t>(column)].Width,
          row_height_};
}

QRect TDBGrid::TitleRect(int column) const {
  const int x = ColumnLeft(column);
  if (x < 0) return {};
  return {x, 0, columns_[static_cast<std::size_t>(column)].Width, TitleHeight()};
}

// Finds the column whose right edge lies within kSizingMargin of the point, on either side of it.
// Where two edges are that close, the left one wins. Edges only grow to the right, so the search
// ends at the first one past the margin.
int TDBGrid::ResizeColumnAt(const QPoint& pos) const {
  if (pos.y() < 0 || pos.y() >= TitleHeight()) return -1;
  for (int i = left_column_; i < ColumnCount(); ++i) {
    const int right = ColumnLeft(i) + columns_[static_cast<std::size_t>(i)].Width;
    if (std::abs(pos.x() - right) <= kSizingMargin) return i;
    if (right > pos.x() + kSizingMargin) break;
  }
  return -1;
}

// True with column -1 means the indicator column. The row is not checked against the record count,
// so callers must do that. False can still leave row set, when the point is right of the last
// column.
bool TDBGrid::CellAt(const QPoint& pos, int& row, int& column) const {
  if (pos.y() < TitleHeight()) return false;
  row = (pos.y() - TitleHeight()) / row_height_;
  column = -1;
  if (pos.x() < indicator_width_) return true;
  for (int i = left_column_; i < ColumnCount(); ++i) {
    const int x = ColumnLeft(i);
    if (pos.x() >= x && pos.x() < x + columns_[static_cast<std::size_t>(i)].Width) {
      column = i;
      return true;
    }
  }
  return false;
}

}  // namespace dbw
