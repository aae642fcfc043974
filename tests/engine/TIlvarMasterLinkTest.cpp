// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "dataset/TDataSource.h"
#include "dataset/TField.h"
#include "engine/RecordValues.h"
#include "engine/TIlvarCompare.h"
#include "platform/Variant.h"
#include "tests/support/MemDataSet.h"
#include "tests/engine/TIlvarDatasetTestTable.h"
#include "tests/support/ErrorOf.h"

namespace ilvar::testing {
namespace {

using plat::TVariant;
using testsupport::ErrorOf;

// A table that also opens the range members to the tests.
class TLinkTable : public TTestTable {
 public:
  explicit TLinkTable(std::string bytes, const std::string& name) : TTestTable(std::move(bytes)) {
    // The name is needed because error messages begin with it, as in "A: Circular data link".
    SetName(name);
  }
  using TIlvarDataset::MasterLink;
  using TIlvarDataset::RangeActive;
  using TIlvarDataset::RecordInRange;
};

// Masters ID 1..5 with a code in mixed case.
std::string Masters() {
  TTableBytes bytes;
  bytes.Field("XXX.ID i").Field("XXX.CODE K").Field("XXX.NAME K");
  // The code of a master is found at ID - 1. Masters 1 and 2 differ only in letter case, which the
  // tests on CODE rely on.
  const char* codes[] = {"abc", "ABC", "x", "y", "z"};
  for (int id = 1; id <= 5; ++id) {
    bytes.Row({Fixed<std::int32_t>(id), Text(codes[id - 1]), Text("m" + std::to_string(id))});
  }
  return bytes.Bytes();
}

// Items of the masters: 5 has three, 2 has one, 3 none, and two items
// carry the codes 'abc' and 'ABC'.
std::string Details() {
  TTableBytes bytes;
  bytes.Field("XXX.MASTER_ID i").Field("XXX.ITEM K").Field("XXX.CODE K");
  struct TRow {
    std::int32_t master;
    const char* item;
    const char* code;
  };
  // The item letters follow store order, so an expected list such as "a,c,e" checks the order of
  // the records as well as the choice.
  const TRow rows[] = {{5, "a", "ABC"}, {2, "b", "abc"}, {5, "c", ""},
                       {1, "d", "x"},   {5, "e", ""},    {4, "f", "y"}};
  for (const TRow& row : rows) {
    bytes.Row({Fixed<std::int32_t>(row.master), Text(row.item), Text(row.code)});
  }
  return bytes.Bytes();
}

// A master and a detail joined by ID = MASTER_ID, the master opened first.
struct TMasterDetail {
  TLinkTable master{Masters(), "M"};
  ds::TDataSource source{&master};
  TLinkTable detail{Details(), "D"};

  explicit TMasterDetail(const std::string& master_fields = "ID",
                         const std::string& range_fields = "MASTER_ID") {
    // The field names are set before the source, and the master is opened before the detail, so
    // the detail opens with its range already known.
    detail.SetRangeFieldNames(range_fields);
    detail.SetMasterFields(master_fields);
    detail.SetMasterSource(&source);
    master.Open();
    detail.Open();
  }
  ~TMasterDetail() {
    // The detail is closed and unlinked while master and source still exist; the members are
    // destroyed only after this body.
    detail.Close();
    detail.SetMasterSource(nullptr);
  }
  // On a failed search the assertion leaves only this helper, and the calling test goes on.
  void MasterTo(int id) { ASSERT_TRUE(master.Locate("ID", TVariant(id), {})) << id; }
};

TEST(TIlvarMasterLink, DetailShowsTheItemsOfTheCurrentMasterFromTheFirst) {
  TMasterDetail link;
  EXPECT_EQ(link.detail.MasterFields(), "ID");
  EXPECT_EQ(link.detail.MasterSource(), &link.source);
  // The master opens on ID 1, whose only item is d.
  EXPECT_EQ(Column(link.detail, "ITEM"), "d");
  link.MasterTo(5);
  EXPECT_EQ(link.detail.RecNo(), 1);
  EXPECT_EQ(link.detail.FieldByName("ITEM")->AsString(), "a");
  EXPECT_EQ(Column(link.detail, "ITEM"), "a,c,e");
  // From ID 5 back to 4, which has f, and then to 3, which has no items at all: an empty range
  // shows nothing rather than everything.
  link.master.Prior();
  EXPECT_EQ(Column(link.detail, "ITEM"), "f");
  link.master.Prior();
  EXPECT_TRUE(link.detail.IsEmpty());
  link.master.First();
  link.master.Next();
  EXPECT_EQ(Column(link.detail, "ITEM"), "b");
  // Closing the master shows every item.
  link.master.Close();
  // A closed master does not leave its last range behind; opening it again starts from ID 1.
  EXPECT_FALSE(link.detail.RangeActive);
  EXPECT_EQ(Column(link.detail, "ITEM"), "a,b,c,d,e,f");
  link.master.Open();
  EXPECT_EQ(Column(link.detail, "ITEM"), "d");
}

TEST(TIlvarMasterLink, ClearingTheSourceOrTheFieldsEndsTheRange) {
  TMasterDetail link;
  link.MasterTo(5);
  link.detail.SetMasterFields("");
  EXPECT_EQ(Column(link.detail, "ITEM"), "a,b,c,d,e,f");
  // Putting the fields back is enough: the detail takes its range from the record the master is
  // on, with no move needed. The same holds for the source below.
  link.detail.SetMasterFields("ID");
  EXPECT_EQ(Column(link.detail, "ITEM"), "a,c,e");
  link.detail.SetMasterSource(nullptr);
  EXPECT_EQ(Column(link.detail, "ITEM"), "a,b,c,d,e,f");
  link.detail.SetMasterSource(&link.source);
  EXPECT_EQ(Column(link.detail, "ITEM"), "a,c,e");
}

TEST(TIlvarMasterLink, OnlyAnEditOfALinkFieldReRangesTheDetail) {
  TMasterDetail link;
  link.MasterTo(5);
  link.master.Edit();
  // Moved off the first item on purpose: a re-range goes to the first record, so staying on c
  // shows that the edit of NAME caused none.
  link.detail.Next();
  ASSERT_EQ(link.detail.FieldByName("ITEM")->AsString(), "c");
  link.master.FieldByName("NAME")->SetAsString("renamed");
  EXPECT_EQ(link.detail.FieldByName("ITEM")->AsString(), "c");
  // The detail follows as soon as the field is set, before the master record is posted. Cancel
  // gives ID its old value 5, and the range goes back with it.
  link.master.FieldByName("ID")->SetAsInteger(2);
  EXPECT_EQ(link.detail.FieldByName("ITEM")->AsString(), "b");
  EXPECT_EQ(link.detail.RecordCount(), 1);
  link.master.Cancel();
  EXPECT_EQ(Column(link.detail, "ITEM"), "a,c,e");
}

TEST(TIlvarMasterLink, SurplusMasterFieldsAreIgnoredAndFewerCompareTheLeadingRangeFields) {
  {
    // ID;CODE against MASTER_ID: the code plays no part.
    TMasterDetail link("ID;CODE", "MASTER_ID");
    link.MasterTo(2);
    EXPECT_EQ(Column(link.detail, "ITEM"), "b");
    // A new record is filled in only for the pairs that are compared, so CODE stays null although
    // the master has one.
    link.detail.Append();
    EXPECT_EQ(link.detail.FieldByName("MASTER_ID")->AsInteger(), 2);
    EXPECT_TRUE(link.detail.FieldByName("CODE")->IsNull());
    link.detail.FieldByName("ITEM")->SetAsString("new");
    link.detail.Post();
    // Leaving master 2 and returning builds the range again, so the new item is shown because its
    // stored MASTER_ID matches.
    link.master.First();
    link.MasterTo(2);
    EXPECT_EQ(Column(link.detail, "ITEM"), "b,new");
  }
  {
    // ID against MASTER_ID;CODE: only MASTER_ID is compared.
    TMasterDetail link("ID", "MASTER_ID;CODE");
    link.MasterTo(5);
    EXPECT_EQ(Column(link.detail, "ITEM"), "a,c,e");
  }
  {
    // Both pairs compared.
    TMasterDetail link("ID;CODE", "MASTER_ID;CODE");
    // Master 4 has the code 'y', and so has item f, the one record with MASTER_ID 4.
    link.MasterTo(4);
    EXPECT_EQ(Column(link.detail, "ITEM"), "f");
    // Master 2's code is 'ABC', item b's 'abc'.
    link.MasterTo(2);
    EXPECT_TRUE(link.detail.IsEmpty());
    // Item d belongs to master 1 but carries the code 'x' against the master's 'abc', so one equal
    // field of two is not enough.
    link.MasterTo(1);
    EXPECT_TRUE(link.detail.IsEmpty());
  }
}

TEST(TIlvarMasterLink, TextsAreComparedWithTheirLetterCase) {
  // MASTER_ID plays no part here: master 1 shows item b, which belongs to master 2, because both
  // codes are 'abc'.
  TMasterDetail link("CODE", "CODE");
  link.master.First();
  ASSERT_EQ(link.master.FieldByName("CODE")->AsString(), "abc");
  EXPECT_EQ(Column(link.detail, "ITEM"), "b");
  link.master.Next();
  EXPECT_EQ(Column(link.detail, "ITEM"), "a");
}

TEST(TIlvarMasterLink, ASourceThatLeadsBackToTheDetailOrIsOfAnotherKindIsRefused) {
  TLinkTable a(Masters(), "A");
  TLinkTable b(Masters(), "B");
  TLinkTable c(Masters(), "C");
  ds::TDataSource source_a(&a);
  ds::TDataSource source_b(&b);
  ds::TDataSource source_c(&c);
  // The shortest circle, a table following itself. The longer one below runs from A over C and B
  // back to A, so the check has to follow the whole chain of sources.
  EXPECT_EQ(ErrorOf([&] { a.SetMasterSource(&source_a); }), "A: Circular data link");
  b.SetMasterSource(&source_a);
  c.SetMasterSource(&source_b);
  EXPECT_EQ(ErrorOf([&] { a.SetMasterSource(&source_c); }), "A: Circular data link");
  EXPECT_EQ(a.MasterSource(), nullptr);

  dstest::TMemDataSet other({{"ID", ds::ftInteger}});
  ds::TDataSource other_source(&other);
  other.Open();
  EXPECT_EQ(ErrorOf([&] { a.SetMasterSource(&other_source); }),
            "A: Use only TIlvarDataset descendants for master-detail relationship");
  EXPECT_EQ(a.MasterSource(), nullptr);
  // The source a dataset already follows stays when another is refused.
  EXPECT_EQ(ErrorOf([&] { c.SetMasterSource(&other_source); }),
            "C: Use only TIlvarDataset descendants for master-detail relationship");
  EXPECT_EQ(c.MasterSource(), &source_b);
  // The sources are declared after the tables and so are destroyed first; the links are cleared
  // while both still exist.
  c.SetMasterSource(nullptr);
  b.SetMasterSource(nullptr);
  other.Close();
}

TEST(TIlvarMasterLink, AMasterOfAnotherKindBehindAnAcceptedSourceDoesNotDriveTheRange) {
  TLinkTable detail(Details(), "D");
  // The source is accepted while it has no dataset, and only afterwards gets one of another kind,
  // so the check in SetMasterSource does not see it.
  ds::TDataSource source;
  detail.SetRangeFieldNames("MASTER_ID");
  detail.SetMasterFields("ID");
  detail.SetMasterSource(&source);
  detail.Open();
  dstest::TMemDataSet other({{"ID", ds::ftInteger}});
  other.AddRow({TVariant(5)});
  other.Open();
  source.SetDataSet(&other);
  // No master fields are taken from such a dataset, so no range arises and every item shows, even
  // though it has a field ID with the value 5.
  EXPECT_TRUE(detail.MasterLink->MasterFieldList().empty());
  EXPECT_EQ(Column(detail, "ITEM"), "a,b,c,d,e,f");
  source.SetDataSet(nullptr);
  other.Close();
  detail.Close();
  detail.SetMasterSource(nullptr);
}

TEST(TIlvarMasterLink, ALinkFieldTheMasterLacksIsRefusedAndLeavesTheDetailWhole) {
  TMasterDetail link;
  link.MasterTo(5);
  // The message names M, since the field is looked up in the master. The failure must not leave a
  // half-made link: the field list is empty and the detail shows all its items.
  EXPECT_EQ(ErrorOf([&] { link.detail.SetMasterFields("NONE"); }), "M: Field 'NONE' not found");
  EXPECT_TRUE(link.detail.MasterLink->MasterFieldList().empty());
  EXPECT_EQ(Column(link.detail, "ITEM"), "a,b,c,d,e,f");
}

TEST(TIlvarMasterLink, APendingDetailEditIsFinishedBeforeTheDetailReRanges) {
  TMasterDetail link;
  link.MasterTo(5);
  link.detail.Next();
  link.detail.Edit();
  link.detail.FieldByName("ITEM")->SetAsString("c2");
  // Starts at -1 so that a handler that never ran cannot pass for a count.
  int count_at_post = -1;
  link.detail.BeforePost = [&](ds::TDataSet& dataset) { count_at_post = dataset.RecordCount(); };
  // The master goes to ID 4 while the detail is still in edit state. The pending change has to be
  // posted first, for its record is not among those the new range shows.
  link.master.Prior();
  // Posted while the detail still showed the items of master 5.
  EXPECT_EQ(count_at_post, 3);
  EXPECT_EQ(link.detail.State(), ds::dsBrowse);
  EXPECT_EQ(Column(link.detail, "ITEM"), "f");
  link.MasterTo(5);
  EXPECT_EQ(Column(link.detail, "ITEM"), "a,c2,e");
  // An edit without a change is cancelled.
  link.detail.Edit();
  link.master.Prior();
  EXPECT_EQ(link.detail.State(), ds::dsBrowse);
  // Only the change to c2 counts; the second edit added nothing.
  EXPECT_EQ(link.detail.ChangeCount, 1);
}

TEST(TIlvarMasterLink, ADetailOpenedUnderAPositionedMasterOpensWithItsRange) {
  TLinkTable master(Masters(), "M");
  ds::TDataSource source(&master);
  TLinkTable detail(Details(), "D");
  master.Open();
  // The last master is ID 5, with three items.
  master.Last();
  detail.SetRangeFieldNames("MASTER_ID");
  detail.SetMasterFields("ID");
  detail.SetMasterSource(&source);
  int scrolls = 0;
  detail.AfterScroll = [&](ds::TDataSet&) { ++scrolls; };
  detail.Open();
  EXPECT_TRUE(detail.RangeActive);
  EXPECT_EQ(detail.RecordCount(), 3);
  // A single scroll shows that the detail opened straight into its range, rather than opening in
  // full and moving again for the master. The handler is set before Open so as to count from the
  // start.
  EXPECT_EQ(scrolls, 1);
  EXPECT_EQ(Column(detail, "ITEM"), "a,c,e");
  detail.Close();
  detail.SetMasterSource(nullptr);
}

TEST(TIlvarMasterLink, RefreshAndNewRangeFieldsKeepFollowingTheMaster) {
  TMasterDetail link("ID", "CODE");
  link.MasterTo(5);
  // No item has the code "5".
  EXPECT_TRUE(link.detail.IsEmpty());
  // New range fields are applied to the current master record at once, without a move.
  link.detail.SetRangeFieldNames("MASTER_ID");
  EXPECT_EQ(Column(link.detail, "ITEM"), "a,c,e");
  link.detail.Refresh();
  EXPECT_EQ(Column(link.detail, "ITEM"), "a,c,e");
}

TEST(TIlvarMasterLink, NewDetailRecordsTakeTheMastersKeyBeforeTheirOwnHandler) {
  TMasterDetail link;
  link.MasterTo(4);
  std::int32_t seen = 0;
  link.detail.OnNewRecord = [&](ds::TDataSet& dataset) {
    seen = dataset.FieldByName("MASTER_ID")->AsInteger();
  };
  // The default of 99 competes with the master's key. The handler must already see 4, so the key
  // wins and is in place before OnNewRecord runs.
  link.detail.FieldByName("MASTER_ID")->SetDefaultExpression("99");
  link.detail.Insert();
  EXPECT_EQ(seen, 4);
  link.detail.FieldByName("ITEM")->SetAsString("g");
  link.detail.Post();
  // The range is left and entered again, so g is shown by its stored key and not only because it
  // was just added.
  link.master.First();
  link.MasterTo(4);
  EXPECT_EQ(Column(link.detail, "ITEM"), "f,g");
}

// ---- The range index gives what a pass over the store gives

TEST(TIlvarMasterLink, AValueAFilterHandlerWritesIntoARecordTakesItToItsNewMaster) {
  TMasterDetail link;
  link.MasterTo(5);
  // A filter handler writes straight into the record under test.
  link.detail.OnFilterRecord = [](ds::TDataSet& dataset, bool& accept) {
    accept = true;
    if (dataset.FieldByName("ITEM")->AsString() == "c") {
      dataset.FieldByName("MASTER_ID")->SetAsInteger(2);
    }
  };
  link.detail.SetFiltered(true);
  // Item c is given to master 2 during this very pass but still shows under 5; the new value
  // counts from the next move of the master.
  EXPECT_EQ(Column(link.detail, "ITEM"), "a,c,e");
  link.MasterTo(2);
  EXPECT_EQ(Column(link.detail, "ITEM"), "b,c");
  link.MasterTo(5);
  EXPECT_EQ(Column(link.detail, "ITEM"), "a,e");
}

// The records a full rebuild shows: live store records in store order that
// lie in the range and pass the filter, then stably sorted by the index.
std::vector<TIlvarRecordHandle*> FullRebuild(TLinkTable& table,
                                             const std::function<bool(TIlvarRecordHandle*)>& accept,
                                             bool filtered) {
  // Works straight from the store, without the table's visible list, so that it can serve as the
  // measure for it. The range is tested before the filter, and since the sort is stable, equal
  // keys stay in store order.
  std::vector<TIlvarRecordHandle*> records;
  for (int i = 0; i < table.Store->HandleCount(); ++i) {
    TIlvarRecordHandle* handle = table.Store->HandleAt(i);
    if (handle->State == rsDeleted || handle->State == rsPurged) continue;
    if (table.RangeActive && !table.RecordInRange(handle)) continue;
    if (filtered && !accept(handle)) continue;
    records.push_back(handle);
  }
  const TIlvarKeySlot& index = *table.KeySlots[TIlvarDataset::IndexKey];
  if (!index.KeyDescriptors.empty()) {
    TIlvarSortContext context;
    context.KeyFields = index.KeyDescriptors;
    context.CaseInsensitive = table.SortOptions().Contains(vsoCaseInsensitive);
    context.Descending = table.SortOptions().Contains(vsoDescendSort);
    std::stable_sort(records.begin(), records.end(),
                     [&](auto* a, auto* b) { return CompareForSort(*a, *b, context) < 0; });
  }
  return records;
}

std::vector<TIlvarRecordHandle*> Shown(TLinkTable& table) {
  std::vector<TIlvarRecordHandle*> records;
  for (int i = 0; i < table.VisibleRecords.Count(); ++i) records.push_back(table.VisibleRecords[i]);
  return records;
}

TEST(TIlvarMasterLink, RangeIndexShowsWhatAFullRebuildShowsOverRandomEditsAndMoves) {
  struct TLayout {
    const char* master_fields;
    const char* range_fields;
  };
  // The pairs cover one field, two fields, a surplus master field, a surplus range field, a double
  // and a text with a double. The 24 trials give each of the six layouts four runs.
  const TLayout layouts[] = {{"ID", "MASTER_ID"},
                             {"ID;GRP", "MASTER_ID;GRP"},
                             {"ID;GRP", "MASTER_ID"},
                             {"ID", "MASTER_ID;GRP"},
                             {"X", "X"},
                             {"GRP;X", "GRP;X"}};
  const double nan = std::numeric_limits<double>::quiet_NaN();
  // NaN comes last so that masters, which pick among the first four, never start with it, while
  // details pick among all five.
  const double xs[] = {0.0, 1.5, -2.25, 7.85, nan};
  // The empty text and the pair "B" and "b" bring in missing values and keys that differ only in
  // letter case.
  const char* groups[] = {"", "a", "B", "b", "ab"};
  std::mt19937 random(20050615);
  auto pick = [&random](int count) { return static_cast<int>(random() % count); };
  int compared = 0;
  for (int trial = 0; trial < 24; ++trial) {
    const TLayout& layout = layouts[trial % std::size(layouts)];
    const int master_count = 1 + pick(12);
    TTableBytes master_bytes;
    master_bytes.Field("XXX.ID i").Field("XXX.GRP K").Field("XXX.X f");
    for (int i = 0; i < master_count; ++i) {
      // IDs are drawn from 0 to 7 and may repeat or match no detail, so moves also meet equal and
      // empty ranges.
      master_bytes.Row({Fixed<std::int32_t>(pick(8)), Text(groups[pick(5)]), Fixed(xs[pick(4)])});
    }
    TTableBytes detail_bytes;
    detail_bytes.Field("XXX.MASTER_ID i").Field("XXX.GRP K").Field("XXX.X f").Field("XXX.N i");
    const int detail_count = pick(200);
    for (int i = 0; i < detail_count; ++i) {
      // N numbers the details uniquely; new records carry the numbering on, so the filter on N and
      // the index "GRP;N" also work on them.
      detail_bytes.Row({Fixed<std::int32_t>(pick(8)), Text(groups[pick(5)]), Fixed(xs[pick(5)]),
                        Fixed<std::int32_t>(i)});
    }
    TLinkTable master(master_bytes.Bytes(), "M");
    ds::TDataSource source(&master);
    TLinkTable detail(detail_bytes.Bytes(), "D");
    detail.SetRangeFieldNames(layout.range_fields);
    detail.SetMasterFields(layout.master_fields);
    detail.SetMasterSource(&source);
    auto n_of = [&detail](TIlvarRecordHandle* handle) {
      return LoadSlot<std::int32_t>(handle->Data + detail.Store->FindDescriptor("N")->Offset);
    };
    // Must state the same rule as OnFilterRecord below, but reads the value from the record itself
    // instead of through the dataset.
    auto accept = [&n_of](TIlvarRecordHandle* handle) { return n_of(handle) % 3 != 0; };
    detail.OnFilterRecord = [&](ds::TDataSet& dataset, bool& ok) {
      ok = dataset.FieldByName("N")->AsInteger() % 3 != 0;
    };
    master.Open();
    detail.Open();
    int next_n = detail_count;
    for (int step = 0; step < 120; ++step) {
      const int op = pick(14);
      bool moved_master = true;
      // Noted before the move, to tell afterwards whether the master really changed its record.
      const int master_at = master.RecNo();
      switch (op) {
        case 0:
          master.Last();
          break;
        case 1:
          master.Next();
          break;
        case 2:
          master.Prior();
          break;
        case 3:
          master.MoveBy(pick(7) - 3);
          break;
        case 4:
          master.Edit();
          master.FieldByName("ID")->SetAsInteger(pick(8));
          master.Post();
          break;
        default:
          moved_master = false;
          break;
      }
      // A move that stays on the same record tells the detail nothing;
      // going to the first record always does.
      if (moved_master && op != 0 && op != 4 && master.RecNo() == master_at) master.First();
      if (!moved_master) {
        switch (op) {
          case 5:
          case 6:
            if (!detail.IsEmpty()) {
              detail.MoveBy(pick(5));
              detail.Edit();
              detail.FieldByName("MASTER_ID")->SetAsInteger(pick(8));
              if (pick(2) == 0) detail.FieldByName("GRP")->SetAsString(groups[pick(5)]);
              if (pick(3) == 0) detail.FieldByName("X")->SetAsFloat(xs[pick(5)]);
              detail.Post();
            }
            break;
          case 7:
            detail.Append();
            detail.FieldByName("N")->SetAsInteger(next_n++);
            // Half of the new records keep the key taken from the master; the others get one that
            // may lie outside the range being shown.
            if (pick(2) == 0) detail.FieldByName("MASTER_ID")->SetAsInteger(pick(8));
            detail.Post();
            break;
          case 8:
            if (!detail.IsEmpty()) detail.Delete();
            break;
          case 9:
            detail.SetIndexFieldNames(pick(2) == 0 ? "" : (pick(2) == 0 ? "GRP;N" : "X"));
            break;
          case 10:
            detail.SetSortOptions(pick(2) == 0 ? TIlvarSortOptions{}
                                               : TIlvarSortOptions{vsoDescendSort});
            break;
          case 11:
            detail.SetFiltered(!detail.Filtered());
            break;
          case 12:
            if (pick(2) == 0) {
              detail.RevertChanges();
            } else {
              detail.CommitChanges();
            }
            break;
          default:
            detail.Refresh();
            break;
        }
      }
      // Posted edits and new records stay where they are until a rebuild:
      // the two agree after each master move.
      if (!moved_master && op != 9 && op != 10 && op != 11 && op != 12) continue;
      // Operations 9 to 12 change sorting, filter or stored records without moving the master, so
      // going to its first record makes the detail build its range before the comparison.
      if (!moved_master) master.First();
      // Were no range active, both sides would show the whole table and the comparison would say
      // nothing about the range.
      ASSERT_TRUE(detail.RangeActive);
      ASSERT_EQ(Shown(detail), FullRebuild(detail, accept, detail.Filtered()))
          << "trial " << trial << " step " << step << " op " << op;
      ++compared;
    }
    detail.Close();
    detail.SetMasterSource(nullptr);
  }
  // Guards against a run that seldom compares. Operations 0 to 4 and 9 to 12 reach the comparison,
  // 9 of 14, so about 1850 of the 24 * 120 = 2880 steps are expected to.
  EXPECT_GT(compared, 1000);
}

}  // namespace
}  // namespace ilvar::testing
