// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>

#include <ostream>
#include <stdexcept>
#include <string>
#include <utility>

#include "dataset/TField.h"
#include "engine/TIlvarDataset.h"
#include "platform/Errors.h"
#include "tests/engine/TIlvarDatasetTestTable.h"
#include "tests/support/ErrorOf.h"

namespace ilvar::testing {
namespace {

using testsupport::ErrorOf;

// Checks which records a table shows and in what order when an index, sort options or a filter is
// set, and where a posted record lands among them. The tests build a table from bytes, change one
// of these settings before or after Open, and read the MS column back as the visible order.
// Setting an index, sort option or filter on an open table rebuilds the visible list. The
// InKeyOrder flag ties the parts together: a sort raises it, a change that may break the order
// clears it, and searches depend on it being true to the list.
std::string Grades() { return GradeTable({{"st3", 7.85}, {"al", 2.7}, {"cu", 8.9}, {"zn", 7.1}}); }

TEST(TIlvarDatasetKeys, IndexOrdersAscendingDescendingAndBackToStoreOrder) {
  TTestTable table(Grades());
  table.Open();
  table.SetIndexFieldNames("KOEF");
  EXPECT_EQ(Column(table, "MS"), "al,zn,st3,cu");
  EXPECT_TRUE(table.InKeyOrder);

  table.SetSortOptions({vsoDescendSort});
  EXPECT_EQ(Column(table, "MS"), "cu,st3,zn,al");

  // The descending option is still set at this point, yet the store order comes back as it was.
  // Without a key there is nothing to sort by, so the option has no effect.
  table.SetIndexFieldNames("");
  EXPECT_EQ(Column(table, "MS"), "st3,al,cu,zn");
}

TEST(TIlvarDatasetKeys, IndexSetBeforeOpenOrdersAtOpen) {
  TTestTable table(Grades());
  table.SetIndexFieldNames("MS");
  table.Open();
  EXPECT_EQ(Column(table, "MS"), "al,cu,st3,zn");
  EXPECT_TRUE(table.InKeyOrder);
}

TEST(TIlvarDatasetKeys, SortWithoutCaseFollowsTheOption) {
  TTestTable table(GradeTable({{"b", 1}, {"B", 2}, {"a", 3}}));
  table.Open();
  // Comparing with case puts capitals first, so B comes before a and b.
  table.SetIndexFieldNames("MS");
  EXPECT_EQ(Column(table, "MS"), "B,a,b");
  table.SetSortOptions({vsoCaseInsensitive});
  // 'b' and 'B' are equal and keep their store order.
  EXPECT_EQ(Column(table, "MS"), "a,b,B");
  // Descending order is not the ascending one read backwards: equal keys keep their store order
  // here too, giving b,B and not B,b.
  table.SetSortOptions({vsoCaseInsensitive, vsoDescendSort});
  EXPECT_EQ(Column(table, "MS"), "b,B,a");
}

// The position follows the record, not the number. cu is third in the store and has the highest
// KOEF, 8.9, so it stays current and becomes number 4.
TEST(TIlvarDatasetKeys, ChangingTheIndexKeepsTheCurrentRecord) {
  TTestTable table(Grades());
  table.Open();
  table.SetRecNo(3);  // cu
  table.SetIndexFieldNames("KOEF");
  EXPECT_EQ(table.FieldByName("MS")->AsString(), "cu");
  EXPECT_EQ(table.RecNo(), 4);
}

TEST(TIlvarDatasetKeys, KeyListsWithCalcBlobOrMissingFieldsAreRefused) {
  TTableBytes bytes;
  bytes.Field("XXX.MS K").Field("XXX.NOTE m");
  TTestTable table(bytes.Bytes());
  table.AddField(std::make_unique<ds::TStringField>("MS", 20));
  table.AddField(std::make_unique<ds::TMemoField>("NOTE"));
  auto calc = std::make_unique<ds::TIntegerField>("CALC");
  calc->SetFieldKind(ds::fkCalculated);
  table.AddField(std::move(calc));
  auto extra = std::make_unique<ds::TIntegerField>("EXTRA");
  extra->SetFieldKind(ds::fkCalculated);
  table.AddField(std::move(extra));
  table.Open();

  for (const char* names : {"CALC", "NOTE", "MS;CALC", "EXTRA"}) {
    EXPECT_EQ(ErrorOf([&] { table.SetIndexFieldNames(names); }),
              "T: There are calc or BLOB fields in list of key fields")
        << names;
    // The refused text is still what the property returns, so the property alone does not tell
    // whether the table is sorted by it.
    EXPECT_EQ(table.IndexFieldNames(), names);
  }
  EXPECT_EQ(ErrorOf([&] { table.SetIndexFieldNames("NOSUCH"); }), "T: Field 'NOSUCH' not found");
  // A good list after the refusals starts afresh. MS had already been accepted as part of
  // "MS;CALC", and a count of 1 shows that it was not added to.
  table.SetIndexFieldNames("MS");
  EXPECT_EQ(table.KeySlots[TIlvarDataset::IndexKey]->KeyFieldCount, 1);
}

// The refused list keeps its text but was never sorted by: the old order
// must not pass for it, or a search would halve a list that is not in order.
TEST(TIlvarDatasetKeys, RefusedKeyListLeavesTheRecordsNotInKeyOrder) {
  TTableBytes bytes;
  bytes.Field("XXX.MS K").Field("XXX.KOEF f").Field("XXX.NOTE m");
  for (const auto& [name, koef] : {std::pair{"st3", 7.85}, {"al", 2.7}, {"cu", 8.9}, {"zn", 7.1}}) {
    bytes.Row({Text(name), Fixed(koef), Empty()});
  }
  TTestTable table(bytes.Bytes());
  table.SetIndexFieldNames("MS");
  table.Open();
  ASSERT_TRUE(table.InKeyOrder);
  EXPECT_EQ(ErrorOf([&] { table.SetIndexFieldNames("KOEF;NOTE"); }),
            "T: There are calc or BLOB fields in list of key fields");
  EXPECT_FALSE(table.InKeyOrder);
  // The list is still ordered by MS, so KOEF runs 2.7, 8.9, 7.85, 7.1. A halving search for 7.1
  // would meet a larger value in the middle, turn left and miss zn at the end. With the flag down,
  // the record is found.
  EXPECT_TRUE(table.Locate("KOEF", plat::TVariant(7.1), {}));
  EXPECT_EQ(table.FieldByName("MS")->AsString(), "zn");

  // Nor does a later rebuild sort by the part of the list that was accepted.
  table.SetSortOptions({});
  EXPECT_EQ(Column(table, "MS"), "st3,al,cu,zn");
  // Record 2 is al in store order. After the edit KOEF runs 7.85, 9.5, 8.9, 7.1, which is no key
  // order, and Locate must still find the changed record.
  table.SetRecNo(2);
  table.Edit();
  table.FieldByName("KOEF")->SetAsFloat(9.5);
  table.Post();
  EXPECT_TRUE(table.Locate("KOEF", plat::TVariant(9.5), {}));
  EXPECT_EQ(table.FieldByName("MS")->AsString(), "al");
}

TEST(TIlvarDatasetKeys, FilterShowsAcceptedRecordsAndClearingItMovesToTheFirst) {
  TTestTable table(Grades());
  table.OnFilterRecord = [](ds::TDataSet& dataset, bool& accept) {
    accept = dataset.FieldByName("KOEF")->AsFloat() > 7.8;
  };
  table.Open();
  table.SetFiltered(true);
  EXPECT_EQ(Column(table, "MS"), "st3,cu");
  EXPECT_EQ(table.RecordCount(), 2);

  // cu is current when the filter is removed. Unlike a change of index, this does not keep the
  // current record: the table goes to the first of all four.
  table.Last();
  table.SetFiltered(false);
  EXPECT_EQ(table.RecNo(), 1);
  EXPECT_EQ(table.RecordCount(), 4);
}

TEST(TIlvarDatasetKeys, FailingFilterRestoresTheStateAndPassesTheError) {
  TTestTable table(Grades());
  table.Open();
  table.OnFilterRecord = [](ds::TDataSet& dataset, bool& accept) {
    if (dataset.FieldByName("MS")->AsString() == "cu") throw std::runtime_error("filter failed");
    accept = true;
  };
  EXPECT_EQ(ErrorOf([&] { table.SetFiltered(true); }), "filter failed");
  EXPECT_EQ(table.State(), ds::dsBrowse);
  EXPECT_FALSE(table.ControlsDisabled());
  // st3 and al were accepted before cu threw, so the list holds those two and no record is
  // current. The state and the controls must be restored all the same, or the table would be stuck
  // in filtering.
  EXPECT_EQ(table.VisibleRecords.Count(), 2);
  EXPECT_EQ(table.CurrentIndex, -1);
}

// A rebuild disables the controls while it works, so an exception from a scroll event must not
// skip enabling them again. The list is complete in both cases, and cu is still current.
TEST(TIlvarDatasetKeys, ScrollEventsThatFailDuringARebuildLeaveTheControlsEnabled) {
  TTestTable table(Grades());
  table.Open();
  table.SetRecNo(3);
  table.BeforeScroll = [](ds::TDataSet&) { throw plat::EAbort(); };
  EXPECT_THROW(table.SetIndexFieldNames("KOEF"), plat::EAbort);
  EXPECT_FALSE(table.ControlsDisabled());
  EXPECT_EQ(table.FieldByName("MS")->AsString(), "cu");
  EXPECT_EQ(table.VisibleRecords.Count(), 4);

  // The first handler has to go, or it would throw before AfterScroll is reached. The KOEF index
  // from the aborted call did take effect: in descending order cu, with 8.9, is now number 1.
  table.BeforeScroll = nullptr;
  table.AfterScroll = [](ds::TDataSet&) { throw std::runtime_error("after scroll"); };
  EXPECT_EQ(ErrorOf([&] { table.SetSortOptions({vsoDescendSort}); }), "after scroll");
  EXPECT_FALSE(table.ControlsDisabled());
  EXPECT_EQ(table.FieldByName("MS")->AsString(), "cu");
  EXPECT_EQ(table.RecNo(), 1);
}

// One placement case: the key to insert, the sort options, the expected MS column and the new
// record's index. The index counts from 0, so the expected RecNo is one higher.
struct TPlaceCase {
  const char* Inserted;
  TIlvarSortOptions Options;
  const char* Order;
  int NewIndex;
};

// A case is named, and printed, after what it inserts and how the keys are
// ordered, never after its bytes.
std::string PlaceCaseName(const TPlaceCase& c) {
  std::string name = std::string("Insert") + c.Inserted;
  name += c.Options.Contains(vsoInsertInOrder) ? "InOrder" : "Appended";
  if (c.Options.Contains(vsoDescendSort)) name += "Descending";
  return name;
}

void PrintTo(const TPlaceCase& c, std::ostream* os) { *os << PlaceCaseName(c); }

class TIlvarDatasetPlacing : public ::testing::TestWithParam<TPlaceCase> {};

TEST_P(TIlvarDatasetPlacing, NewRecordGoesToItsKeyPosition) {
  const TPlaceCase& c = GetParam();
  const bool descending = c.Options.Contains(vsoDescendSort);
  // The starting records are already in the order the options ask for, so opening moves nothing
  // and a change in the column comes from the insert alone.
  TTestTable table(descending ? GradeTable({{"D", 1}, {"B", 2}, {"A", 3}})
                              : GradeTable({{"A", 1}, {"B", 2}, {"D", 3}}));
  table.SetIndexFieldNames("MS");
  table.SetSortOptions(c.Options);
  table.Open();
  table.Append();
  table.FieldByName("MS")->SetAsString(c.Inserted);
  // No starting record has KOEF 9. When the inserted key equals an existing one, this value tells
  // the new record from the old.
  table.FieldByName("KOEF")->SetAsFloat(9);
  table.Post();
  EXPECT_EQ(table.FieldByName("MS")->AsString(), c.Inserted);
  EXPECT_EQ(table.FieldByName("KOEF")->AsFloat(), 9);
  EXPECT_EQ(table.CurrentIndex, c.NewIndex);
  EXPECT_EQ(table.RecNo(), c.NewIndex + 1);
  EXPECT_EQ(Column(table, "MS"), c.Order);
  // The order survives the insert just when the record is placed by key. Appending C after D
  // breaks it, so the flag must fall.
  EXPECT_EQ(table.InKeyOrder, c.Options.Contains(vsoInsertInOrder));
}

// gtest needs a distinct name for each case. C is inserted three times, and the suffixes keep the
// names apart: InsertCInOrder, InsertCInOrderDescending and InsertCAppended.
INSTANTIATE_TEST_SUITE_P(
    InsertInOrder, TIlvarDatasetPlacing,
    ::testing::Values(TPlaceCase{"C", {vsoInsertInOrder}, "A,B,C,D", 2},
                      // An equal key goes before the existing record.
                      TPlaceCase{"B", {vsoInsertInOrder}, "A,B,B,D", 1},
                      TPlaceCase{"E", {vsoInsertInOrder}, "A,B,D,E", 3},
                      TPlaceCase{"C", {vsoInsertInOrder, vsoDescendSort}, "D,C,B,A", 1},
                      TPlaceCase{"C", {}, "A,B,D,C", 3}),
    [](const ::testing::TestParamInfo<TPlaceCase>& place) { return PlaceCaseName(place.param); });

// The column A,B,B,D cannot show which B is the new one. Here the new record has no KOEF and reads
// 0, and the next one is the old B with 2.
TEST(TIlvarDatasetKeys, EqualKeyIsPlacedBeforeTheExistingRecord) {
  TTestTable table(GradeTable({{"A", 1}, {"B", 2}, {"D", 3}}));
  table.SetIndexFieldNames("MS");
  table.SetSortOptions({vsoInsertInOrder});
  table.Open();
  table.Append();
  table.FieldByName("MS")->SetAsString("B");
  table.Post();
  EXPECT_EQ(table.FieldByName("KOEF")->AsFloat(), 0);
  table.Next();
  EXPECT_EQ(table.FieldByName("KOEF")->AsFloat(), 2);
}

// An edit never moves the record by itself. Changing KOEF leaves the MS order true and the flag
// up. Changing A to E leaves E in front of B, so the flag falls until a rebuild sorts the list
// again.
TEST(TIlvarDatasetKeys, EditsKeepTheRecordInPlaceAndTrackKeyOrder) {
  TTestTable table(GradeTable({{"A", 1}, {"B", 2}, {"D", 3}}));
  table.SetIndexFieldNames("MS");
  table.Open();
  table.First();
  table.Edit();
  table.FieldByName("KOEF")->SetAsFloat(5);
  table.Post();
  EXPECT_TRUE(table.InKeyOrder);

  table.Edit();
  table.FieldByName("MS")->SetAsString("E");
  table.Post();
  EXPECT_FALSE(table.InKeyOrder);
  EXPECT_EQ(Column(table, "MS"), "E,B,D");

  table.RebuildVisibleRecords(false);
  EXPECT_TRUE(table.InKeyOrder);
  EXPECT_EQ(Column(table, "MS"), "B,D,E");
}

TEST(TIlvarDatasetKeys, RebuildWithTheCurrentRecordFilteredOutShowsTheFirst) {
  TTestTable table(Grades());
  // The filter holds this by reference, so it can let cu through at first and hide it later.
  // Nothing happens when it changes; the explicit rebuild applies it, and with cu gone the table
  // falls back to the first record.
  bool hide_cu = false;
  table.OnFilterRecord = [&](ds::TDataSet& dataset, bool& accept) {
    accept = !hide_cu || dataset.FieldByName("MS")->AsString() != "cu";
  };
  table.SetFiltered(true);
  table.Open();
  table.SetRecNo(3);
  hide_cu = true;
  table.RebuildVisibleRecords(false);
  EXPECT_EQ(table.RecNo(), 1);
  EXPECT_EQ(table.FieldByName("MS")->AsString(), "st3");
}

}  // namespace
}  // namespace ilvar::testing
