// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "dataset/TField.h"
#include "engine/TIlvarTable.h"
#include "platform/FileUtil.h"
#include "tests/engine/TIlvarTableTestSupport.h"

namespace ilvar::testing {
namespace {

using testsupport::TScratchDir;
using testsupport::WriteFileBytes;

// Grades with a long text field, so that values outside the record pass
// through every reload.
std::string Grades(std::initializer_list<std::pair<const char*, const char*>> rows) {
  TTableBytes bytes;
  bytes.Field("XXX.MS K").Field("XXX.NOTE s40");
  for (const auto& [ms, note] : rows) bytes.Row({Text(ms), Heap(note)});
  return bytes.Bytes();
}

// The tests share one pattern: the table is opened on A, B, C, a test changes the file or the
// table, and Refresh is judged by the record that is then current and by whether the table is
// still open. MS is named as the unique field because Refresh finds the current record again by
// that value.
class TIlvarRefresh : public ::testing::Test {
 protected:
  void SetUp() override {
    WriteFileBytes(File(), Grades({{"A", "a"}, {"B", "b"}, {"C", "c"}}));
    table.SetTableName(File());
    table.SetUniqueFieldNames("MS");
    table.Open();
  }
  std::string File() const { return dir.File("ms.d"); }

  // Declared before the table, so it is destroyed after it and the directory outlives the open
  // table.
  TScratchDir dir;
  TOpenTable table;
};

TEST_F(TIlvarRefresh, ShowsTheNewContentAndReturnsToTheSameGrade) {
  table.Locate("MS", plat::TVariant("B"), {});
  // Another program rewrites the file.
  WriteFileBytes(File(), Grades({{"Z", "z"}, {"A", "a"}, {"B", "new b"}, {"C", "c"}}));
  table.Refresh();
  EXPECT_EQ(Current(table), "B");
  EXPECT_EQ(Current(table, "NOTE"), "new b");
  // B was record 2 and the new Z pushes it to 3, so the return goes by the MS value and not by
  // position.
  EXPECT_EQ(table.RecNo(), 3);
  EXPECT_EQ(Texts(table, "MS"), "Z,A,B,C");
}

TEST_F(TIlvarRefresh, GoesToTheFirstRecordWhenTheGradeIsGone) {
  table.Locate("MS", plat::TVariant("B"), {});
  WriteFileBytes(File(), Grades({{"C", "c"}, {"A", "a"}}));
  table.Refresh();
  EXPECT_EQ(Current(table), "C");
  // B stood at record 2, which now holds A. Landing on C shows that a lost key leads to the first
  // record, not to the old position.
  EXPECT_EQ(table.RecNo(), 1);
  EXPECT_EQ(table.RecordCount(), 2);
}

TEST_F(TIlvarRefresh, WritesUnsavedChangesBeforeReading) {
  table.Locate("MS", plat::TVariant("C"), {});
  table.Edit();
  table.FieldByName("MS")->SetAsString("CC");
  table.Refresh();  // the pending edit is posted first
  EXPECT_EQ(Current(table), "CC");
  // A second table reads the file itself, which shows that the posted edit reached the disk and
  // not just the first table's memory.
  TOpenTable reread("Reread");
  reread.SetTableName(File());
  reread.Open();
  EXPECT_EQ(Texts(reread, "MS"), "A,B,CC");
}

TEST_F(TIlvarRefresh, RangeSetByTheProgramIsCancelled) {
  table.SetRangeFieldNames("MS");
  table.SetRange("B", "B");
  EXPECT_EQ(table.RecordCount(), 1);
  table.Refresh();
  EXPECT_FALSE(table.RangeActive);
  EXPECT_EQ(Texts(table, "MS"), "A,B,C");
  // The range works again on the reloaded records.
  table.SetRange("C", "");
  // The empty upper bound sets no limit, so this range runs from C to the end.
  EXPECT_EQ(Texts(table, "MS"), "C");
}

TEST_F(TIlvarRefresh, FileOfAnotherStructureIsRefusedAndTheTableStaysUsable) {
  table.Last();
  // The new file has KOEF where the open table has NOTE. The old records must survive the refusal,
  // so NOTE still reads c; closing and opening again takes over the new structure.
  WriteFileBytes(File(), GradeTable({{"A", 7.85}}));
  EXPECT_EQ(ErrorOf([&] { table.Refresh(); }), "Table1: The structure of table " + File() +
                                                   " has changed; close and open the table again");
  EXPECT_TRUE(table.Active());
  EXPECT_EQ(Current(table, "NOTE"), "c");
  table.Close();
  table.Open();
  EXPECT_EQ(Texts(table, "KOEF"), "7,85");
}

TEST_F(TIlvarRefresh, FailedReloadClosesTheTable) {
  table.Last();
  // A missing file, unlike a changed structure, leaves the table closed.
  std::remove(File().c_str());
  EXPECT_EQ(ErrorOf([&] { table.Refresh(); }), "Table1: Error opening file " + File());
  EXPECT_FALSE(table.Active());

  WriteFileBytes(File(), Grades({{"A", "a"}}));
  table.Open();
  // The length is given because the bytes contain zeros; without it the string would end after its
  // first byte.
  WriteFileBytes(File(), std::string("\x05\0\0\0Q", 5));  // not a table
  EXPECT_EQ(ErrorOf([&] { table.Refresh(); }).rfind("Table1: Error opening table: ", 0), 0u);
  EXPECT_FALSE(table.Active());
  EXPECT_EQ(table.Store, nullptr);
}

TEST_F(TIlvarRefresh, RefreshStoppedBeforeItBeganLeavesTheTableAsItWas) {
  table.Locate("MS", plat::TVariant("A"), {});
  table.SetSortOptions(TIlvarSortOptions{vsoDescendSort});
  bool refuse = true;
  // This event throws before the reload, so the old records and the current record must both
  // survive the failed call.
  table.BeforeScroll = [&](ds::TDataSet&) {
    if (refuse) throw plat::EAbort();
  };
  EXPECT_EQ(ErrorOf([&] { table.Refresh(); }), "Operation aborted");
  refuse = false;
  // The table still keeps its record through a rebuild of its list.
  table.SetIndexFieldNames("MS");
  EXPECT_EQ(Current(table), "A");
  // Descending order on MS gives C, B, A, so A is record 3.
  EXPECT_EQ(table.RecNo(), 3);
}

TEST_F(TIlvarRefresh, FailureAfterTheReloadClosesTheTable) {
  table.Last();
  // The call fails but the bad name stays set, so the Refresh below fails on it too, this time
  // with the records already reloaded.
  EXPECT_EQ(ErrorOf([&] { table.SetIndexFieldNames("NONE"); }), "Table1: Field 'NONE' not found");
  EXPECT_EQ(ErrorOf([&] { table.Refresh(); }), "Table1: Field 'NONE' not found");
  // No half-reloaded table stays open: its buffers would name records gone.
  EXPECT_FALSE(table.Active());
  EXPECT_EQ(ErrorOf([&] { table.Locate("MS", plat::TVariant("B"), {}); }),
            "Table1: Cannot perform this operation on a closed dataset");
  table.SetIndexFieldNames("MS");
  table.Open();
  EXPECT_EQ(Texts(table, "MS"), "A,B,C");
}

TEST_F(TIlvarRefresh, FailingAfterScrollStillShowsTheReloadedRecord) {
  table.Locate("MS", plat::TVariant("B"), {});
  WriteFileBytes(File(), Grades({{"A", "a"}, {"B", "new b"}, {"C", "c"}}));
  bool refuse = true;
  // AfterScroll runs once the reloaded records are in place. Its exception reaches the caller, yet
  // the table stays open and can be edited.
  table.AfterScroll = [&](ds::TDataSet&) {
    if (refuse) throw plat::EAbort();
  };
  EXPECT_EQ(ErrorOf([&] { table.Refresh(); }), "Operation aborted");
  refuse = false;
  EXPECT_EQ(Current(table, "NOTE"), "new b");
  table.Edit();
  table.FieldByName("NOTE")->SetAsString("edited");
  table.Post();
  EXPECT_EQ(Texts(table, "NOTE"), "a,edited,c");
}

TEST(TIlvarRefreshKeys, BlobUniqueFieldIsRefusedBeforeAnythingIsReloaded) {
  TScratchDir dir;
  TTableBytes bytes;
  bytes.Field("XXX.MS K").Field("XXX.MEMO m");
  bytes.Row({Text("A"), Heap("first")}).Row({Text("B"), Heap("second")});
  WriteFileBytes(dir.File("memo.d"), bytes.Bytes());
  TOpenTable table;
  table.SetTableName(dir.File("memo.d"));
  // Opening with a memo field as the key is accepted; it is Refresh that rejects it, and the table
  // then stays on B.
  table.SetUniqueFieldNames("MEMO");
  table.Open();
  table.Last();
  EXPECT_EQ(ErrorOf([&] { table.Refresh(); }),
            "Table1: There are calc or BLOB fields in list of key fields");
  EXPECT_TRUE(table.Active());
  EXPECT_EQ(Current(table), "B");
}

TEST(TIlvarRefreshClear, ClearTableReloadsEmptyAndWritesNothing) {
  TScratchDir dir;
  // Makes the scratch directory current, so that a file written under a relative name would show
  // up in the emptiness check at the end.
  TCurrentDirectory here(dir.Path());
  TOpenTable table;
  table.FieldDefs().Add("MS", ds::ftString, 20);
  table.Open();
  table.AppendRecord({plat::TVariant("A")});
  table.AppendRecord({plat::TVariant("B")});
  table.Refresh();
  EXPECT_EQ(table.RecordCount(), 0);
  EXPECT_TRUE(table.IsEmpty());
  EXPECT_TRUE(std::filesystem::is_empty(dir.Path()));
}

}  // namespace
}  // namespace ilvar::testing
