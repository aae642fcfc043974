// SPDX-License-Identifier: MIT
// The visible list kept as a run of the store's loaded handles: what it
// shows, and where it must give way to entries of its own.

#include <gtest/gtest.h>

#include <functional>
#include <new>
#include <random>
#include <string>
#include <vector>

#include "dataset/TField.h"
#include "engine/TIlvarDataset.h"
#include "platform/Fault.h"
#include "platform/Variant.h"
#include "tests/engine/TIlvarDatasetTestTable.h"
#include "tests/engine/TIlvarTableTestSupport.h"
#include "tests/support/ScratchDir.h"

namespace ilvar::testing {
namespace {

using plat::TVariant;

std::string Grades(int count) {
  TTableBytes bytes;
  bytes.Field("XXX.MS K").Field("XXX.KOEF f");
  for (int i = 0; i < count; ++i) {
    const std::string name = "g" + std::to_string(10 + i);
    bytes.Row({Text(name), Fixed(static_cast<double>((i * 7) % count))});
  }
  return bytes.Bytes();
}

std::string MS(ds::TDataSet& table) { return table.FieldByName("MS")->AsString(); }

// Every entry is the store handle at its place, and each is found there.
void ExpectStoreOrder(TTestTable& table, int first_handle) {
  const TIlvarHandleList& list = table.VisibleRecords;
  for (int i = 0; i < list.Count(); ++i) {
    EXPECT_EQ(list[i], table.Store->HandleAt(first_handle + i)) << i;
    EXPECT_EQ(list.IndexOf(list[i]), i) << i;
    EXPECT_EQ(list.IndexOf(list[i], i + 1), -1) << i;
  }
}

TEST(TIlvarVisibleRun, OpenInStoreOrderIsARunThatKeepsItsEndsAndBookmarks) {
  TTestTable table(Grades(6));
  table.Open();
  ASSERT_TRUE(table.VisibleRecords.IsRun());
  EXPECT_EQ(table.RecordCount(), 6);
  ExpectStoreOrder(table, 0);
  // A handle of another store is in no run, nor is one just past its end.
  TTestTable other(Grades(6));
  other.Open();
  EXPECT_EQ(table.VisibleRecords.IndexOf(other.VisibleRecords[0]), -1);
  EXPECT_EQ(table.VisibleRecords.IndexOf(table.Store->HandleAt(0) + 6), -1);

  table.SetRecNo(4);
  const ds::TBookmark g13 = table.GetBookmark();
  table.First();
  table.Delete();
  table.Last();
  table.Delete();
  // Deleting at either end leaves a shorter run.
  EXPECT_TRUE(table.VisibleRecords.IsRun());
  EXPECT_EQ(Column(table, "MS"), "g11,g12,g13,g14");
  ExpectStoreOrder(table, 1);
  table.GotoBookmark(g13);
  EXPECT_EQ(MS(table), "g13");
  EXPECT_EQ(table.RecNo(), 3);
  EXPECT_TRUE(table.BookmarkValid(g13));

  // A delete inside it gives the list its entries; the bookmark still holds.
  table.SetRecNo(2);
  table.Delete();
  EXPECT_FALSE(table.VisibleRecords.IsRun());
  EXPECT_EQ(Column(table, "MS"), "g11,g13,g14");
  table.GotoBookmark(g13);
  EXPECT_EQ(table.RecNo(), 2);
  EXPECT_TRUE(table.Locate("MS", TVariant("g14"), {}));
  EXPECT_EQ(table.RecNo(), 3);
}

// A change that finds no memory for the entries of a run fails with the
// list still the run it was, every handle in it.
TEST(TIlvarVisibleRun, ARunWithoutMemoryForItsEntriesStaysWhole) {
  std::vector<TIlvarRecordHandle> handles(6);
  TIlvarRecordHandle* const added = &handles[5];
  struct TChange {
    std::function<void(TIlvarHandleList&)> Make;
    std::vector<int> After;  // the handles shown once it is made
  };
  const std::vector<TChange> changes = {
      {[](TIlvarHandleList& list) { list.Delete(2); }, {0, 1, 3, 4}},
      {[added](TIlvarHandleList& list) { list.Add(added); }, {0, 1, 2, 3, 4, 5}},
  };
  for (const TChange& change : changes) {
    TIlvarHandleList list;
    list.SetRun(handles.data(), 5);
    {
      plat::TFaultInjection fault(plat::TFault::Allocation, 1);
      EXPECT_THROW(change.Make(list), std::bad_alloc);
      EXPECT_TRUE(fault.Fired());
    }
    ASSERT_TRUE(list.IsRun());
    ASSERT_EQ(list.Count(), 5);
    for (int i = 0; i < 5; ++i) EXPECT_EQ(list[i], &handles[static_cast<std::size_t>(i)]) << i;
    change.Make(list);
    EXPECT_FALSE(list.IsRun());
    ASSERT_EQ(list.Count(), static_cast<int>(change.After.size()));
    for (std::size_t i = 0; i < change.After.size(); ++i) {
      EXPECT_EQ(list[static_cast<int>(i)], &handles[static_cast<std::size_t>(change.After[i])]) << i;
    }
  }
}

// A rebuild keeps a run only when it is exactly the list a pass would
// build: no sort, filter or range, and every store handle loaded and live.
TEST(TIlvarVisibleRun, RebuildsChooseARunOnlyForEveryLoadedRecordInStoreOrder) {
  TTestTable table(Grades(5));
  table.Open();
  table.SetIndexFieldNames("KOEF");
  EXPECT_FALSE(table.VisibleRecords.IsRun());
  table.SetIndexFieldNames("");
  EXPECT_TRUE(table.VisibleRecords.IsRun());

  table.SetRangeFieldNames("MS");
  table.SetRange("g11", "g13");
  table.ApplyRange();
  EXPECT_FALSE(table.VisibleRecords.IsRun());
  EXPECT_EQ(Column(table, "MS"), "g11,g12,g13");
  table.CancelRange();
  EXPECT_TRUE(table.VisibleRecords.IsRun());

  table.OnFilterRecord = [](ds::TDataSet&, bool& accept) { accept = true; };
  table.SetFiltered(true);
  EXPECT_FALSE(table.VisibleRecords.IsRun());
  table.SetFiltered(false);
  EXPECT_TRUE(table.VisibleRecords.IsRun());

  // A deleted record stays out, and so does the run, until it comes back.
  table.SetRecNo(3);
  table.Delete();
  table.SetIndexFieldNames("MS");
  table.SetIndexFieldNames("");
  EXPECT_FALSE(table.VisibleRecords.IsRun());
  EXPECT_EQ(Column(table, "MS"), "g10,g11,g13,g14");
  table.RevertChanges();
  EXPECT_TRUE(table.VisibleRecords.IsRun());
  EXPECT_EQ(Column(table, "MS"), "g10,g11,g12,g13,g14");

  // A record added since the load is not in the run.
  table.Append();
  table.FieldByName("MS")->SetAsString("new");
  table.Post();
  EXPECT_FALSE(table.VisibleRecords.IsRun());
  table.SetIndexFieldNames("MS");
  table.SetIndexFieldNames("");
  EXPECT_FALSE(table.VisibleRecords.IsRun());
  EXPECT_EQ(Column(table, "MS"), "g10,g11,g12,g13,g14,new");
  // Committed away, a deleted record leaves the store's handles no run.
  table.First();
  table.Delete();
  table.CommitChanges();
  EXPECT_FALSE(table.VisibleRecords.IsRun());
  EXPECT_EQ(Column(table, "MS"), "g11,g12,g13,g14,new");
}

TEST(TIlvarVisibleRun, DetailIsARunWhileItFollowsNoMaster) {
  TTestTable master(GradeTable({{"g11", 1}, {"g12", 2}}));
  master.SetName("M");
  ds::TDataSource source{&master};
  TTestTable detail(Grades(4));
  detail.SetRangeFieldNames("MS");
  detail.SetMasterFields("MS");
  detail.SetMasterSource(&source);
  master.Open();
  detail.Open();
  EXPECT_FALSE(detail.VisibleRecords.IsRun());
  EXPECT_EQ(Column(detail, "MS"), "g11");
  master.Close();
  EXPECT_TRUE(detail.VisibleRecords.IsRun());
  EXPECT_EQ(Column(detail, "MS"), "g10,g11,g12,g13");
  master.Open();
  master.Last();
  EXPECT_FALSE(detail.VisibleRecords.IsRun());
  EXPECT_EQ(Column(detail, "MS"), "g12");
  detail.Close();
  detail.SetMasterSource(nullptr);
}

// A record purged through one table leaves the run of a clone on the same
// store, which keeps its place.
TEST(TIlvarVisibleRun, CloneRunLosesARecordPurgedThroughItsSource) {
  testsupport::TScratchDir dir;
  testsupport::WriteFileBytes(dir.File("ms.d"), Grades(4));
  TOpenTable source("Source");
  source.SetTableName(dir.File("ms.d"));
  source.Open();
  TOpenTable clone("Clone");
  clone.SetCloneDS(&source);
  clone.Open();
  ASSERT_TRUE(source.VisibleRecords.IsRun());
  ASSERT_TRUE(clone.VisibleRecords.IsRun());
  clone.SetRecNo(3);
  source.SetRecNo(2);
  source.Delete();
  EXPECT_TRUE(clone.VisibleRecords.IsRun());
  source.CommitChanges();
  EXPECT_FALSE(clone.VisibleRecords.IsRun());
  EXPECT_EQ(clone.RecordCount(), 3);
  EXPECT_EQ(MS(clone), "g12");
  EXPECT_EQ(clone.RecNo(), 2);
  EXPECT_EQ(Texts(clone, "MS"), "g10,g12,g13");
  clone.Close();
  source.Close();
}

// One table kept as a run and a twin whose filter takes every record, so
// that its list always has entries, go through the same random changes and
// moves and must show the same at every step.
TEST(TIlvarVisibleRun, ShowsWhatAListOfEntriesShowsOverRandomChanges) {
  const std::string bytes = Grades(12);
  TTestTable run(bytes);
  TTestTable entries(bytes);
  entries.OnFilterRecord = [](ds::TDataSet&, bool& accept) { accept = true; };
  entries.SetFiltered(true);
  run.Open();
  entries.Open();
  for (TTestTable* table : {&run, &entries}) table->SetRangeFieldNames("MS");
  ASSERT_TRUE(run.VisibleRecords.IsRun());
  ASSERT_FALSE(entries.VisibleRecords.IsRun());
  std::mt19937 random(23);
  int added = 0;
  int steps_as_run = 0;
  int runs_left = 0;
  bool was_run = true;
  std::vector<ds::TBookmark> marks(2);
  bool ranged = false;
  for (int step = 0; step < 1000; ++step) {
    const int op = static_cast<int>(random() % 12);
    const int count = run.RecordCount();
    const int at = count > 0 ? 1 + static_cast<int>(random() % static_cast<unsigned>(count)) : 1;
    const std::string name = "g" + std::to_string(10 + static_cast<int>(random() % 14));
    const bool reopen = random() % 12 == 0;
    for (TTestTable* table : {&run, &entries}) {
      switch (op) {
        case 0:
          table->SetRecNo(at);
          break;
        case 1:
          if (at % 2 == 0) {
            table->First();
          } else {
            table->Last();
          }
          break;
        case 2:
          if (!table->IsEmpty()) table->Delete();
          break;
        case 3:
        case 4:
          if (op == 3) {
            table->Append();
          } else {
            table->Insert();
          }
          table->FieldByName("MS")->SetAsString("n" + std::to_string(added));
          table->Post();
          break;
        case 5:
          if (!table->IsEmpty()) {
            table->Edit();
            table->FieldByName("KOEF")->SetAsFloat(at);
            table->Post();
          }
          break;
        case 6:
          table->SetIndexFieldNames(table->IndexFieldNames().empty() ? "KOEF" : "");
          break;
        case 7:
          if (ranged) {
            table->CancelRange();
          } else {
            table->SetRange("g12", name);
            table->ApplyRange();
          }
          break;
        case 8:
          table->Locate("MS", TVariant(name), {});
          break;
        case 9:
          if (!table->IsEmpty()) marks[table == &run ? 0 : 1] = table->GetBookmark();
          break;
        case 10: {
          const ds::TBookmark& mark = marks[table == &run ? 0 : 1];
          if (!mark.empty() && table->BookmarkValid(mark)) table->GotoBookmark(mark);
          break;
        }
        case 11:
          if (at % 3 == 0) {
            table->CommitChanges();
          } else if (at % 3 == 1) {
            table->RevertChanges();
          } else {
            table->Next();
          }
          break;
      }
      if (reopen) {
        table->Close();
        table->Open();
        table->SetRangeFieldNames("MS");
      }
    }
    if (op == 3 || op == 4) ++added;
    if (op == 7) ranged = !ranged;
    if (reopen) ranged = false;
    if (reopen) marks.assign(2, {});
    const bool as_run = run.VisibleRecords.IsRun();
    steps_as_run += as_run ? 1 : 0;
    runs_left += was_run && !as_run ? 1 : 0;
    was_run = as_run;
    ASSERT_EQ(run.RecordCount(), entries.RecordCount()) << step;
    ASSERT_EQ(run.RecNo(), entries.RecNo()) << step;
    if (!run.IsEmpty()) {
      ASSERT_EQ(MS(run), MS(entries)) << step;
    }
    if (step % 8 == 0) {
      const int recno = run.RecNo();
      ASSERT_EQ(Column(run, "MS"), Column(entries, "MS")) << step;
      if (recno > 0) {
        run.SetRecNo(recno);
        entries.SetRecNo(recno);
      }
    }
  }
  // The run was really shown, and given up, many times over.
  EXPECT_GT(steps_as_run, 80);
  EXPECT_GT(runs_left, 25);
}

}  // namespace
}  // namespace ilvar::testing
