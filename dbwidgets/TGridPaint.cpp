// SPDX-License-Identifier: MIT
// The grid's painting: the title row, the record indicator and the rows.
#include <QPainter>
#include <QPainterPath>
#include <algorithm>
#include <cmath>
#include <vector>

#include "dataset/TDataSet.h"
#include "dataset/TField.h"
#include "dbwidgets/GridCells.h"
#include "dbwidgets/QtText.h"
#include "dbwidgets/TDBGrid.h"
#include "dbwidgets/TGridEditor.h"

namespace dbw {

namespace {

// A cell of the title row or the indicator column: button face, light top
// and left edges, dark right and bottom edges.
void PaintRaisedCell(QPainter& painter, const QPalette& pal, const QRect& rect) {
  painter.fillRect(rect, pal.color(QPalette::Button));
  painter.setPen(pal.color(QPalette::Light));
  // QRect's right and bottom are the last pixels inside it. In a cell 20 wide starting at 0, the
  // light line runs from 0 to 18 and leaves pixel 19 to the dark edge.
  painter.drawLine(rect.left(), rect.top(), rect.right() - 1, rect.top());
  painter.drawLine(rect.left(), rect.top(), rect.left(), rect.bottom() - 1);
  painter.setPen(pal.color(QPalette::Dark));
  painter.drawLine(rect.right(), rect.top(), rect.right(), rect.bottom());
  painter.drawLine(rect.left(), rect.bottom(), rect.right(), rect.bottom());
}

// A field's display text, or nothing when reading it fails: painting must
// never raise, nor show an error box that would paint again.
QString DisplayTextOf(const ds::TField* field) {
  if (!field) return {};
  try {
    return ToQt(field->DisplayText());
  } catch (...) {
    return {};
  }
}

}  // namespace

// Unlike VisibleRowCount this includes a row cut off at the bottom: 190 pixels with rows of 20
// give 10. PaintRows uses the same limit, so CellText answers for the rows that are painted.
int TDBGrid::ShownRowCount() const {
  if (!link_->Active()) return 0;
  const int fit = (viewport()->height() - TitleHeight()) / row_height_ + 1;
  return std::min(link_->RecordCount(), fit);
}

// A row within the link's buffer, counted from 0, not a record number; -1 while the link is
// inactive.
int TDBGrid::CurrentRow() const { return link_->Active() ? link_->ActiveRecord() : -1; }

QString TDBGrid::CellText(int row, int column) const {
  if (row < 0 || row >= ShownRowCount() || column < 0 || column >= ColumnCount()) return {};
  // The field reads whichever record the link has active, so the link is pointed at the row first.
  // The keeper must be made before that, while the link still stands on its own row.
  TActiveRowKeeper keeper(*link_);
  link_->SetActiveRecord(row);
  return DisplayTextOf(ColumnField(column));
}

void TDBGrid::paintEvent(QPaintEvent* /*event*/) {
  QPainter painter(viewport());
  // This colour remains to the right of the last column and below the last row, where no cell is
  // painted.
  painter.fillRect(viewport()->rect(), palette().color(QPalette::Base));
  PaintRows(painter);
  PaintTitles(painter);
}

void TDBGrid::PaintTitles(QPainter& painter) {
  const QPalette& pal = palette();
  const int height = TitleHeight();
  const int right_edge = viewport()->width();
  // The corner above the indicator column, then one raised cell per column.
  PaintRaisedCell(painter, pal, QRect(0, 0, indicator_width_, height));
  painter.setPen(pal.color(QPalette::ButtonText));
  for (int i = left_column_; i < ColumnCount(); ++i) {
    const QRect rect = TitleRect(i);
    // TitleRect knows nothing of the right edge, so the loop has to stop here.
    if (rect.left() >= right_edge) break;
    PaintRaisedCell(painter, pal, rect);
    // PaintRaisedCell leaves the dark edge colour in the pen, so the text colour is set again for
    // each title.
    painter.setPen(pal.color(QPalette::ButtonText));
    painter.save();
    // Keeps a long title off the raised edges. The save and restore around it stop this clip from
    // applying to the next cell.
    painter.setClipRect(rect.adjusted(0, 0, -1, -1));
    const TGridColumn& column = columns_[static_cast<std::size_t>(i)].Column;
    // Only the horizontal part of the title's alignment counts; vertically a title is always
    // centred.
    const Qt::Alignment horizontal = column.TitleAlignment & Qt::AlignHorizontal_Mask;
    painter.drawText(rect.adjusted(2, 0, -3, -1), static_cast<int>(horizontal | Qt::AlignVCenter),
                     column.Title);
    painter.restore();
  }
}

void TDBGrid::PaintIndicator(QPainter& painter, const QRect& rect, bool current) {
  const QPalette& pal = palette();
  PaintRaisedCell(painter, pal, rect);
  if (!current) return;

  // The marks are drawn, not bitmaps, so they follow the row height.
  const ds::TDataSetState state = link_->DataSource()->State();
  const QPointF centre = QRectF(rect.adjusted(0, 0, -1, -1)).center();
  // The smaller side, less a margin, scales all three marks: an indicator cell of 13 by 20 gives
  // min(10, 15) = 10.
  const qreal size = std::min(rect.width() - 3, rect.height() - 5);
  const QColor ink = pal.color(QPalette::ButtonText);
  painter.save();
  painter.setRenderHint(QPainter::Antialiasing, true);
  if (state == ds::dsEdit) {
    // An I-beam: the text is being edited.
    QPen pen(ink, 1.2);
    painter.setPen(pen);
    const qreal h = size / 2;
    const qreal w = size / 5;
    painter.drawLine(QPointF(centre.x(), centre.y() - h), QPointF(centre.x(), centre.y() + h));
    painter.drawLine(QPointF(centre.x() - w, centre.y() - h),
                     QPointF(centre.x() + w, centre.y() - h));
    painter.drawLine(QPointF(centre.x() - w, centre.y() + h),
                     QPointF(centre.x() + w, centre.y() + h));
  } else if (state == ds::dsInsert) {
    // An asterisk: a new record.
    QPen pen(ink, 1.4);
    painter.setPen(pen);
    const qreal r = size * 0.36;
    for (int i = 0; i < 3; ++i) {
      // Three strokes through the centre, at 90, 150 and 210 degrees, make the six arms of the
      // star.
      const qreal angle = 3.14159265358979 / 2 + i * 3.14159265358979 / 3;
      const QPointF d(r * std::cos(angle), r * std::sin(angle));
      painter.drawLine(centre - d, centre + d);
    }
  } else {
    // A triangle pointing at the current record.
    const qreal h = size * 0.42;
    QPainterPath path;
    path.moveTo(centre.x() - h * 0.5, centre.y() - h);
    path.lineTo(centre.x() + h * 0.6, centre.y());
    path.lineTo(centre.x() - h * 0.5, centre.y() + h);
    path.closeSubpath();
    painter.fillPath(path, ink);
  }
  // Also ends the antialiasing, which would otherwise carry over to the grid lines drawn next.
  painter.restore();
}

void TDBGrid::PaintRows(QPainter& painter) {
  const QPalette& pal = palette();
  const int rows = link_->Active() ? link_->RecordCount() : 0;
  const int shown_rows = (viewport()->height() - TitleHeight()) / row_height_ + 1;
  const int right_edge = viewport()->width();
  // While a cell is being edited the editor has the focus, not the grid; the current cell must
  // stay highlighted then too.
  const bool focused = hasFocus() || (editor_ && editor_->hasFocus());
  const QColor line = pal.color(QPalette::Button).darker(125);

  // Taken before the loop, because SetActiveRecord changes what ActiveRecord returns; asked inside
  // the loop, every row would look current.
  const int active = link_->Active() ? link_->ActiveRecord() : -1;
  std::vector<const ds::TField*> fields;
  // The fields are looked up once per paint. The same field objects then give each row's text as
  // the link moves from record to record.
  for (int i = 0; i < ColumnCount(); ++i) fields.push_back(ColumnField(i));
  TActiveRowKeeper keeper(*link_);
  for (int row = 0; row < std::min(rows, shown_rows); ++row) {
    link_->SetActiveRecord(row);
    PaintIndicator(painter,
                   QRect(0, TitleHeight() + row * row_height_, indicator_width_, row_height_),
                   row == active);
    for (int i = left_column_; i < ColumnCount(); ++i) {
      const QRect rect = CellRect(row, i);
      if (rect.left() >= right_edge) break;
      const ds::TField* field = fields[static_cast<std::size_t>(i)];
      const bool selected = row == active && i == selected_ && focused;
      // Leaves the last pixel column and row of the cell to the grid lines, so that neither the
      // highlight nor the text covers them.
      const QRect inner = rect.adjusted(0, 0, -1, -1);
      painter.fillRect(inner, pal.color(selected ? QPalette::Highlight : QPalette::Base));
      painter.setPen(line);
      painter.drawLine(rect.right(), rect.top(), rect.right(), rect.bottom());
      painter.drawLine(rect.left(), rect.bottom(), rect.right(), rect.bottom());
      painter.setPen(pal.color(selected ? QPalette::HighlightedText : QPalette::Text));
      painter.save();
      painter.setClipRect(inner);
      painter.drawText(inner.adjusted(2, 0, -2, 0),
                       static_cast<int>(FieldAlignment(field) | Qt::AlignVCenter),
                       DisplayTextOf(field));
      painter.restore();
    }
  }
}

}  // namespace dbw
