// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>

#include "platform/Errors.h"
#include "tests/dataset/TestSupport.h"

namespace dstest {
namespace {

// A grade table of `rows` records watched by a five-row grid link.
class NavigationTest : public ::testing::Test {
 protected:
  // Leaves the dataset closed, so a test can hook events or disable controls before Open. The row
  // count is set before the link is attached, and attaching to a closed dataset records nothing:
  // after Open the grid has heard "active" alone.
  void Build(int rows, int grid_rows = 5) {
    dataset = MakeGrades(rows);
    source = std::make_unique<ds::TDataSource>(dataset.get());
    grid.SetBufferCount(grid_rows);
    grid.SetDataSource(source.get());
  }
  // Takes the chain apart from the link end, the reverse of Build. The source was built on a raw
  // dataset pointer and the grid on a raw source pointer, so each is let go before what it points
  // to is destroyed.
  void TearDown() override {
    grid.SetDataSource(nullptr);
    source.reset();
    dataset.reset();
  }
  // MakeGrades names its rows R1, R2 and so on, so this text tells which record is active. It
  // needs an open dataset, because the default fields exist only while it is open.
  std::string Current() { return dataset->FieldByName("NAME")->AsString(); }

  Strings events;
  std::unique_ptr<TMemDataSet> dataset;
  std::unique_ptr<ds::TDataSource> source;
  TRecordingLink grid;
};

TEST_F(NavigationTest, OpenFillsTheWindowFromTheStartAndCloseEmptiesIt) {
  Build(10);

  // Hooked before Open so that the log begins with BeforeOpen. The handlers keep filling the
  // fixture's events, which is why later steps clear it instead of hooking again.
  RecordEvents(*dataset, events);
  dataset->Open();
  EXPECT_EQ(events, (Strings{"BeforeOpen", "AfterOpen", "AfterScroll"}));
  EXPECT_EQ(dataset->State(), ds::dsBrowse);
  EXPECT_TRUE(dataset->Bof());
  EXPECT_FALSE(dataset->Eof());
  EXPECT_EQ(dataset->RecNo(), 1);
  EXPECT_EQ(grid.Rows("NAME"), (Strings{"R1", "R2", "R3", "R4", "R5"}));
  EXPECT_EQ(grid.heard, (Strings{"active"}));

  events.clear();
  dataset->Close();
  EXPECT_EQ(events, (Strings{"BeforeClose", "AfterClose"}));
  EXPECT_FALSE(dataset->Active());
  EXPECT_EQ(grid.heard.back(), "inactive");
  EXPECT_EQ(grid.RecordCount(), 0);
  EXPECT_EQ(dataset->FieldCount(), 0);  // default fields go with the close
}

TEST_F(NavigationTest, FailedOpenLeavesTheDatasetClosedAndOpenable) {
  Build(3);

  RecordEvents(*dataset, events);
  dataset->log_hooks = true;
  // The hook throws from inside InternalOpen. InternalClose must still run to undo a half-done
  // open, while AfterOpen must not fire, so the event log stops at BeforeOpen.
  dataset->on_internal_open = [] { throw plat::EDatabaseError("Table1: cannot load"); };
  EXPECT_EQ(ErrorOf([&] { dataset->Open(); }), "Table1: cannot load");
  EXPECT_FALSE(dataset->Active());
  EXPECT_EQ(dataset->State(), ds::dsInactive);
  EXPECT_EQ(events, (Strings{"BeforeOpen"}));
  EXPECT_EQ(dataset->hook_log, (Strings{"InternalOpen", "InternalClose"}));

  // With the hook gone the same object opens normally, which shows that the failed attempt left no
  // half-made fields or buffers behind.
  dataset->on_internal_open = nullptr;
  dataset->Open();
  EXPECT_EQ(grid.Rows("ID"), (Strings{"1", "2", "3"}));
}

TEST_F(NavigationTest, RefusedCloseLeavesTheDatasetOpenAndUnchanged) {
  Build(8);
  dataset->Open();
  dataset->MoveBy(2);
  // The refusal comes from InternalClose, so the window and the active record must still be intact
  // at that point. Had they been dropped first, Current() could not read R3 afterwards.
  dataset->on_internal_close = [] { throw plat::EDatabaseError("Table1: clones are open"); };
  EXPECT_EQ(ErrorOf([&] { dataset->Close(); }), "Table1: clones are open");
  EXPECT_TRUE(dataset->Active());
  EXPECT_EQ(Current(), "R3");
  EXPECT_EQ(grid.Rows("ID"), (Strings{"1", "2", "3", "4", "5"}));
  // The dataset is still open here, so the hook is removed before TearDown destroys it; a close at
  // that point would otherwise throw again.
  dataset->on_internal_close = nullptr;
}

TEST_F(NavigationTest, EmptyDatasetIsAtBothCracks) {
  Build(0);
  dataset->Open();
  EXPECT_TRUE(dataset->Bof());
  EXPECT_TRUE(dataset->Eof());
  EXPECT_TRUE(dataset->IsEmpty());
  // MoveBy returns the number of records really moved, so with no rows it is 0 in both directions.
  EXPECT_EQ(dataset->MoveBy(1), 0);
  EXPECT_EQ(dataset->MoveBy(-1), 0);
  dataset->Last();
  EXPECT_TRUE(dataset->Bof());
  EXPECT_TRUE(dataset->Eof());
  // The fields exist although there is no record to read, and they answer null instead of failing.
  // The bookmark is empty for the same reason.
  EXPECT_TRUE(dataset->FieldByName("NAME")->IsNull());
  EXPECT_TRUE(dataset->GetBookmark().empty());
}

TEST_F(NavigationTest, EofAndBofAreSetOnlyByAMovePastTheEnds) {
  Build(4);
  dataset->Open();
  Strings walked;
  // Standing on the last record is not yet Eof. Three calls of Next go from R1 to R4 with Eof
  // still false, so the body runs for R4 too; the fourth finds no record and sets the flag.
  while (!dataset->Eof()) {
    walked.push_back(Current());
    dataset->Next();
  }
  EXPECT_EQ(walked, (Strings{"R1", "R2", "R3", "R4"}));
  EXPECT_EQ(Current(), "R4");  // the move that found the end left the record
  EXPECT_EQ(dataset->MoveBy(1), 0);

  // Last sets Eof at once, unlike arriving on the last record with Next. Bof stays false until a
  // Prior fails to move, so the backward loop also visits all four records.
  dataset->Last();
  EXPECT_TRUE(dataset->Eof());
  EXPECT_FALSE(dataset->Bof());
  Strings back;
  while (!dataset->Bof()) {
    back.push_back(Current());
    dataset->Prior();
  }
  EXPECT_EQ(back, (Strings{"R4", "R3", "R2", "R1"}));

  dataset->First();
  // From R1 only three records lie ahead, so a request for 100 moves 3, stops on R4 and sets Eof.
  // The result carries the sign of the direction, hence -3 on the way back.
  EXPECT_EQ(dataset->MoveBy(100), 3);
  EXPECT_TRUE(dataset->Eof());
  EXPECT_EQ(dataset->MoveBy(-100), -3);
  EXPECT_TRUE(dataset->Bof());
  EXPECT_EQ(Current(), "R1");
}

TEST_F(NavigationTest, GridWindowScrollsByOneRecordAtItsEdges) {
  Build(20);
  dataset->Open();
  grid.heard.clear();
  // The count is taken after Open has filled the window, so the differences below belong to the
  // moves alone.
  const std::int64_t reads = dataset->records_read;
  // Four moves take the active slot from 0 to 4 while the window stays on records 1 to 5, hence
  // the distance 0 in each "scrolled" message.
  for (int i = 0; i < 4; ++i) dataset->Next();
  EXPECT_EQ(dataset->records_read, reads);  // inside the window nothing is read
  EXPECT_EQ(grid.ActiveRecord(), 4);
  // Every move first asks the links to finish their edits.
  EXPECT_EQ(grid.heard, (Strings{"check", "scrolled 0", "check", "scrolled 0", "check",
                                 "scrolled 0", "check", "scrolled 0"}));

  grid.heard.clear();
  // R5 is in the last slot, so the window has to shift: R1 drops out, and R6 is the single record
  // read.
  dataset->Next();
  EXPECT_EQ(dataset->records_read, reads + 1);
  EXPECT_EQ(grid.heard, (Strings{"check", "scrolled 1"}));
  EXPECT_EQ(grid.Rows("ID"), (Strings{"2", "3", "4", "5", "6"}));
  EXPECT_EQ(Current(), "R6");

  dataset->Last();
  EXPECT_EQ(grid.Rows("ID"), (Strings{"16", "17", "18", "19", "20"}));
  EXPECT_EQ(grid.ActiveRecord(), 4);
  // Last filled the window with 16 to 20 and put R20 in slot 4. Four steps back reach R16 in slot
  // 0 without shifting, so the next Prior is the one that scrolls by -1.
  for (int i = 0; i < 4; ++i) dataset->Prior();
  EXPECT_EQ(grid.ActiveRecord(), 0);
  grid.heard.clear();
  dataset->Prior();
  EXPECT_EQ(grid.heard, (Strings{"check", "scrolled -1"}));
  EXPECT_EQ(grid.Rows("ID"), (Strings{"15", "16", "17", "18", "19"}));
  EXPECT_EQ(Current(), "R15");
}

TEST_F(NavigationTest, NarrowLinkKeepsTheActiveRecordInItsView) {
  Build(20);
  TRecordingLink edit;  // one row, as an edit control
  edit.SetDataSource(source.get());
  dataset->Open();
  // The dataset keeps one window, as wide as its widest link needs, and a narrower link looks at a
  // part of it. R4 is in slot 3 of the grid's window but in row 0 of the edit's own view.
  dataset->MoveBy(3);
  EXPECT_EQ(edit.ActiveRecord(), 0);
  EXPECT_EQ(edit.Rows("NAME"), (Strings{"R4"}));
  edit.heard.clear();
  // Each link hears how far its own view moved. Going from R4 to R6 shifts the window by one and
  // the active slot by one more, so the one-row view has moved by 2.
  dataset->MoveBy(2);
  EXPECT_EQ(edit.heard, (Strings{"check", "scrolled 2"}));
  EXPECT_EQ(edit.Rows("NAME"), (Strings{"R6"}));
  EXPECT_EQ(grid.Rows("ID"), (Strings{"2", "3", "4", "5", "6"}));
  // The local link dies at the end of the test body, before TearDown runs, so it is detached here
  // while the source is still alive.
  edit.SetDataSource(nullptr);
}

TEST_F(NavigationTest, ResyncCentredPutsTheRecordInTheMiddleOfTheWindow) {
  Build(20);
  dataset->Open();
  // With five rows the middle is slot 2, so two records are read on each side of R10. For R20
  // nothing follows, and the free rows are filled from before it.
  dataset->SetRecNo(10);
  EXPECT_EQ(Current(), "R10");
  EXPECT_EQ(grid.Rows("ID"), (Strings{"8", "9", "10", "11", "12"}));
  EXPECT_EQ(grid.ActiveRecord(), 2);
  dataset->SetRecNo(20);  // near the end the window fills from before
  EXPECT_EQ(grid.Rows("ID"), (Strings{"16", "17", "18", "19", "20"}));
  EXPECT_EQ(grid.ActiveRecord(), 4);
}

TEST_F(NavigationTest, ResyncRereadsTheWindowAfterAChangeUnderIt) {
  Build(10);
  dataset->Open();
  dataset->MoveBy(2);  // R3 active in slot 2
  // Row indexes count from 0, so this removes R3. R4 moves up to index 2, the value given to
  // SetCursor on the next step.
  dataset->RemoveRow(2);
  dataset->SetCursor(2);  // the dataset's cursor now names R4
  grid.heard.clear();
  // Resync without flags rebuilds the window around the dataset's cursor, not around the records
  // it held. The links hear one "changed" and no "check", since this is not a move.
  dataset->Resync({});
  EXPECT_EQ(grid.heard, (Strings{"changed"}));
  EXPECT_EQ(Current(), "R4");
  EXPECT_EQ(grid.ActiveRecord(), 2);  // the active slot is kept
  EXPECT_EQ(grid.Rows("ID"), (Strings{"1", "2", "4", "5", "6"}));
}

TEST_F(NavigationTest, ResyncFromBeforeTheFirstRecordMakesTheFirstCurrent) {
  Build(10);
  dataset->Open();
  dataset->MoveBy(6);
  // Index -1 stands before the first row and 10 after the last of ten. Without rmExact, Resync
  // settles for the nearest record on the inner side, R1 or R10.
  dataset->SetCursor(-1);  // as after a rebuild that lost the current record
  dataset->Resync({});
  EXPECT_EQ(Current(), "R1");
  EXPECT_EQ(grid.Rows("ID"), (Strings{"1", "2", "3", "4", "5"}));

  dataset->SetCursor(10);  // after the last: the last record becomes current
  dataset->Resync({});
  EXPECT_EQ(Current(), "R10");
}

TEST_F(NavigationTest, ResyncEmptiesTheWindowWhenNoRecordIsLeft) {
  Build(3);
  dataset->Open();
  while (dataset->RowCount() > 0) dataset->RemoveRow(0);
  // No neighbour is left to fall back on, so the window becomes empty and both end flags are set,
  // as on a dataset opened without rows.
  dataset->Resync({});
  EXPECT_TRUE(dataset->IsEmpty());
  EXPECT_TRUE(dataset->Bof());
  EXPECT_TRUE(dataset->Eof());
  EXPECT_EQ(grid.RecordCount(), 0);
}

TEST_F(NavigationTest, ExactResyncOnAMissingRecordFails) {
  Build(5);
  dataset->Open();
  dataset->SetCursor(-1);
  // rmExact forbids falling back to a neighbour. The same cursor position that yields R1 in a
  // plain Resync is an error here.
  EXPECT_EQ(ErrorOf([&] { dataset->Resync({ds::rmExact}); }), "Table1: Record not found");
}

TEST_F(NavigationTest, BookmarkReturnsToItsRecordCentred) {
  Build(30);
  dataset->Open();
  dataset->SetRecNo(17);
  const ds::TBookmark mark = dataset->GetBookmark();
  ASSERT_EQ(mark.size(), 4u);
  dataset->First();

  RecordEvents(*dataset, events);
  dataset->GotoBookmark(mark);
  EXPECT_EQ(events, (Strings{"BeforeScroll", "AfterScroll"}));
  EXPECT_EQ(Current(), "R17");
  EXPECT_EQ(grid.Rows("ID"), (Strings{"15", "16", "17", "18", "19"}));

  EXPECT_TRUE(dataset->BookmarkValid(mark));
  EXPECT_EQ(dataset->CompareBookmarks(mark, dataset->GetBookmark()), 0);
  // An empty bookmark sorts before one that names a record, whichever side it is on; the equal
  // case above gives 0.
  EXPECT_EQ(dataset->CompareBookmarks({}, mark), -1);
  EXPECT_EQ(dataset->CompareBookmarks(mark, {}), 1);
  // Index 16 is R17. R18 takes over that index, yet the mark turns invalid, so a bookmark names
  // its record and not a position.
  dataset->RemoveRow(16);
  EXPECT_FALSE(dataset->BookmarkValid(mark));
  // This mark has two bytes instead of four, and it fails with an error. A well-formed mark whose
  // record is gone is passed over quietly, as the next test shows.
  EXPECT_EQ(ErrorOf([&] { dataset->GotoBookmark({1, 2}); }), "Table1: Record not found");
}

TEST_F(NavigationTest, BookmarkOfAVanishedRecordKeepsTheCurrentRecord) {
  Build(10);
  dataset->Open();
  dataset->SetRecNo(8);
  const ds::TBookmark mark = dataset->GetBookmark();
  dataset->First();
  // First filled the window with R1 to R5, so the cursor is at index 4, on R5, while R1 is active.
  // A failed jump that went on to resync from the cursor would make R5 current.
  ASSERT_EQ(dataset->Cursor(), 4);  // the cursor stands on the last record read
  dataset->RemoveRow(7);
  ASSERT_FALSE(dataset->BookmarkValid(mark));
  dataset->GotoBookmark(mark);
  EXPECT_EQ(Current(), "R1");
}

TEST_F(NavigationTest, RecNoIsClampedAndSettingTheSameNumberDoesNotScroll) {
  Build(12);
  dataset->Open();
  EXPECT_EQ(dataset->RecordCount(), 12);
  // Record numbers run from 1 to 12 here; 0 is raised to 1 and 17 lowered to 12 without an error.
  dataset->SetRecNo(0);
  EXPECT_EQ(dataset->RecNo(), 1);
  dataset->SetRecNo(17);
  EXPECT_EQ(dataset->RecNo(), 12);

  RecordEvents(*dataset, events);
  dataset->SetRecNo(12);
  EXPECT_TRUE(events.empty());
}

TEST_F(NavigationTest, WiderLinkGrowsTheWindowAroundTheActiveRecord) {
  Build(20, 1);
  dataset->Open();
  dataset->SetRecNo(18);
  EXPECT_EQ(grid.Rows("ID"), (Strings{"18"}));
  // A one-row window holds just R18. Growing it to five reads two records on each side and leaves
  // the active record as it was.
  grid.SetBufferCount(5);
  EXPECT_EQ(grid.Rows("ID"), (Strings{"16", "17", "18", "19", "20"}));
  EXPECT_EQ(Current(), "R18");
  // Shrinking must keep R18 inside the window. The checks accept either neighbour beside it, so
  // the choice of slot is left open.
  grid.SetBufferCount(2);
  EXPECT_EQ(Current(), "R18");
  const Strings rows = grid.Rows("ID");
  EXPECT_EQ(rows.size(), 2u);
  EXPECT_NE(std::find(rows.begin(), rows.end(), "18"), rows.end());
  dataset->Next();
  EXPECT_EQ(Current(), "R19");
}

TEST_F(NavigationTest, NarrowLinkShowsTheWholeWindowAfterTheWideOneShrinksToItsSize) {
  Build(20, 6);
  TRecordingLink panel;  // three rows
  panel.SetBufferCount(3);
  panel.SetDataSource(source.get());
  dataset->Open();
  dataset->MoveBy(5);
  // MoveBy(5) put R6 in slot 5 and the panel's view on slots 3 to 5. Stepping back to R5 stays
  // inside that view, so the panel still starts three slots into the window.
  dataset->Prior();
  ASSERT_EQ(panel.Rows("ID"), (Strings{"4", "5", "6"}));
  panel.heard.clear();
  // The window shrinks to 3, 4, 5 with R5 in its last slot. The panel is now as wide as the
  // window, so its offset must return to 0; a kept offset would point past the end.
  grid.SetBufferCount(3);
  EXPECT_EQ(panel.heard, (Strings{"changed"}));  // its rows are others now
  EXPECT_EQ(Current(), "R5");
  EXPECT_EQ(grid.Rows("ID"), (Strings{"3", "4", "5"}));
  EXPECT_EQ(panel.Rows("ID"), (Strings{"3", "4", "5"}));
  EXPECT_EQ(panel.ActiveRecord(), 2);
  panel.SetDataSource(nullptr);
}

TEST_F(NavigationTest, DisabledControlsHearOneChangeWhenEnabledAgain) {
  Build(10);
  dataset->Open();
  grid.heard.clear();
  // Disabling is counted: two calls need two EnableControls, and the first of them still sends
  // nothing.
  dataset->DisableControls();
  dataset->DisableControls();
  for (int i = 0; i < 7; ++i) dataset->Next();
  dataset->EnableControls();
  EXPECT_TRUE(grid.heard.empty());
  // The seven moves from R1 to R8 are reported as one "changed", and the window has followed them
  // to records 4 to 8.
  dataset->EnableControls();
  EXPECT_EQ(grid.heard, (Strings{"changed"}));
  EXPECT_EQ(grid.Rows("ID"), (Strings{"4", "5", "6", "7", "8"}));
}

TEST_F(NavigationTest, DatasetOpenedWhileControlsAreDisabledShowsItsRowsWhenEnabled) {
  Build(10);
  dataset->DisableControls();
  dataset->Open();
  dataset->MoveBy(2);
  EXPECT_TRUE(grid.heard.empty());
  // The link never heard of the opening, so it must get "active" before "changed"; it then takes
  // over slot 2, where MoveBy left the active record.
  dataset->EnableControls();
  EXPECT_EQ(grid.heard, (Strings{"active", "changed"}));
  EXPECT_EQ(grid.Rows("ID"), (Strings{"1", "2", "3", "4", "5"}));
  EXPECT_EQ(grid.ActiveRecord(), 2);

  // Closed and opened again while disabled: the links hear the new layout.
  grid.heard.clear();
  dataset->DisableControls();
  dataset->Close();
  dataset->Open();
  // The link was active before and is active again, so it hears neither "inactive" nor "active".
  // One "layout" covers the fields that were destroyed and made anew.
  dataset->EnableControls();
  EXPECT_EQ(grid.heard, (Strings{"layout"}));
  EXPECT_EQ(grid.Rows("ID"), (Strings{"1", "2", "3", "4", "5"}));

  // Closed while disabled: only that the dataset is gone.
  grid.heard.clear();
  dataset->DisableControls();
  dataset->Close();
  dataset->EnableControls();
  EXPECT_EQ(grid.heard, (Strings{"inactive"}));
}

TEST_F(NavigationTest, ClosedDatasetRefusesToMove) {
  Build(3);
  // The refusal names the dataset, and it comes from First as well as from MoveBy.
  EXPECT_EQ(ErrorOf([&] { dataset->First(); }),
            "Table1: Cannot perform this operation on a closed dataset");
  EXPECT_EQ(ErrorOf([&] { dataset->MoveBy(1); }),
            "Table1: Cannot perform this operation on a closed dataset");
}

}  // namespace
}  // namespace dstest
