// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "dataset/TField.h"
#include "engine/TIlvarDataset.h"
#include "platform/Errors.h"
#include "platform/Messages.h"
#include "tests/engine/TIlvarDatasetTestTable.h"
#include "tests/support/ErrorOf.h"
#include "tests/support/MessageRecorder.h"

namespace ilvar::testing {
namespace {

using testsupport::ErrorOf;


// Checks how a dataset moves over the records of its store, numbers, filters and bookmarks them,
// and opens and closes, using small tables built in memory. A test hands the bytes to TTestTable
// and opens it, then either calls GetRecord on a spare buffer or moves with calls such as Next and
// SetRecNo. InternalFirst and InternalLast put the position outside the records, so the next step
// inwards delivers the first or last one. Errors are read as text through ErrorOf, or through a
// message recorder where they arise in a destructor. ThreeGrades supplies records A, B and C,
// numbered 1 to 3.
std::string ThreeGrades() { return GradeTable({{"A", 7.85}, {"B", 7.9}, {"C", 8.1}}); }

TEST(TIlvarDatasetCore, EmptyTableReadsEndOfFileForEveryModeWithoutError) {
  TTestTable table(GradeTable({}));
  table.Open();
  EXPECT_EQ(table.RecordCount(), 0);
  EXPECT_TRUE(table.IsEmpty());
  for (ds::TGetMode mode : {ds::gmCurrent, ds::gmNext, ds::gmPrior}) {
    // Even gmPrior answers end of file and not beginning of file when there are no records, and
    // asking for a check raises nothing.
    EXPECT_EQ(table.GetRecord(table.TempBuffer(), mode, true), ds::grEOF);
  }
  EXPECT_TRUE(table.FieldByName("MS")->IsNull());
  EXPECT_TRUE(table.FieldByName("KOEF")->IsNull());
}

TEST(TIlvarDatasetCore, CurrentRecordBeforeTheFirstRaisesOnlyWhenChecked) {
  TTestTable table(ThreeGrades());
  table.Open();
  table.InternalFirst();
  // The table has records, but the position is before the first. The last argument decides whether
  // that comes back as a result code or as an exception.
  EXPECT_EQ(table.GetRecord(table.TempBuffer(), ds::gmCurrent, false), ds::grError);
  EXPECT_EQ(ErrorOf([&] { table.GetRecord(table.TempBuffer(), ds::gmCurrent, true); }),
            "T: Number of records is equal to 0");
}

TEST(TIlvarDatasetCore, CracksDeliverTheFirstAndLastRecord) {
  TTestTable table(ThreeGrades());
  table.Open();
  ds::TRecordBuffer buffer = table.TempBuffer();

  table.InternalLast();
  // The failed step must not move the position: the gmPrior that follows still delivers record 3.
  EXPECT_EQ(table.GetRecord(buffer, ds::gmNext, true), ds::grEOF);
  ASSERT_EQ(table.GetRecord(buffer, ds::gmPrior, true), ds::grOK);
  EXPECT_EQ(table.Trailer(buffer).RecordNumber, 3);
  // Record numbers start at 1 and VisibleRecords at 0, so number 3 is found at index 2.
  EXPECT_EQ(table.Trailer(buffer).Handle, table.VisibleRecords[2]);
  EXPECT_EQ(table.Trailer(buffer).BookmarkFlag, ds::bfCurrent);

  table.InternalFirst();
  // The same from the other end: stepping back is refused without moving, and stepping forward
  // gives record 1.
  EXPECT_EQ(table.GetRecord(buffer, ds::gmPrior, true), ds::grBOF);
  ASSERT_EQ(table.GetRecord(buffer, ds::gmNext, true), ds::grOK);
  EXPECT_EQ(table.Trailer(buffer).RecordNumber, 1);
}

TEST(TIlvarDatasetCore, WalksTheRecordsInStoreOrder) {
  TTestTable table(ThreeGrades());
  table.Open();
  EXPECT_EQ(table.RecordCount(), 3);
  EXPECT_EQ(Column(table, "MS"), "A,B,C");
  table.Last();
  EXPECT_EQ(table.RecNo(), 3);
  table.Prior();
  EXPECT_EQ(table.FieldByName("MS")->AsString(), "B");
}

TEST(TIlvarDatasetCore, SetRecNoClampsAndIgnoresTheCurrentNumber) {
  TTestTable table(ThreeGrades());
  int scrolls = 0;
  table.BeforeScroll = [&](ds::TDataSet&) { ++scrolls; };
  table.Open();
  table.SetRecNo(2);
  EXPECT_EQ(table.FieldByName("MS")->AsString(), "B");

  // Opening and the first move may have counted scrolls, so the counter starts afresh for the
  // checks below.
  scrolls = 0;
  table.SetRecNo(2);
  EXPECT_EQ(scrolls, 0);

  // Numbers out of range go to the nearest end: 0 becomes 1, and 8 becomes 3. Each is a real move,
  // from 2 to 1 and from 1 to 3, hence two scrolls.
  table.SetRecNo(0);
  EXPECT_EQ(table.RecNo(), 1);
  table.SetRecNo(3 + 5);
  EXPECT_EQ(table.RecNo(), 3);
  EXPECT_EQ(table.FieldByName("MS")->AsString(), "C");
  EXPECT_EQ(scrolls, 2);
}

// The buffers of an empty window hold no record: the last one deleted must
// not show through.
TEST(TIlvarDatasetCore, EmptyDatasetHasNoRecordNumberAndNoUpdateStatus) {
  TTestTable empty(GradeTable({}));
  empty.Open();
  EXPECT_EQ(empty.RecNo(), -1);

  TTestTable table(GradeTable({{"A", 1}, {"B", 2}}));
  table.Open();
  // The first deletion leaves B as the current record, so a second one is needed to empty the
  // table.
  table.Delete();
  table.Delete();
  ASSERT_TRUE(table.IsEmpty());
  EXPECT_EQ(table.RecNo(), -1);
  EXPECT_EQ(table.UpdateStatus(), ds::usUnmodified);
}

TEST(TIlvarDatasetCore, BookmarkOfAFilteredOutRecordIsInvalidAndLeavesThePosition) {
  TTestTable table(ThreeGrades());
  table.Open();
  table.SetRecNo(3);
  const ds::TBookmark hidden = table.GetBookmark();
  ASSERT_EQ(static_cast<int>(hidden.size()), kBookmarkSize);
  EXPECT_TRUE(table.BookmarkValid(hidden));

  // The filter reads the field through the dataset it is given, which has to show the record under
  // test and not the current one.
  table.OnFilterRecord = [](ds::TDataSet& dataset, bool& accept) {
    accept = dataset.FieldByName("MS")->AsString() != "C";
  };
  table.SetFiltered(true);
  table.SetRecNo(2);
  EXPECT_FALSE(table.BookmarkValid(hidden));
  // Going to a bookmark that is not valid is silently ignored; the position stays on B.
  table.GotoBookmark(hidden);
  EXPECT_EQ(table.RecNo(), 2);
  EXPECT_EQ(table.FieldByName("MS")->AsString(), "B");

  // The same bookmark works again without the filter, so it stands for the record and not for a
  // row number among the visible ones.
  table.SetFiltered(false);
  table.GotoBookmark(hidden);
  EXPECT_EQ(table.FieldByName("MS")->AsString(), "C");
}

TEST(TIlvarDatasetCore, BookmarksCompareByRecordAndAbsentOnesComeFirst) {
  TTestTable table(ThreeGrades());
  table.Open();
  const ds::TBookmark first = table.GetBookmark();
  table.Next();
  const ds::TBookmark second = table.GetBookmark();
  table.First();
  EXPECT_EQ(table.CompareBookmarks(first, table.GetBookmark()), 0);
  EXPECT_EQ(table.CompareBookmarks({}, {}), 0);
  EXPECT_EQ(table.CompareBookmarks({}, first), -1);
  EXPECT_EQ(table.CompareBookmarks(first, {}), 1);
  // Which of two records comes first is left open; what counts is that they differ and that
  // swapping them turns the sign.
  const int order = table.CompareBookmarks(first, second);
  EXPECT_NE(order, 0);
  EXPECT_EQ(table.CompareBookmarks(second, first), -order);
}

TEST(TIlvarDatasetCore, NewRecordHasNumberMinusOneUntilItIsAppended) {
  TTestTable table(ThreeGrades());
  table.Open();
  table.SetRecNo(2);
  table.Insert();
  EXPECT_EQ(table.RecNo(), -1);
  table.FieldByName("MS")->SetAsString("N");
  table.Post();
  // The record was inserted while at number 2 but is added at the end of the store, so it gets
  // number 4.
  EXPECT_EQ(table.RecNo(), 4);
  EXPECT_EQ(table.RecordCount(), 4);
  EXPECT_EQ(Column(table, "MS"), "A,B,C,N");
}

TEST(TIlvarDatasetCore, ClosingWithAnAttachedCloneFailsAndStaysOpen) {
  TTestTable table(ThreeGrades());
  table.Open();
  table.Next();
  // A null entry is enough to stand for an attached clone here, because the refusal depends on the
  // list not being empty.
  table.Clones.push_back(nullptr);
  EXPECT_EQ(ErrorOf([&] { table.Close(); }),
            "T: Cloned tables are not closed before source dataset is closed!");
  // The refusal has to come before anything is torn down: the table is still open and still on B.
  EXPECT_TRUE(table.Active());
  EXPECT_EQ(table.FieldByName("MS")->AsString(), "B");
  // The list is emptied so that the close can succeed.
  table.Clones.clear();
  table.Close();
  EXPECT_FALSE(table.Active());
}

TEST(TIlvarDatasetCore, DestroyingWithAnAttachedCloneClosesAndReportsTheRefusal) {
  testsupport::TMessageRecorder messages;
  {
    auto table = std::make_unique<TTestTable>(ThreeGrades());
    table->Open();
    table->Next();
    table->Clones.push_back(nullptr);
    // The refusal arises inside the destructor, where an exception cannot be let out, so it is
    // expected as a reported message instead.
    table.reset();
  }
  EXPECT_EQ(
      messages.Errors,
      std::vector<std::string>{"T: Cloned tables are not closed before source dataset is closed!"});
}

TEST(TIlvarDatasetCore, DestroyingADatasetWhoseBeforeCloseFailsStillCloses) {
  testsupport::TMessageRecorder messages;
  // Declared outside the block because AfterClose sets it while the table is being destroyed.
  bool closed = false;
  {
    TTestTable table(ThreeGrades());
    table.Open();
    // The exception would stop an ordinary close; during destruction it is reported and the
    // closing goes on, as AfterClose shows.
    table.BeforeClose = [](ds::TDataSet&) { throw std::runtime_error("keep me open"); };
    table.AfterClose = [&](ds::TDataSet&) { closed = true; };
  }
  EXPECT_EQ(messages.Errors, std::vector<std::string>{"keep me open"});
  EXPECT_TRUE(closed);
}

TEST(TIlvarDatasetCore, FloatColumnsGetTheEngineFormatAndCurrencyKeepsItsOwn) {
  TTableBytes bytes;
  bytes.Field("XXX.KOEF f").Field("XXX.PRICE c");
  bytes.Row({Fixed(7850.0), Fixed(12.5)}).Row({Fixed(7.85), Fixed(0.0)});
  TTestTable table(bytes.Bytes());
  table.Open();
  auto* koef = dynamic_cast<ds::TFloatField*>(table.FieldByName("KOEF"));
  auto* price = dynamic_cast<ds::TFloatField*>(table.FieldByName("PRICE"));
  ASSERT_NE(koef, nullptr);
  ASSERT_NE(price, nullptr);
  // Up to six decimals are shown and trailing zeros are dropped, so 7850.0 reads "7850" and 7.85
  // reads "7,85" with a decimal comma.
  EXPECT_EQ(koef->DisplayFormat(), "0.######");
  EXPECT_EQ(price->DisplayFormat(), "");
  EXPECT_TRUE(price->Currency());
  EXPECT_EQ(koef->DisplayText(), "7850");
  table.Next();
  EXPECT_EQ(koef->DisplayText(), "7,85");
}

TEST(TIlvarDatasetCore, FieldObjectsMadeInAdvanceKeepTheirDisplayFormat) {
  TTestTable table(ThreeGrades());
  auto koef = std::make_unique<ds::TFloatField>("KOEF");
  koef->SetDisplayFormat("0.00");
  table.AddField(std::make_unique<ds::TStringField>("MS", 20));
  // The dataset takes ownership of the field, so a plain pointer is kept for the checks.
  ds::TField* own = table.AddField(std::move(koef));
  table.Open();
  EXPECT_EQ(dynamic_cast<ds::TFloatField*>(own)->DisplayFormat(), "0.00");
  EXPECT_EQ(own->DisplayText(), "7,85");
  table.Close();
  // Fields added by hand stay with the dataset after it closes.
  EXPECT_EQ(table.FieldCount(), 2);
}

TEST(TIlvarDatasetCore, FieldDefinitionsFollowTheStoreDescriptors) {
  TTableBytes bytes;
  bytes.Field("XXX.N l").Field("XXX.NAME A").Field("XXX.LONG s40").Field("XXX.NOTE m");
  TTestTable table(bytes.Bytes());
  table.Open();
  const ds::TFieldDefs& defs = table.FieldDefs();
  ASSERT_EQ(defs.Count(), 4);
  EXPECT_EQ(defs[0].DataType(), ds::ftSmallint);
  EXPECT_EQ(defs[1].DataType(), ds::ftString);
  EXPECT_EQ(defs[1].Size(), 10);
  EXPECT_EQ(defs[2].DataType(), ds::ftString);
  EXPECT_EQ(defs[2].Size(), 40);
  EXPECT_EQ(defs[3].DataType(), ds::ftMemo);
  EXPECT_FALSE(defs[0].Required());
  // The small integer takes 2 bytes and NAME its 10 characters plus one more. LONG takes a string
  // slot whose size does not depend on its 40 characters, and NOTE a blob slot.
  EXPECT_EQ(table.RecordSize, 2 + 11 + kStringSlotSize + kBlobSlotSize);
  EXPECT_EQ(table.RecordBufferSize, table.RecordSize + table.CalcFieldsSize() + kTrailerSize);
}

TEST(TIlvarDatasetCore, RefusesARecordTooLargeForItsBuffers) {
  TTableBytes bytes;
  // Each of the 1900 fields adds 36 bytes to the record, which gives the 68400 in the message.
  for (int i = 0; i < 1900; ++i) bytes.Field("XXX.F" + std::to_string(i) + " Z");
  TTestTable table(bytes.Bytes());
  EXPECT_EQ(ErrorOf([&] { table.Open(); }), "T: Record is too large to open (68400 bytes)");
  EXPECT_FALSE(table.Active());
}

TEST(TIlvarDatasetCore, VersionIgnoresAssignments) {
  TTestTable table;
  // The setter accepts the text and drops it.
  table.SetVersion("x");
  EXPECT_EQ(table.Version(), "IlvarDB Engine v5.8");
}

TEST(TIlvarDatasetCore, StoreOutlivesCloseAndOpenWithoutStoreFails) {
  TTestTable table(ThreeGrades());
  EXPECT_FALSE(table.IsCursorOpen());
  EXPECT_EQ(ErrorOf([&] { table.CheckOpen(); }), "T: Cannot do this operation on closed dataset");
  table.Open();
  // Closing ends the view of the records but keeps the store: the cursor still counts as open and
  // CheckOpen passes, although the record count is 0.
  table.Close();
  EXPECT_TRUE(table.IsCursorOpen());
  EXPECT_EQ(table.RecordCount(), 0);
  table.CheckOpen();

  table.SetBytes("broken");
  EXPECT_EQ(ErrorOf([&] { table.Open(); }), "T: Error opening table: Buffer structure corruption!");
  EXPECT_FALSE(table.Active());
  // A failed load leaves no store behind, not even the one from the earlier successful open.
  EXPECT_FALSE(table.IsCursorOpen());
}

TEST(TIlvarDatasetCore, CallbackReportsThroughTheEvent) {
  TTestTable table;
  std::vector<int> seen;
  table.OnCallback = [&](TIlvarDataset& sender, std::int32_t percent) {
    // Compared by address, as the handler must receive the dataset itself.
    EXPECT_EQ(&sender, &table);
    seen.push_back(percent);
  };
  table.DoCallback(0);
  table.DoCallback(100);
  EXPECT_EQ(seen, (std::vector<int>{0, 100}));
}

}  // namespace
}  // namespace ilvar::testing
