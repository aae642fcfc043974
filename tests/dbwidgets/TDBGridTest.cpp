// SPDX-License-Identifier: MIT
#include <QImage>
#include <QScrollBar>
#include <QWheelEvent>

#include "dataset/TField.h"
#include "dbwidgets/TDBGrid.h"
#include "tests/dbwidgets/GridFixture.h"

namespace dbwtest {
namespace {

using GridTest = GridFixture;

// Drives the grid and the navigator with key, mouse, wheel and focus events and compares what the
// user would see with what the dataset holds. Input from Press and Type goes to the focused
// widget, so the same key can reach the grid or its in-place editor. Typed text travels from the
// editor into the field of the current record, which Current reads, and reaches the rows that
// Stored reads once the record is posted. The fixture starts with five rows; tests that need more
// or none call Build, which replaces the dataset, the source and the widgets.
const char* const kSt3 = "\xD1\xF2\x33\xF1\xEF";  // "Ст3сп"

TEST_F(GridTest, ShowsTheGivenColumnsWithTheirTitlesAndTheDisplayTextOfTheFields) {
  ASSERT_EQ(grid->ColumnCount(), 2);
  EXPECT_EQ(grid->Column(0).Title, QString::fromUtf8("Марка ст."));
  EXPECT_EQ(grid->Column(1).Title, QString::fromUtf8("Плотность"));
  EXPECT_EQ(grid->Column(0).TitleAlignment, Qt::AlignHCenter);
  EXPECT_EQ(grid->ColumnWidth(0), 90);
  EXPECT_EQ(grid->ColumnField(1), dataset->FieldByName("KOEF"));
  // As many record buffers as rows fit, never the table.
  EXPECT_GE(grid->VisibleRowCount(), 3);
  EXPECT_EQ(dataset->BufferCount(), grid->VisibleRowCount());

  // An empty list makes the grid take its columns from the dataset's fields, with the field names
  // as titles.
  grid->SetColumns({});
  ASSERT_EQ(grid->ColumnCount(), 2);
  EXPECT_EQ(grid->Column(0).Title, QString("MS"));
  EXPECT_EQ(grid->Column(1).Title, QString("KOEF"));
  EXPECT_EQ(grid->Column(0).TitleAlignment, Qt::AlignLeft);
  // Wide enough for the field's display width in digits.
  EXPECT_GE(grid->ColumnWidth(0), 20 * grid->fontMetrics().horizontalAdvance('0'));
}

TEST_F(GridTest, TypingCyrillicEditsInPlaceAndMovingOffPostsIt) {
  Press(Qt::Key_Down);
  ASSERT_EQ(dataset->RecNo(), 2);
  Type("Ст5");
  // The first character both starts the edit and opens the editor. The editor holds the typed text
  // alone, so the old value is replaced, not extended.
  EXPECT_EQ(dataset->State(), ds::dsEdit);
  ASSERT_TRUE(EditorShown());
  EXPECT_EQ(EditorText(), QString::fromUtf8("Ст5"));
  Type("пс");
  // Up has three things to do in order: write the editor's text to the field, post the record,
  // then move.
  Press(Qt::Key_Up);
  EXPECT_EQ(dataset->State(), ds::dsBrowse);
  EXPECT_FALSE(EditorShown());
  EXPECT_EQ(dataset->RecNo(), 1);
  EXPECT_EQ(Stored("MS")[1], "\xD1\xF2\x35\xEF\xF1");  // "Ст5пс"
  EXPECT_TRUE(messages.Errors.empty());
}

TEST_F(GridTest, EditorStartsFromTheEditTextAndEnterWritesItBack) {
  Press(Qt::Key_F2);
  ASSERT_TRUE(EditorShown());
  EXPECT_EQ(EditorText(), QString::fromUtf8("Ст3сп"));
  EXPECT_EQ(dataset->State(), ds::dsBrowse);  // opening the editor changes nothing yet
  Press(Qt::Key_End);                         // within the editor's text
  Type("1");
  EXPECT_EQ(EditorText(), QString::fromUtf8("Ст3сп1"));
  Press(Qt::Key_Return);
  EXPECT_FALSE(EditorShown());
  // Enter hands the text to the field but does not post, so the record is still being edited.
  EXPECT_EQ(dataset->State(), ds::dsEdit);
  EXPECT_EQ(Current("MS"), std::string(kSt3) + "1");

  // Tab to the density, Enter opens its editor on the edit text.
  Press(Qt::Key_Tab);
  EXPECT_EQ(grid->SelectedIndex(), 1);
  Press(Qt::Key_Return);
  ASSERT_TRUE(EditorShown());
  EXPECT_EQ(EditorText(), QString("7850"));
  // Typing replaces the whole text the editor opened with, so 7850 becomes 7. That is why End was
  // pressed before the 1 was added above.
  Type("7");
  NavButton("nbPost")->click();
  EXPECT_EQ(dataset->State(), ds::dsBrowse);
  EXPECT_EQ(Stored("KOEF")[0], "7");
  EXPECT_EQ(Stored("MS")[0], std::string(kSt3) + "1");
}

TEST_F(GridTest, RefusedValueIsReportedAndKeepsTheEditorWithTheTypedText) {
  Press(Qt::Key_Right);
  Type("7,8x");
  // The text must go into the field before the record can be left, so the refusal also stops the
  // move: the record number stays 1 and the editor stays open.
  Press(Qt::Key_Down);
  EXPECT_EQ(messages.Errors, (Strings{"'7,8x' is not a valid floating point value"}));
  EXPECT_EQ(dataset->State(), ds::dsEdit);
  EXPECT_EQ(dataset->RecNo(), 1);
  ASSERT_TRUE(EditorShown());
  EXPECT_EQ(EditorText(), QString("7,8x"));

  // The other ways of leaving the cell meet the same refusal.
  Press(Qt::Key_Backtab, Qt::ShiftModifier);
  NavButton("nbPost")->click();
  ClickCell(2, 0);
  // One error from Down, then one each from Shift+Tab, the post button and the click: 1 + 3 = 4.
  EXPECT_EQ(messages.Errors.size(), 4u);
  EXPECT_EQ(grid->SelectedIndex(), 1);
  EXPECT_EQ(dataset->RecNo(), 1);
  EXPECT_EQ(EditorText(), QString("7,8x"));
  // The keyboard still reaches the text.
  EXPECT_EQ(QApplication::focusWidget(), grid->InplaceEditor());

  // Mended, the value goes through the field's own conversion.
  Press(Qt::Key_Backspace);
  // Backspace has left 7,8, which the field accepts with a comma as the decimal separator, so Down
  // can now post and move to record 2.
  Press(Qt::Key_Down);
  EXPECT_EQ(dataset->State(), ds::dsBrowse);
  EXPECT_EQ(Stored("KOEF")[0], "7,8");
  EXPECT_EQ(dataset->RecNo(), 2);
}

TEST_F(GridTest, EscapeCancelsTheEditAndRestoresTheValue) {
  Type("XYZ");
  ASSERT_EQ(dataset->State(), ds::dsEdit);
  Press(Qt::Key_Escape);
  EXPECT_EQ(dataset->State(), ds::dsBrowse);
  EXPECT_FALSE(EditorShown());
  EXPECT_EQ(Current("MS"), kSt3);
  EXPECT_EQ(Stored("MS")[0], kSt3);

  // Also after the text went into the field.
  Type("XYZ");
  // Enter has closed the editor and changed the field, so this Escape has to cancel the dataset's
  // edit, not just throw away the editor's text.
  Press(Qt::Key_Return);
  Press(Qt::Key_Escape);
  EXPECT_EQ(dataset->State(), ds::dsBrowse);
  EXPECT_EQ(Current("MS"), kSt3);
}

TEST_F(GridTest, InsertAddsARecordBeforeTheCurrentOne) {
  Press(Qt::Key_Down);
  Press(Qt::Key_Insert);
  EXPECT_EQ(dataset->State(), ds::dsInsert);
  Type("New");
  Press(Qt::Key_Tab);
  Type("7000");
  Press(Qt::Key_Down);
  EXPECT_EQ(dataset->State(), ds::dsBrowse);
  EXPECT_EQ(dataset->RowCount(), 6);
  // The new record was opened in front of record 2, so it is stored at index 1 and the former
  // second row moves to index 2.
  EXPECT_EQ(Stored("MS")[1], "New");
  EXPECT_EQ(Stored("KOEF")[1], "7000");
  EXPECT_EQ(Stored("MS")[2], "09\xC3\x32\xD1");
}

TEST_F(GridTest, DownPastTheLastRowAppendsARecord) {
  Press(Qt::Key_End, Qt::ControlModifier);
  ASSERT_EQ(dataset->RecNo(), 5);
  Press(Qt::Key_Down);
  EXPECT_EQ(dataset->State(), ds::dsInsert);
  EXPECT_TRUE(dataset->Eof());
  Type("Last");
  Press(Qt::Key_Up);
  EXPECT_EQ(dataset->State(), ds::dsBrowse);
  EXPECT_EQ(Stored("MS"), (Strings{kSt3, "09\xC3\x32\xD1", "\xD1\xF2\xE0\xEB\xFC 20", "AISI 304",
                                   "12X18H10T", "Last"}));
  // The new row is posted as the sixth, and Up goes one back from it.
  EXPECT_EQ(dataset->RecNo(), 5);
}

TEST_F(GridTest, NewRecordLeftUnchangedIsGivenUp) {
  struct Case {
    const char* name;
    std::function<void(GridTest&)> open;
    std::function<void(GridTest&)> leave;
    int rec_no;  // where the user lands
  };
  // Each case starts from record 3. A new record in front of it gives 3 for Down and 2 for Up; in
  // front of record 5 it gives 5 and 4. Page Down is cut off at the last record, 5.
  const std::vector<Case> cases = {
      {"insert, down", [](GridTest& t) { t.Press(Qt::Key_Insert); },
       [](GridTest& t) { t.Press(Qt::Key_Down); }, 3},
      {"insert, up", [](GridTest& t) { t.Press(Qt::Key_Insert); },
       [](GridTest& t) { t.Press(Qt::Key_Up); }, 2},
      {"insert, click", [](GridTest& t) { t.Press(Qt::Key_Insert); },
       [](GridTest& t) { t.ClickCell(0, 0); }, 1},
      {"insert, page down", [](GridTest& t) { t.Press(Qt::Key_Insert); },
       [](GridTest& t) { t.Press(Qt::Key_PageDown); }, 5},
      {"append, up",
       [](GridTest& t) {
         t.Press(Qt::Key_End, Qt::ControlModifier);
         t.Press(Qt::Key_Down);
       },
       [](GridTest& t) { t.Press(Qt::Key_Up); }, 5},
      {"insert at the last record, down",
       [](GridTest& t) {
         t.Press(Qt::Key_End, Qt::ControlModifier);
         t.Press(Qt::Key_Insert);
       },
       [](GridTest& t) { t.Press(Qt::Key_Down); }, 5},
      {"insert at the last record, up",
       [](GridTest& t) {
         t.Press(Qt::Key_End, Qt::ControlModifier);
         t.Press(Qt::Key_Insert);
       },
       [](GridTest& t) { t.Press(Qt::Key_Up); }, 4},
      {"editor opened, nothing typed",
       [](GridTest& t) {
         t.Press(Qt::Key_Insert);
         t.Press(Qt::Key_F2);
       },
       [](GridTest& t) { t.Press(Qt::Key_Down); }, 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    dataset->First();
    dataset->MoveBy(2);
    c.open(*this);
    // Without a new record open, the checks after leaving would pass with nothing tested.
    ASSERT_EQ(dataset->State(), ds::dsInsert);
    c.leave(*this);
    EXPECT_EQ(dataset->State(), ds::dsBrowse);
    EXPECT_EQ(dataset->RowCount(), 5);
    EXPECT_EQ(dataset->RecNo(), c.rec_no);
  }
  // At the end, Down on an untouched appended record appends no second one.
  Press(Qt::Key_End, Qt::ControlModifier);
  Press(Qt::Key_Down);
  Press(Qt::Key_Down);
  EXPECT_EQ(dataset->State(), ds::dsInsert);
  // Escape drops the one new record that the first Down opened, so five rows remain.
  Press(Qt::Key_Escape);
  EXPECT_EQ(dataset->RowCount(), 5);
}

TEST_F(GridTest, GridResizedWhileInsertingShowsTheRecordAfterTheNewRow) {
  Build([] {
    std::vector<std::pair<std::string, double>> many;
    for (int i = 1; i <= 30; ++i) many.push_back({"G" + std::to_string(i), 7000.0 + i});
    return many;
  }());
  const int rows = grid->VisibleRowCount();
  // One press fewer than there are visible rows puts the current record in the last of them
  // without scrolling.
  for (int i = 1; i < rows; ++i) Press(Qt::Key_Down);
  Press(Qt::Key_Insert);  // in the last row: the record it stands before is out of view
  // Three more row heights must give three more record buffers, which the grid has to fill while
  // the new record is still open.
  grid->resize(grid->width(), grid->height() + 3 * grid->RowHeight());
  ASSERT_EQ(dataset->BufferCount(), rows + 3);
  // The row under the new one is the record it stands before.
  ClickCell(rows, 0);
  EXPECT_EQ(dataset->State(), ds::dsBrowse);
  EXPECT_EQ(Current("MS"), "G" + std::to_string(rows));
  EXPECT_EQ(dataset->RowCount(), 30);
}

TEST_F(GridTest, EditorOpenOverANewRecordShowsTheNewRecordsText) {
  Press(Qt::Key_F2);
  ASSERT_EQ(EditorText(), QString::fromUtf8("Ст3сп"));
  // The editor is open on the old record's text at this moment. It has to reload for the new
  // record, or the old name would be written into it.
  NavButton("nbInsert")->click();
  ASSERT_EQ(dataset->State(), ds::dsInsert);
  ASSERT_TRUE(EditorShown());
  EXPECT_EQ(EditorText(), QString());
  Press(Qt::Key_End);
  Type("Ст9");
  NavButton("nbPost")->click();
  EXPECT_EQ(Stored("MS")[0], "\xD1\xF2\x39");  // "Ст9", nothing of the record before
  EXPECT_EQ(Stored("MS")[1], kSt3);
}

TEST_F(GridTest, CtrlDeleteAsksFirstAndCancelKeepsTheRecord) {
  Press(Qt::Key_Down);
  // The recorder stands in for the user and answers the question with this button, so no dialog
  // waits for input.
  messages.Answer = plat::mbCancel;
  Press(Qt::Key_Delete, Qt::ControlModifier);
  EXPECT_EQ(messages.Messages, (Strings{"Delete record?"}));
  EXPECT_EQ(messages.Types[0], plat::TMsgDlgType::Confirmation);
  EXPECT_EQ(messages.Buttons[0], plat::mbOK | plat::mbCancel);
  EXPECT_EQ(dataset->RowCount(), 5);

  messages.Answer = plat::mbOK;
  Press(Qt::Key_Delete, Qt::ControlModifier);
  EXPECT_EQ(messages.Messages.size(), 2u);
  EXPECT_EQ(dataset->RowCount(), 4);
  // After record 2 is deleted, the record that followed it becomes the current one.
  EXPECT_EQ(Current("MS"), "\xD1\xF2\xE0\xEB\xFC 20");

  // Delete alone, in the grid, deletes nothing.
  Press(Qt::Key_Delete);
  EXPECT_EQ(dataset->RowCount(), 4);
  EXPECT_EQ(messages.Messages.size(), 2u);
}

TEST_F(GridTest, FirstAndLastRecordStopTheArrowsAndThePageKeys) {
  Press(Qt::Key_Up);
  Press(Qt::Key_PageUp);
  EXPECT_EQ(dataset->RecNo(), 1);
  EXPECT_EQ(dataset->State(), ds::dsBrowse);
  Press(Qt::Key_PageDown);
  // A page is as many records as there are visible rows, cut off at the last: from record 1, 3
  // visible rows lead to 4, while 6 still lead to 5.
  EXPECT_EQ(dataset->RecNo(), std::min(5, 1 + grid->VisibleRowCount()));
  Press(Qt::Key_End, Qt::ControlModifier);
  EXPECT_EQ(dataset->RecNo(), 5);
  Press(Qt::Key_PageDown);
  EXPECT_EQ(dataset->RecNo(), 5);
  EXPECT_EQ(dataset->State(), ds::dsBrowse);  // only Down appends
  Press(Qt::Key_Home, Qt::ControlModifier);
  EXPECT_EQ(dataset->RecNo(), 1);
}

TEST_F(GridTest, TabHomeEndAndArrowsMoveBetweenColumns) {
  Press(Qt::Key_Tab);
  EXPECT_EQ(grid->SelectedIndex(), 1);
  Press(Qt::Key_Tab);  // past the last column: the next record's first
  EXPECT_EQ(grid->SelectedIndex(), 0);
  EXPECT_EQ(dataset->RecNo(), 2);
  // Shift+Tab mirrors the Tab before it: from the first column it goes to the last column of the
  // prior record.
  Press(Qt::Key_Backtab, Qt::ShiftModifier);
  EXPECT_EQ(grid->SelectedIndex(), 1);
  EXPECT_EQ(dataset->RecNo(), 1);
  Press(Qt::Key_Home);
  EXPECT_EQ(grid->SelectedIndex(), 0);
  // Left and Right stop at the outer columns and do not go on to another record as Tab does.
  Press(Qt::Key_Left);
  EXPECT_EQ(grid->SelectedIndex(), 0);
  Press(Qt::Key_End);
  EXPECT_EQ(grid->SelectedIndex(), 1);
  Press(Qt::Key_Right);
  EXPECT_EQ(grid->SelectedIndex(), 1);
  EXPECT_EQ(dataset->RecNo(), 1);
  EXPECT_TRUE(grid->hasFocus());  // Tab never left the grid
}

TEST_F(GridTest, MouseSelectsCellsOpensTheEditorAndResizesColumns) {
  // A click on a cell that is not current moves the record and the column but opens no editor.
  ClickCell(2, 1);
  EXPECT_EQ(dataset->RecNo(), 3);
  EXPECT_EQ(grid->SelectedIndex(), 1);
  EXPECT_FALSE(EditorShown());
  ClickCell(2, 1);  // the current cell again
  ASSERT_TRUE(EditorShown());
  EXPECT_EQ(EditorText(), QString("7860"));
  Press(Qt::Key_Escape);

  // The double click falls on the other column, so it has to select that cell and open the editor
  // in one go.
  QTest::mouseDClick(grid->viewport(), Qt::LeftButton, Qt::NoModifier,
                     grid->CellRect(2, 0).center());
  EXPECT_TRUE(EditorShown());
  EXPECT_EQ(grid->SelectedIndex(), 0);
  Press(Qt::Key_Escape);

  // Drag the right border of the first title.
  const QRect title = grid->TitleRect(0);
  // The right edge of a QRect is its last pixel inside, so the press lands within the title and
  // still near enough to its border to start a resize.
  const QPoint border(title.right(), title.center().y());
  QTest::mousePress(grid->viewport(), Qt::LeftButton, Qt::NoModifier, border);
  // The event reports the left button as held, which makes the move a drag.
  QMouseEvent move(QEvent::MouseMove, QPointF(border + QPoint(25, 0)),
                   QPointF(grid->viewport()->mapToGlobal(border + QPoint(25, 0))), Qt::NoButton,
                   Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(grid->viewport(), &move);
  QTest::mouseRelease(grid->viewport(), Qt::LeftButton, Qt::NoModifier, border + QPoint(25, 0));
  // The column starts at 90 and is dragged by 25, and 90 + 25 = 115. The next title begins where
  // the first one now ends.
  EXPECT_EQ(grid->ColumnWidth(0), 115);
  EXPECT_EQ(grid->TitleRect(1).left(), grid->IndicatorWidth() + 115);
  EXPECT_EQ(dataset->RecNo(), 3);  // a resize selects nothing
}

TEST_F(GridTest, ScrollBarAndWheelMoveByRecordNumber) {
  Build([] {
    std::vector<std::pair<std::string, double>> many;
    for (int i = 1; i <= 100; ++i) many.push_back({"G" + std::to_string(i), 7000.0 + i});
    return many;
  }());
  QScrollBar* bar = grid->verticalScrollBar();
  EXPECT_EQ(bar->minimum(), 0);
  // The bar's value is the record number less one, so 100 records span 0 to 99.
  EXPECT_EQ(bar->maximum(), 99);
  EXPECT_EQ(bar->value(), 0);

  Press(Qt::Key_End, Qt::ControlModifier);
  EXPECT_EQ(bar->value(), 99);
  bar->triggerAction(QAbstractSlider::SliderToMinimum);
  EXPECT_EQ(dataset->RecNo(), 1);
  bar->triggerAction(QAbstractSlider::SliderPageStepAdd);
  EXPECT_EQ(dataset->RecNo(), 1 + grid->VisibleRowCount());
  // Dragging the slider goes to the record under it.
  bar->setSliderDown(true);
  // Position 49 stands for record 50.
  bar->setSliderPosition(49);
  bar->setSliderDown(false);
  EXPECT_EQ(dataset->RecNo(), 50);
  EXPECT_EQ(bar->value(), 49);
  EXPECT_EQ(Current("MS"), "G50");

  const QPoint inside = grid->viewport()->rect().center();
  // One wheel notch is 120 units, so -240 is two notches towards the end: record 50 becomes 52 and
  // the bar stands at 51.
  QWheelEvent down(QPointF(inside), QPointF(grid->viewport()->mapToGlobal(inside)), QPoint(),
                   QPoint(0, -240), Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
  QApplication::sendEvent(grid->viewport(), &down);
  EXPECT_EQ(dataset->RecNo(), 52);
  EXPECT_EQ(bar->value(), 51);
  // The window of buffers stays the size of the rows shown.
  EXPECT_EQ(dataset->BufferCount(), grid->VisibleRowCount());
}

TEST_F(GridTest, EmptyDatasetTakesItsFirstRecordFromTyping) {
  Build({});
  EXPECT_TRUE(dataset->IsEmpty());
  EXPECT_FALSE(grid->verticalScrollBar()->isEnabled());
  Press(Qt::Key_Delete, Qt::ControlModifier);  // nothing to delete: no question
  EXPECT_TRUE(messages.Messages.empty());
  Press(Qt::Key_Down);
  EXPECT_EQ(dataset->State(), ds::dsInsert);  // Down on an empty table appends

  Press(Qt::Key_Escape);
  EXPECT_EQ(dataset->State(), ds::dsBrowse);
  Type("Ж");
  // With no record to edit, typing opens a new one, so the state is dsInsert and not dsEdit.
  EXPECT_EQ(dataset->State(), ds::dsInsert);
  EXPECT_EQ(EditorText(), QString::fromUtf8("Ж"));
  NavButton("nbPost")->click();
  EXPECT_EQ(Stored("MS"), (Strings{"\xC6"}));
  EXPECT_FALSE(dataset->IsEmpty());
}

TEST_F(GridTest, CtrlAndShiftInsertCopyAndPasteInTheEditorInsteadOfInserting) {
  Type("Ст5");
  ASSERT_TRUE(EditorShown());
  Press(Qt::Key_A, Qt::ControlModifier);
  Press(Qt::Key_Insert, Qt::ControlModifier);
  // End drops the selection made by Ctrl+A. Otherwise Shift+Insert would paste over the selected
  // text and leave Ст5 once instead of twice.
  Press(Qt::Key_End);
  Press(Qt::Key_Insert, Qt::ShiftModifier);
  EXPECT_EQ(EditorText(), QString::fromUtf8("Ст5Ст5"));
  EXPECT_EQ(dataset->State(), ds::dsEdit);
  Press(Qt::Key_Down);
  EXPECT_EQ(Stored("MS")[0], "\xD1\xF2\x35\xD1\xF2\x35");
  EXPECT_EQ(dataset->RowCount(), 5);
}

TEST_F(GridTest, CharactersOutsideTheCodePageNeverReachTheField) {
  // The check mark has no byte in Windows-1251 and is dropped, while the letters on both sides of
  // it are kept.
  Type("A✓Б");
  EXPECT_EQ(EditorText(), QString::fromUtf8("AБ"));
  Press(Qt::Key_Down);
  EXPECT_EQ(Stored("MS")[0], "A\xC1");
}

TEST_F(GridTest, ReadOnlyDatasetOpensNoEditorAndInsertsNothing) {
  // Typing, F2, Insert and Down past the last record would each start an edit or a new record.
  // Here they must all be ignored without an error message.
  dataset->read_only = true;
  Type("x");
  Press(Qt::Key_F2);
  Press(Qt::Key_Insert);
  Press(Qt::Key_End, Qt::ControlModifier);
  Press(Qt::Key_Down);
  EXPECT_FALSE(EditorShown());
  EXPECT_EQ(dataset->State(), ds::dsBrowse);
  EXPECT_EQ(dataset->RowCount(), 5);
  EXPECT_TRUE(messages.Errors.empty());
}

// Keys, clicks, the wheel and the bars over a grid with nothing to show.
void DriveEverything(GridTest& t) {
  t.Press(Qt::Key_Down);
  t.Press(Qt::Key_Insert);
  t.Press(Qt::Key_F2);
  t.Type("x");
  t.Press(Qt::Key_Delete, Qt::ControlModifier);
  t.Press(Qt::Key_End, Qt::ControlModifier);
  t.ClickCell(0, 0);
  const QPoint inside = t.grid->viewport()->rect().center();
  QWheelEvent wheel(QPointF(inside), QPointF(t.grid->viewport()->mapToGlobal(inside)), QPoint(),
                    QPoint(0, -120), Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
  QApplication::sendEvent(t.grid->viewport(), &wheel);
  t.grid->verticalScrollBar()->triggerAction(QAbstractSlider::SliderToMaximum);
  // Resizing and painting make the grid work out and draw its rows with no records behind it.
  t.grid->resize(t.grid->width(), t.grid->height() + 20);
  QImage image(t.grid->viewport()->size(), QImage::Format_RGB32);
  t.grid->viewport()->render(&image);
  // A disabled button ignores click(), so BtnClick is called directly to reach every button's
  // action.
  for (int i = 0; i < dbw::kNavButtonCount; ++i)
    t.navigator->BtnClick(static_cast<dbw::TNavigateBtn>(i));
}

TEST_F(GridTest, ClosedOrGoneDatasetOrSourceLeavesControlsThatDoNothing) {
  dataset->Close();
  DriveEverything(*this);
  EXPECT_FALSE(EditorShown());

  // The data source destroyed while a record is being edited in the grid.
  dataset->Open();
  Type("abc");
  ASSERT_TRUE(EditorShown());
  // TearDown destroys the window before the source. Here the source goes first, with an edit open,
  // so the grid and the navigator must let go of it themselves and close the editor.
  source.reset();
  EXPECT_EQ(grid->DataSource(), nullptr);
  EXPECT_EQ(navigator->DataSource(), nullptr);
  EXPECT_FALSE(EditorShown());
  DriveEverything(*this);

  // The dataset destroyed under its data source.
  Build(SampleGrades());
  // The new record is still open when the dataset is destroyed on the next line, so the grid loses
  // it in the middle of an insert.
  Press(Qt::Key_Insert);
  dataset.reset();
  EXPECT_EQ(source->DataSet(), nullptr);
  DriveEverything(*this);
  EXPECT_FALSE(EditorShown());
  EXPECT_FALSE(grid->verticalScrollBar()->isEnabled());
  // Keys and buttons with nothing to act on stay silent: not even Ctrl+Delete asks its question.
  EXPECT_TRUE(messages.Errors.empty());
  EXPECT_TRUE(messages.Messages.empty());
}

TEST_F(GridTest, GridBoundBeforeAnOpenWithControlsDisabledShowsTheRows) {
  dataset->Close();
  dataset->DisableControls();
  dataset->Open();
  dataset->MoveBy(3);
  // The open and the move happened while the controls were switched off. This call has to bring
  // the grid fully up to date: the number of buffers, a bar from 0 to 4 for five rows, and its
  // value 3 for record 4.
  dataset->EnableControls();
  EXPECT_EQ(dataset->BufferCount(), grid->VisibleRowCount());
  EXPECT_TRUE(grid->verticalScrollBar()->isEnabled());
  EXPECT_EQ(grid->verticalScrollBar()->maximum(), 4);
  EXPECT_EQ(grid->verticalScrollBar()->value(), 3);
}

TEST_F(GridTest, LeavingTheGridGivesUpAnUntouchedNewRecordAndKeepsTypedText) {
  auto* other = new QLineEdit(window.get());
  other->setGeometry(8, 170, 100, 18);
  other->show();

  Press(Qt::Key_Insert);
  other->setFocus(Qt::TabFocusReason);
  // Nothing was typed, so losing the focus cancels the new record instead of leaving an empty row.
  EXPECT_EQ(dataset->State(), ds::dsBrowse);
  EXPECT_EQ(dataset->RowCount(), 5);

  grid->setFocus(Qt::MouseFocusReason);
  Type("Ст6");
  other->setFocus(Qt::MouseFocusReason);
  EXPECT_EQ(dataset->State(), ds::dsEdit);  // written, not yet posted
  EXPECT_EQ(Current("MS"), "\xD1\xF2\x36");
  NavButton("nbPost")->click();
  EXPECT_EQ(Stored("MS")[0], "\xD1\xF2\x36");

  // A refused value takes the user back to the cell.
  grid->setFocus(Qt::MouseFocusReason);
  Press(Qt::Key_Right);
  Type("x");
  other->setFocus(Qt::MouseFocusReason);
  EXPECT_EQ(messages.Errors, (Strings{"'x' is not a valid floating point value"}));
  // The text could not be written to the field, so the focus goes back from the other control to
  // the editor, with the text still there to be mended.
  EXPECT_EQ(QApplication::focusWidget(), grid->InplaceEditor());
  EXPECT_EQ(EditorText(), QString("x"));

  // A window hidden with the editor open still hands its text over.
  Press(Qt::Key_Backspace);
  Type("7");
  // Hiding the window writes the 7 to the field, and the record is still being edited. First then
  // posts it before moving, although record 1 is already the current one.
  window->hide();
  dataset->First();
  EXPECT_EQ(dataset->State(), ds::dsBrowse);
  EXPECT_EQ(Stored("KOEF")[0], "7");
}

// The columns of dark pixels in a cell of a painted grid.
std::pair<int, int> InkSpan(const QImage& image, const QRect& cell) {
  // Both stay -1 when the cell has no dark pixel, so a caller can tell an empty cell from a real
  // span.
  int left = -1;
  int right = -1;
  // One pixel is skipped at the left and top and two at the right and bottom, so that lines along
  // the cell's edges are not taken for text.
  for (int x = cell.left() + 1; x < cell.right() - 1; ++x) {
    for (int y = cell.top() + 1; y < cell.bottom() - 1; ++y) {
      // Gray runs from 0 for black to 255 for white. Values up to 96 count as ink, so pale
      // smoothed edges of the letters do not widen the span.
      if (qGray(image.pixel(x, y)) > 96) continue;
      if (left < 0) left = x;
      right = x;
    }
  }
  return {left, right};
}

TEST_F(GridTest, PaintsDisplayTextsAlignedAsTheFieldsSay) {
  grid->clearFocus();  // no highlighted cell
  static_cast<ds::TFloatField*>(dataset->FieldByName("KOEF"))->SetDisplayFormat("0.00");
  QImage image(grid->viewport()->size(), QImage::Format_RGB32);
  grid->viewport()->render(&image);
  for (int row = 0; row < 3; ++row) {
    SCOPED_TRACE(row);
    const QRect name = grid->CellRect(row, 0);
    const QRect koef = grid->CellRect(row, 1);
    const auto [name_left, name_right] = InkSpan(image, name);
    const auto [koef_left, koef_right] = InkSpan(image, koef);
    ASSERT_GE(name_left, 0);
    ASSERT_GE(koef_left, 0);
    EXPECT_LE(name_left - name.left(), 4);    // text: from the left
    EXPECT_LE(koef.right() - koef_right, 5);  // numbers: to the right
    // As wide as the display text, "7850,00", in the grid's font.
    EXPECT_NEAR(koef_right - koef_left + 1,
                grid->fontMetrics().boundingRect(QString("7850,00")).width(), 3);
  }
  // The Cyrillic name is painted from its Unicode text.
  const auto [left, right] = InkSpan(image, grid->CellRect(0, 0));
  // Both ends of the span are pixels of the text, hence the 1 added: columns 10 to 12 are 3 wide.
  // The margin of 3 allows for the font's smoothing.
  EXPECT_NEAR(right - left + 1,
              grid->fontMetrics().boundingRect(QString::fromUtf8("Ст3сп")).width(), 3);
}

TEST_F(GridTest, ColumnsWiderThanTheGridScrollWholeIntoView) {
  // Together the columns need 240 pixels, more than the grid's whole width of 193.
  grid->SetColumns({{"MS", {}, Qt::AlignLeft, 120}, {"KOEF", {}, Qt::AlignLeft, 120}});
  QApplication::processEvents();
  QScrollBar* bar = grid->horizontalScrollBar();
  // The horizontal bar counts columns, not pixels: value 1 makes the second column the leftmost.
  EXPECT_EQ(bar->maximum(), 1);
  EXPECT_TRUE(grid->CellRect(0, 1).isEmpty() ||
              grid->CellRect(0, 1).right() >= grid->viewport()->width());
  Press(Qt::Key_Tab);
  EXPECT_EQ(grid->SelectedIndex(), 1);
  EXPECT_EQ(bar->value(), 1);
  // The first column is scrolled out as a whole, so the second one starts right beside the
  // indicator.
  EXPECT_TRUE(grid->CellRect(0, 0).isEmpty());
  EXPECT_EQ(grid->CellRect(0, 1).left(), grid->IndicatorWidth());
  Press(Qt::Key_Home);
  EXPECT_EQ(bar->value(), 0);
  EXPECT_EQ(grid->CellRect(0, 0).left(), grid->IndicatorWidth());
}

}  // namespace
}  // namespace dbwtest

namespace dbwtest {
namespace {

// The wheel over an untouched new record lands where Down and Up do.
TEST_F(GridTest, WheelOverAnUntouchedNewRecordLandsWhereTheArrowsDo) {
  const QPoint inside = grid->viewport()->rect().center();
  // A positive count turns the wheel towards the first record and a negative one towards the last,
  // 120 units for each notch.
  auto wheel = [&](int notches) {
    QWheelEvent event(QPointF(inside), QPointF(grid->viewport()->mapToGlobal(inside)), QPoint(),
                      QPoint(0, 120 * notches), Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase,
                      false);
    QApplication::sendEvent(grid->viewport(), &event);
  };
  // The new record stands in front of record 3 or after record 5, and the first notch leads to its
  // neighbor. From in front of 3, two notches down pass 3 and land on 4; from after 5, two up pass
  // 5 and also land on 4.
  const struct {
    const char* Name;
    bool Append;
    int Notches;  // negative: towards the end
    int RecNo;
  } cases[] = {
      {"inserted, one down", false, -1, 3},
      {"inserted, two down", false, -2, 4},
      {"inserted, one up", false, 1, 2},
      {"appended, one up", true, 1, 5},
      {"appended, two up", true, 2, 4},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    dataset->First();
    dataset->MoveBy(2);
    if (c.Append) {
      // Down opens a new record only from the last one, so the test has to go there first.
      Press(Qt::Key_End, Qt::ControlModifier);
      Press(Qt::Key_Down);
    } else {
      Press(Qt::Key_Insert);
    }
    ASSERT_EQ(dataset->State(), ds::dsInsert);
    wheel(c.Notches);
    EXPECT_EQ(dataset->State(), ds::dsBrowse);
    EXPECT_EQ(dataset->RowCount(), 5);
    EXPECT_EQ(dataset->RecNo(), c.RecNo);
  }
  // Down from an untouched appended record stays on it, and so does the wheel.
  Press(Qt::Key_End, Qt::ControlModifier);
  Press(Qt::Key_Down);
  wheel(-1);
  EXPECT_EQ(dataset->State(), ds::dsInsert);
  Press(Qt::Key_Escape);
}

}  // namespace
}  // namespace dbwtest

namespace dbwtest {
namespace {

// The keyboard coming back to the grid while its editor is open (Tab into
// it, or the window shown again) goes on into the editor: nothing typed next
// is lost.
TEST_F(GridTest, FocusReturningToTheGridWithTheEditorOpenKeepsTheTyping) {
  Press(Qt::Key_Down);
  Press(Qt::Key_F2);
  ASSERT_TRUE(EditorShown());
  Type("X");
  for (Qt::FocusReason reason : {Qt::TabFocusReason, Qt::BacktabFocusReason, Qt::OtherFocusReason}) {
    // The grid is asked to take the focus, but the open editor must end up with it. Its text must
    // not be left selected either, or the next Y would replace it; three rounds therefore give X
    // and three Ys.
    grid->setFocus(reason);
    QApplication::processEvents();
    EXPECT_EQ(QApplication::focusWidget(), grid->InplaceEditor()) << reason;
    Type("Y");
  }
  EXPECT_EQ(EditorText(), "XYYY");
  Press(Qt::Key_Return);
  EXPECT_FALSE(EditorShown());
  EXPECT_EQ(Current("MS"), "XYYY");
  // Hiding the editor still leaves the keyboard with the grid.
  EXPECT_EQ(QApplication::focusWidget(), grid);
}

}  // namespace
}  // namespace dbwtest

namespace dbwtest {
namespace {

// The editor opens on the current cell, wherever it last stood: opened by
// F2 after a move, and by typing on a record appended by Tab past the last
// column (already being edited, so no edit starts to place it again).
TEST_F(GridTest, EditorOpensOnTheCurrentCell) {
  // Finds the grid row the editor covers by comparing its rectangle with the selected column's
  // cells, each less one pixel at the right and bottom. The result is -1 when the editor stands on
  // none of them.
  auto editor_row = [&] {
    const QRect editor = grid->InplaceEditor()->geometry();
    for (int row = 0; row <= grid->VisibleRowCount(); ++row)
      if (grid->CellRect(row, grid->SelectedIndex()).adjusted(0, 0, -1, -1) == editor) return row;
    return -1;
  };
  Press(Qt::Key_F2);
  ASSERT_TRUE(EditorShown());
  EXPECT_EQ(editor_row(), 0);
  Press(Qt::Key_Escape);
  // The editor last stood on row 0 of the first column. Down and Tab move the current cell while
  // it is closed, so F2 has to place it anew on row 1 of the second column.
  Press(Qt::Key_Down);
  Press(Qt::Key_Tab);
  Press(Qt::Key_F2);
  ASSERT_TRUE(EditorShown());
  EXPECT_EQ(grid->SelectedIndex(), 1);
  EXPECT_EQ(editor_row(), 1);
  Press(Qt::Key_Escape);

  Press(Qt::Key_End, Qt::ControlModifier);
  Type("1");
  // The second column is still selected, so Tab leaves record 5 past its last column and opens a
  // new record with the first column selected.
  Press(Qt::Key_Tab);
  ASSERT_EQ(dataset->State(), ds::dsInsert);
  ASSERT_EQ(grid->SelectedIndex(), 0);
  Type("W");
  ASSERT_TRUE(EditorShown());
  // The grid may have scrolled to make room for the new record, so the expected row is asked of
  // the grid and not given as a number.
  EXPECT_EQ(editor_row(), grid->CurrentRow());
  EXPECT_EQ(EditorText(), "W");
}

}  // namespace
}  // namespace dbwtest
