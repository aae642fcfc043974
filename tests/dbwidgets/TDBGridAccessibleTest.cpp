// SPDX-License-Identifier: MIT
// The grid as a screen reader sees it: a table of the rows shown with the
// column titles as headers, each cell's display text, the current cell,
// and an event when the current cell moves.
#include <QAccessible>
#include <QAccessibleInterface>
#include <vector>

#include "dbwidgets/QtText.h"
#include "dbwidgets/TGridAccessible.h"
#include "tests/dbwidgets/GridFixture.h"

namespace dbwtest {
namespace {

// The events the grid hands to assistive technology, while the test runs
// (Qt passes them on only while a screen reader listens).
class TAccessibleEvents {
 public:
  TAccessibleEvents() {
    seen_ = this;
    previous_ = dbw::SetGridAccessibleSink(&Record);
  }
  ~TAccessibleEvents() {
    dbw::SetGridAccessibleSink(previous_);
    seen_ = nullptr;
  }
  struct TSeen {
    QAccessible::Event Type;
    QString Name;
  };
  std::vector<TSeen> Events;

 private:
  static void Record(QAccessibleEvent* event) {
    if (!seen_ || (event->type() != QAccessible::Focus && event->type() != QAccessible::Selection))
      return;
    QAccessibleInterface* iface = event->accessibleInterface();
    seen_->Events.push_back({event->type(), iface ? iface->text(QAccessible::Name) : QString()});
  }
  static inline TAccessibleEvents* seen_ = nullptr;
  dbw::TAccessibleSink previous_ = nullptr;
};

using GridAccessible = GridFixture;

QString Name(QAccessibleInterface* iface) {
  return iface ? iface->text(QAccessible::Name) : QString("(none)");
}

TEST_F(GridAccessible, IsATableOfTheRowsShownWithTitlesAndCellTexts) {
  QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(grid);
  ASSERT_NE(iface, nullptr);
  EXPECT_EQ(iface->role(), QAccessible::Table);
  QAccessibleTableInterface* table = iface->tableInterface();
  ASSERT_NE(table, nullptr);
  EXPECT_EQ(table->columnCount(), 2);
  EXPECT_EQ(table->rowCount(), grid->ShownRowCount());
  ASSERT_EQ(table->rowCount(), 5);
  EXPECT_EQ(table->columnDescription(0), QString::fromUtf8("Марка ст."));
  EXPECT_EQ(table->columnDescription(1), QString::fromUtf8("Плотность"));
  for (int row = 0; row < 5; ++row) {
    QAccessibleInterface* cell = table->cellAt(row, 0);
    ASSERT_NE(cell, nullptr);
    EXPECT_EQ(cell->role(), QAccessible::Cell);
    EXPECT_EQ(Name(cell), dbw::ToQt(SampleGrades()[static_cast<std::size_t>(row)].first)) << row;
    QAccessibleTableCellInterface* place = cell->tableCellInterface();
    ASSERT_NE(place, nullptr);
    EXPECT_EQ(place->rowIndex(), row);
    EXPECT_EQ(place->columnIndex(), 0);
    ASSERT_EQ(place->columnHeaderCells().size(), 1);
    EXPECT_EQ(Name(place->columnHeaderCells().first()), QString::fromUtf8("Марка ст."));
    EXPECT_EQ(place->columnHeaderCells().first()->role(), QAccessible::ColumnHeader);
    EXPECT_EQ(cell->parent(), iface);
  }
  EXPECT_EQ(Name(table->cellAt(3, 1)), "7900");
  EXPECT_EQ(table->cellAt(5, 0), nullptr);
  // The children: the titles, then the cells row by row.
  EXPECT_EQ(iface->childCount(), 6 * 2);
  EXPECT_EQ(Name(iface->child(1)), QString::fromUtf8("Плотность"));
  EXPECT_EQ(iface->child(2 * 2 + 0), table->cellAt(1, 0));
  EXPECT_EQ(iface->indexOfChild(table->cellAt(1, 0)), 4);
  // A cell's text follows the data.
  dataset->First();
  Press(Qt::Key_Right);
  Type("7777");
  Press(Qt::Key_Return);
  EXPECT_EQ(Name(table->cellAt(0, 1)), "7777");
}

TEST_F(GridAccessible, TheCurrentCellIsSelectedAndFocusedAndItsMovesAreReported) {
  QAccessibleTableInterface* table = QAccessible::queryAccessibleInterface(grid)->tableInterface();
  ASSERT_EQ(table->selectedCellCount(), 1);
  EXPECT_EQ(table->selectedCells().first(), table->cellAt(0, 0));
  EXPECT_TRUE(table->cellAt(0, 0)->state().focused);
  EXPECT_TRUE(table->cellAt(0, 0)->state().selected);
  EXPECT_FALSE(table->cellAt(1, 0)->state().selected);

  TAccessibleEvents events;
  Press(Qt::Key_Down);
  Press(Qt::Key_Right);
  EXPECT_EQ(table->selectedCells().first(), table->cellAt(1, 1));
  EXPECT_TRUE(table->cellAt(1, 1)->state().focused);
  EXPECT_FALSE(table->cellAt(0, 0)->state().selected);
  std::vector<QString> focused;
  for (const auto& seen : events.Events)
    if (seen.Type == QAccessible::Focus) focused.push_back(seen.Name);
  EXPECT_EQ(focused, (std::vector<QString>{dbw::ToQt(SampleGrades()[1].first), "7850"}));
}

}  // namespace
}  // namespace dbwtest
