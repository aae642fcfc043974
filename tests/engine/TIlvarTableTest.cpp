// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "dataset/TField.h"
#include "engine/TIlvarDatabase.h"
#include "engine/TIlvarTable.h"
#include "platform/FileUtil.h"
#include "platform/Stream.h"
#include "tests/engine/TIlvarTableTestSupport.h"

namespace ilvar::testing {
namespace {

using testsupport::ReadFileBytes;
using testsupport::TScratchDir;
using testsupport::WriteFileBytes;

// Tests throughout this file compare field texts, record counts, positions and saved bytes against
// these three records in this order, so changing a row or the order of the rows breaks
// expectations far from here.
std::string ThreeGrades() { return GradeTable({{"A", 7.85}, {"B", 7.9}, {"C", 8.1}}); }

// Grades with a long text field, whose values live outside the record: a
// store freed under a buffer or a key slot shows up under the sanitizers.
std::string GradesWithNotes() {
  TTableBytes bytes;
  bytes.Field("XXX.MS K").Field("XXX.NOTE s40");
  // Two records suffice: the first and last each have their own note, so a test can stand on the
  // second and still see whether the first survives. The tables show these columns as MS and NOTE,
  // the part of the name after the dot.
  bytes.Row({Text("A"), Heap("first grade")}).Row({Text("B"), Heap("second grade")});
  return bytes.Bytes();
}

// ---- File names

TEST(TIlvarTableFileName, NameWithADirectoryIsNeverCombinedWithTheDatabasePath) {
  struct TCase {
    const char* table_name;
    const char* database_path;  // null: no database
    const char* file_name;
  };
  const TCase cases[] = {
      {"ms.d", nullptr, "ms.d"},
      {"data/grades.d", "/base", "data/grades.d"},
      {"grades.d", "/base", "/base/grades.d"},
      {"grades.d", "", "grades.d"},
  };
  for (const TCase& c : cases) {
    // Both objects are made anew for each case, so no path or link carries over from the one
    // before. The database is declared first and therefore outlives the table that points to it.
    TIlvarDatabase database;
    TOpenTable table;
    if (c.database_path != nullptr) {
      database.SetDatabasePath(c.database_path);
      table.SetDatabase(&database);
    }
    // The name has to be set after the database is linked. Linking a database that has a path cuts
    // a name already present to its file part, so in the other order "data/grades.d" would lose
    // its directory before GetFileName is asked.
    table.SetTableName(c.table_name);
    EXPECT_EQ(table.GetFileName(), c.file_name) << c.table_name;
  }
}

TEST(TIlvarTableFileName, DatabasePathEndsWithTheDelimiter) {
  TIlvarDatabase database;
  database.SetDatabasePath("/base");
  EXPECT_EQ(database.DatabasePath(), "/base/");
  // A path that already ends with the delimiter gets no second one, and an empty path stays empty.
  // That is why "grades.d" with an empty path remains a relative name instead of turning into
  // "/grades.d".
  database.SetDatabasePath("/base/");
  EXPECT_EQ(database.DatabasePath(), "/base/");
  database.SetDatabasePath("");
  EXPECT_EQ(database.DatabasePath(), "");
}

TEST(TIlvarTableFileName, LinkingADatabaseWithAPathCutsTheNameToItsFilePart) {
  TIlvarDatabase with_path;
  with_path.SetDatabasePath("/base");
  TIlvarDatabase without_path;
  TOpenTable table;
  table.SetTableName("/old/grades.d");
  // A database without a path has nothing to offer in place of the directory, so the full name is
  // kept. Linking the one with "/base" cuts "/old/grades.d" to "grades.d", and the file name then
  // becomes "/base/grades.d".
  table.SetDatabase(&without_path);
  EXPECT_EQ(table.TableName(), "/old/grades.d");
  table.SetDatabase(&with_path);
  EXPECT_EQ(table.TableName(), "grades.d");
  EXPECT_EQ(table.LoadMode(), lmFile);
  EXPECT_EQ(table.GetFileName(), "/base/grades.d");
}

// ---- Properties

TEST(TIlvarTableProperties, NameAndSourceChooseTheLoadModeAndCloseTheTable) {
  TScratchDir dir;
  WriteFileBytes(dir.File("ms.d"), ThreeGrades());
  TOpenTable table;
  EXPECT_EQ(table.LoadMode(), lmClear);
  table.SetTableName(dir.File("ms.d"));
  EXPECT_EQ(table.LoadMode(), lmFile);
  table.Open();
  // The table is open at this point, so clearing the name has to do two things: close the table
  // and take the load mode back from lmFile to lmClear.
  table.SetTableName("");
  EXPECT_FALSE(table.Active());
  EXPECT_EQ(table.LoadMode(), lmClear);

  // The mode is first set by hand to something other than lmFile, so that the next check proves
  // the name setter overrides an explicit choice.
  table.SetLoadMode(lmStream);
  table.SetTableName(dir.File("ms.d"));
  EXPECT_EQ(table.LoadMode(), lmFile);

  TOpenTable source("Source");
  table.SetCloneDS(&source);
  EXPECT_EQ(table.LoadMode(), lmClone);
  // Dropping the source leads to lmClear, not back to the lmFile that was in force before the
  // source was set.
  table.SetCloneDS(nullptr);
  EXPECT_EQ(table.LoadMode(), lmClear);
  EXPECT_EQ(table.CloneDS(), nullptr);
}

TEST(TIlvarTableProperties, DefinitionsAreKeptWithAClearTableOnly) {
  TScratchDir dir;
  WriteFileBytes(dir.File("ms.d"), ThreeGrades());
  TOpenTable table;
  table.SetTableName(dir.File("ms.d"));
  table.Open();
  EXPECT_FALSE(table.StoreDefs());
  table.Close();
  // No definitions are added in this test, and a clear table without any refuses to open. The
  // second open therefore builds on the definitions left over from opening the file.
  table.SetLoadMode(lmClear);
  table.Open();
  EXPECT_TRUE(table.StoreDefs());
}

// ---- Load modes

TEST(TIlvarTableLoadMode, FileModeOpensTheFileAndFailsWithItsName) {
  TScratchDir dir;
  TOpenTable table;
  table.SetTableName(dir.File("ms.d"));
  EXPECT_EQ(ErrorOf([&] { table.Open(); }), "Table1: Error opening file " + dir.File("ms.d"));
  EXPECT_FALSE(table.Active());

  // The same table object is used again after its failed open, which shows that the failure leaves
  // nothing behind that blocks a later one.
  WriteFileBytes(dir.File("ms.d"), ThreeGrades());
  table.Open();
  EXPECT_EQ(Texts(table, "MS"), "A,B,C");
}

TEST(TIlvarTableLoadMode, DamagedFileFailsWithTheStoreMessageAndLeavesNoStore) {
  TScratchDir dir;
  std::string bytes = ThreeGrades();
  bytes[4] = 'Q';  // not a table
  WriteFileBytes(dir.File("bad.d"), bytes);
  TOpenTable table;
  table.SetTableName(dir.File("bad.d"));
  EXPECT_EQ(ErrorOf([&] { table.Open(); }),
            "Table1: Error opening table: Buffer structure corruption!");
  EXPECT_FALSE(table.Active());
  // The load fails after the file itself was opened, so a partly loaded store could remain. Store
  // has to be null again, or later code would take the closed table for one with records.
  EXPECT_EQ(table.Store, nullptr);
}

TEST(TIlvarTableLoadMode, ClearModeBuildsAnEmptyTableFromTheDefinitions) {
  TOpenTable table;
  EXPECT_EQ(ErrorOf([&] { table.Open(); }), "Table1: Error creating table (no field descriptions)");
  EXPECT_FALSE(table.Active());

  // The three string lengths probe the choice of storage: 20 and 35 give SmallStr while 40 gives
  // String, so the switch lies above 35 and no higher than 40. The space in "Grade Name" becomes
  // an underscore, and later lookups must use "Grade_Name".
  table.FieldDefs().Add("Grade Name", ds::ftString, 20);
  table.FieldDefs().Add("Value", ds::ftFloat);
  table.FieldDefs().Add("Long Text", ds::ftString, 40);
  table.FieldDefs().Add("Short Text", ds::ftString, 35);
  table.Open();
  EXPECT_EQ(table.RecordCount(), 0);
  ASSERT_EQ(table.FieldCount(), 4);
  EXPECT_EQ(table.Fields()[0]->FieldName(), "Grade_Name");
  EXPECT_EQ(table.Fields()[1]->FieldName(), "Value");
  EXPECT_EQ(table.Fields()[1]->DataType(), ds::ftFloat);
  EXPECT_EQ(table.Store->DescriptorAt(0)->FieldType, TIlvarFieldType::SmallStr);
  EXPECT_EQ(table.Store->DescriptorAt(0)->Size, 20);
  EXPECT_EQ(table.Store->DescriptorAt(2)->FieldType, TIlvarFieldType::String);
  EXPECT_EQ(table.Store->DescriptorAt(2)->Size, 40);
  EXPECT_EQ(table.Store->DescriptorAt(3)->FieldType, TIlvarFieldType::SmallStr);

  // The empty table takes records like any other.
  table.AppendRecord({plat::TVariant("St3"), plat::TVariant(7.85), plat::TVariant("long"),
                      plat::TVariant("short")});
  EXPECT_EQ(Texts(table, "Grade_Name"), "St3");
}

TEST(TIlvarTableLoadMode, StreamModeReadsFromThePositionAndLeavesTheStreamWhereItStopped) {
  const std::string table_bytes = ThreeGrades();
  plat::TMemoryStream stream;
  stream.WriteBuffer("xyz", 3);
  stream.WriteBuffer(table_bytes.data(), static_cast<std::int64_t>(table_bytes.size()));
  // The three bytes written in front stand for foreign data. A load that rewound the stream would
  // read "xyz" as the start of the table and fail, as the last part of this test shows.
  stream.SetPosition(3);

  TOpenTable table;
  table.SetLoadMode(lmStream);
  EXPECT_EQ(ErrorOf([&] { table.Open(); }), "Table1: Loading stream is not assigned");
  table.SetLoadStream(&stream);
  table.Open();
  EXPECT_EQ(Texts(table, "MS"), "A,B,C");
  // Nothing follows the table in this stream, so stopping right behind the table's last byte is
  // the same as standing at the end.
  EXPECT_EQ(stream.Position(), stream.Size());

  // From the start the bytes in front are not a table.
  table.Close();
  stream.SetPosition(0);
  EXPECT_EQ(ErrorOf([&] { table.Open(); }),
            "Table1: Error opening table: Buffer structure corruption!");
  EXPECT_FALSE(table.Active());
}

TEST(TIlvarTableLoadMode, LoadFromStreamGivenToTheCallIsReadFromItsStart) {
  const std::string bytes = ThreeGrades();
  plat::TMemoryStream stream;
  stream.WriteBuffer(bytes.data(), static_cast<std::int64_t>(bytes.size()));  // left at its end
  TOpenTable table;
  // Unlike an open in stream mode, this call goes back to the start by itself: the stream stands
  // at its end, where there would be nothing to read. The records are in the store afterwards
  // although the table was never opened.
  table.LoadFromStream(stream, false);
  EXPECT_EQ(table.Store->HandleCount(), 3);
}

TEST(TIlvarTableLoadMode, OpenTableRefusesToLoadAStreamUnderItsBuffers) {
  TScratchDir dir;
  WriteFileBytes(dir.File("notes.d"), GradesWithNotes());
  TOpenTable table;
  table.SetTableName(dir.File("notes.d"));
  table.Open();
  // Another layout: the buffers and key slots were made for the notes.
  const std::string bytes = ThreeGrades();
  plat::TMemoryStream stream;
  stream.WriteBuffer(bytes.data(), static_cast<std::int64_t>(bytes.size()));
  EXPECT_EQ(ErrorOf([&] { table.LoadFromStream(stream, false); }),
            "Table1: Cannot load records into an open table");
  // Reading the notes after the refusal shows that the old store is still the one behind the
  // buffers. Once the table is closed the same stream loads, so being open was the sole obstacle.
  EXPECT_EQ(Texts(table, "NOTE"), "first grade,second grade");
  table.Close();
  table.LoadFromStream(stream, false);
  EXPECT_EQ(table.Store->HandleCount(), 3);
}

TEST(TIlvarTableLoadMode, ProgressReachesTheEventConnectedBeforeTheFirstLoad) {
  TScratchDir dir;
  WriteFileBytes(dir.File("ms.d"), ThreeGrades());
  TOpenTable table;
  table.SetTableName(dir.File("ms.d"));
  std::vector<int> percents;
  // The handler is assigned while the table has no store yet. It hears of the first load only if
  // the table passes progress on from a store that it creates later, during Open.
  table.OnCallback = [&](TIlvarDataset& sender, int percent) {
    EXPECT_EQ(&sender, &table);
    percents.push_back(percent);
  };
  table.Open();
  ASSERT_FALSE(percents.empty());
  EXPECT_EQ(percents.back(), 100);
}

// ---- Partial open

TEST(TIlvarTablePartialOpen, ShortTableOpensWithTheRecordsReadAndShowsTheMessage) {
  TScratchDir dir;
  std::string bytes = GradeTable({{"A", 7.85}, {"B", 7.9}});
  // This byte belongs to the record count in the header. The rows written are still two, so the
  // reader runs out of data after B and reports 2 read against 3 declared.
  bytes[5] = 3;  // the header declares three records
  WriteFileBytes(dir.File("ms.d"), bytes);
  const std::string message = "Number of records read (2) does not match declared record count (3)";

  TMessageRecorder recorder;
  TOpenTable table;
  table.SetTableName(dir.File("ms.d"));
  EXPECT_EQ(ErrorOf([&] { table.Open(); }), "Table1: Error opening table: " + message);
  EXPECT_FALSE(table.Active());
  EXPECT_TRUE(recorder.Messages.empty());

  // The same shortfall now takes the other route: Open raises no error, the two records read are
  // kept, and the text that was the error goes to the user as a message with a single OK button.
  table.SetPartialOpen(true);
  table.Open();
  EXPECT_EQ(Texts(table, "MS"), "A,B");
  EXPECT_EQ(recorder.Messages, std::vector<std::string>{message});
  EXPECT_EQ(recorder.Buttons, std::vector<plat::TMsgDlgButtons>{plat::mbOK});
}

// ---- Saving

TEST(TIlvarTableSave, SaveChangesWritesOnlyUnsavedChangesOfAFileTable) {
  TScratchDir dir;
  WriteFileBytes(dir.File("ms.d"), ThreeGrades());
  TOpenTable table;
  table.SetTableName(dir.File("ms.d"));
  table.Open();
  // With the file removed, any write becomes visible. Had SaveChanges written without a change to
  // save, the file would be back.
  std::remove(dir.File("ms.d").c_str());
  table.SaveChanges();
  EXPECT_FALSE(plat::FileExists(dir.File("ms.d")));

  table.Edit();
  table.FieldByName("MS")->SetAsString("Z");
  table.Post();
  table.SaveChanges();
  EXPECT_TRUE(plat::FileExists(dir.File("ms.d")));
  EXPECT_EQ(table.ChangeCount, 1);  // saving resets nothing
}

TEST(TIlvarTableSave, SaveToFileAlwaysWritesAndKeepsTheChangeCount) {
  TScratchDir dir;
  WriteFileBytes(dir.File("ms.d"), ThreeGrades());
  TOpenTable table;
  table.SetTableName(dir.File("ms.d"));
  table.Open();
  table.SaveToFile(dir.File("copy.d"));
  EXPECT_EQ(ReadFileBytes(dir.File("copy.d")), ThreeGrades());

  // The table stands on its first record after opening, so this removes A. The copy then holds B
  // and C, while the change count stays at 1 because writing a file does not mark the change as
  // saved.
  table.Delete();
  table.SaveToFile(dir.File("copy.d"));
  EXPECT_EQ(table.ChangeCount, 1);
  TOpenTable copy("Copy");
  copy.SetTableName(dir.File("copy.d"));
  copy.Open();
  EXPECT_EQ(Texts(copy, "MS"), "B,C");
}

TEST(TIlvarTableSave, ClearAndStreamTablesNeverSaveTheirChanges) {
  TScratchDir dir;
  const std::string bytes = ThreeGrades();
  plat::TMemoryStream stream;
  stream.WriteBuffer(bytes.data(), static_cast<std::int64_t>(bytes.size()));
  stream.SetPosition(0);
  TOpenTable table;
  table.SetTableName(dir.File("never.d"));
  // The mode must follow the name, since setting a name switches to lmFile. The name is given all
  // the same, so that a wrong save would have a place to write to and be noticed.
  table.SetLoadMode(lmStream);
  table.SetLoadStream(&stream);
  table.Open();
  table.Delete();
  table.SaveChanges();
  EXPECT_FALSE(plat::FileExists(dir.File("never.d")));

  table.Close();
  table.SetLoadMode(lmClear);
  table.Open();
  // The clear table needs a change of its own here; without one, SaveChanges would have nothing to
  // write in any mode and the check would prove nothing.
  table.AppendRecord({plat::TVariant("N"), plat::TVariant(1.0)});
  table.SaveChanges();
  EXPECT_FALSE(plat::FileExists(dir.File("never.d")));
}

// ---- Clones

class TIlvarTableClone : public ::testing::Test {
 protected:
  // Both tables are linked but left closed, so that each test picks the order of opening itself.
  // Setting the source also puts the clone into clone mode.
  void SetUp() override {
    WriteFileBytes(dir.File("ms.d"), ThreeGrades());
    source.SetTableName(dir.File("ms.d"));
    clone.SetCloneDS(&source);
  }
  // The order of these members matters. They are destroyed from the last to the first: the clone
  // goes before the source whose store it borrows, and the directory goes after both.
  TScratchDir dir;
  TOpenTable source{"Table1"};
  TOpenTable clone{"Clone"};
};

TEST_F(TIlvarTableClone, OpensOnlyOnAnActiveSource) {
  EXPECT_EQ(ErrorOf([&] { clone.Open(); }), "Clone: Cloned table is not active!");
  EXPECT_FALSE(clone.Active());
  TOpenTable orphan("Orphan");
  // Clone mode with no source at all ends in the same error as a source that is closed.
  orphan.SetLoadMode(lmClone);
  EXPECT_EQ(ErrorOf([&] { orphan.Open(); }), "Orphan: Cloned table is not active!");

  source.Open();
  clone.Open();
  // The pointers are equal because a clone borrows the source's store and makes no copy. Every
  // change to a record through one table is thus a change to the other's data.
  EXPECT_EQ(clone.Store, source.Store);
  EXPECT_EQ(Texts(clone, "MS"), "A,B,C");
}

TEST_F(TIlvarTableClone, SourceClosesOnlyAfterItsClones) {
  source.Open();
  clone.Open();
  EXPECT_EQ(ErrorOf([&] { source.Close(); }),
            "Table1: Cloned tables are not closed before source dataset is closed!");
  EXPECT_TRUE(source.Active());
  clone.Close();
  // Closing the clone clears its own pointer but leaves the store to the source, which is still
  // open and closes normally afterwards.
  EXPECT_EQ(clone.Store, nullptr);
  source.Close();
  EXPECT_FALSE(source.Active());
}

TEST_F(TIlvarTableClone, CloneAndSourceSeeEachOthersPostedRecords) {
  source.Open();
  clone.Open();
  clone.AppendRecord({plat::TVariant("D"), plat::TVariant(9.0)});
  // The record is in the shared store at once; each list changes on its own
  // rebuild.
  EXPECT_EQ(source.Store->HandleCount(), 4);
  EXPECT_EQ(source.RecordCount(), 3);

  clone.PostAndSave();  // saves into the source's file and rebuilds its list
  EXPECT_EQ(Texts(source, "MS"), "A,B,C,D");
  // A third table reads the file from disk, since the two open ones would show D from the shared
  // store even if nothing had been written.
  TOpenTable reread("Reread");
  reread.SetTableName(dir.File("ms.d"));
  reread.Open();
  EXPECT_EQ(Texts(reread, "MS"), "A,B,C,D");

  source.Locate("MS", plat::TVariant("B"), {});
  source.Edit();
  source.FieldByName("MS")->SetAsString("BB");
  source.Post();
  // The clone finds the new key without a Refresh in between, because the edit went into the
  // record that both share.
  clone.Locate("MS", plat::TVariant("BB"), {});
  EXPECT_EQ(Current(clone), "BB");
}

TEST_F(TIlvarTableClone, DestroyingTheSourceClosesTheCloneAndMakesItForgetTheSource) {
  auto owned = std::make_unique<TOpenTable>("Source");
  WriteFileBytes(dir.File("notes.d"), GradesWithNotes());
  owned->SetTableName(dir.File("notes.d"));
  owned->Open();
  TOpenTable open_clone("Open");
  open_clone.SetCloneDS(owned.get());
  open_clone.Open();
  // Standing on the second note makes the clone hold a heap value of the store at the moment the
  // source is destroyed, which is when a wrong order of release would show.
  open_clone.Last();
  EXPECT_EQ(Current(open_clone, "NOTE"), "second grade");
  TOpenTable closed_clone("Closed");
  closed_clone.SetCloneDS(owned.get());

  owned.reset();
  EXPECT_FALSE(open_clone.Active());
  EXPECT_EQ(open_clone.Store, nullptr);
  for (TOpenTable* table : {&open_clone, &closed_clone}) {
    EXPECT_EQ(table->CloneDS(), nullptr);
    EXPECT_EQ(table->LoadMode(), lmClear);
  }
}

TEST_F(TIlvarTableClone, DestroyingTheSourceClosesACloneThatRefusesToClose) {
  auto owned = std::make_unique<TOpenTable>("Source");
  owned->SetTableName(dir.File("ms.d"));
  owned->Open();
  TOpenTable stubborn("Stubborn");
  stubborn.SetCloneDS(owned.get());
  stubborn.Open();
  // An exception from this event stops an ordinary close. The source's destructor cannot accept
  // that, because its store is about to go, so the clone has to end up closed in spite of the
  // handler.
  stubborn.BeforeClose = [](ds::TDataSet&) { throw plat::EAbort(); };
  owned.reset();
  // Open on no store, it would fail at its next edit or search.
  EXPECT_FALSE(stubborn.Active());
  EXPECT_EQ(stubborn.Store, nullptr);
  EXPECT_EQ(ErrorOf([&] { stubborn.Edit(); }),
            "Stubborn: Cannot perform this operation on a closed dataset");
}

TEST_F(TIlvarTableClone, DestroyingACloneOfAClonesSourceClosesTheWholeChain) {
  auto owned = std::make_unique<TOpenTable>("Source");
  WriteFileBytes(dir.File("notes.d"), GradesWithNotes());
  owned->SetTableName(dir.File("notes.d"));
  owned->Open();
  TOpenTable first("First");
  first.SetCloneDS(owned.get());
  first.Open();
  TOpenTable second("Second");
  second.SetCloneDS(&first);
  second.Open();
  EXPECT_EQ(second.Store, first.Store);
  owned.reset();
  EXPECT_FALSE(first.Active());
  EXPECT_FALSE(second.Active());
  EXPECT_EQ(second.Store, nullptr);
  // The link to the first clone stays, as that object still exists; a table forgets its source
  // when the source itself is destroyed, not when the source is merely closed.
  EXPECT_EQ(second.CloneDS(), &first);
}

TEST_F(TIlvarTableClone, TableThatHadAStoreOfItsOwnBecomesACloneWithoutLosingIt) {
  TOpenTable table("Former");
  table.SetTableName(dir.File("ms.d"));
  // This open gives the table a store loaded from the file. When it later opens as a clone, Store
  // points to the source's, and an earlier store still held at that point would leak if it were
  // overwritten without being freed.
  table.Open();
  table.Close();
  source.Open();
  table.SetCloneDS(&source);
  table.Open();
  EXPECT_EQ(table.Store, source.Store);
  EXPECT_EQ(Texts(table, "MS"), "A,B,C");
  table.Close();
}

TEST_F(TIlvarTableClone, SourceWithOpenClonesRefusesToReload) {
  source.Open();
  clone.Open();
  // Reloading would replace the shared records under the open clone, so Refresh is refused with
  // the same message as Close, and the clone's list stays readable.
  EXPECT_EQ(ErrorOf([&] { source.Refresh(); }),
            "Table1: Cloned tables are not closed before source dataset is closed!");
  EXPECT_EQ(Texts(clone, "MS"), "A,B,C");
  plat::TMemoryStream stream;
  // The stream is empty, yet the error speaks of the clone and not of bad data: the refusal comes
  // before anything is read.
  EXPECT_EQ(ErrorOf([&] { clone.LoadFromStream(stream, false); }),
            "Clone: A cloned table cannot load records of its own");
  EXPECT_EQ(Texts(source, "MS"), "A,B,C");
}

TEST_F(TIlvarTableClone, RecordsDroppedThroughOneTableLeaveTheOthersLists) {
  source.Open();
  clone.Open();
  source.AppendRecord({plat::TVariant("D"), plat::TVariant(9.0)});
  source.AppendRecord({plat::TVariant("E"), plat::TVariant(9.5)});
  clone.Refresh();  // the clone's list now shows D and E too
  // A new record deleted through the clone is gone from the store at once.
  ASSERT_TRUE(clone.Locate("MS", plat::TVariant("D"), {}));
  clone.Delete();
  // No record has this value, so the search cannot stop early at a match and has to cope with the
  // place where D stood in the source's list.
  EXPECT_FALSE(source.Locate("MS", plat::TVariant("none"), {}));
  EXPECT_EQ(Texts(source, "MS"), "A,B,C,E");
  // A revert through the source drops the clone's view of E.
  source.Last();
  source.RevertChanges();
  EXPECT_FALSE(clone.Locate("MS", plat::TVariant("none"), {}));
  EXPECT_EQ(Texts(clone, "MS"), "A,B,C");
  clone.Close();
}

TEST_F(TIlvarTableClone, KeysChangedThroughOneTableAreStillFoundThroughTheOther) {
  source.Open();
  clone.SetIndexFieldNames("MS");
  clone.Open();
  // This is a precondition of the test. If the clone could not use its sort order for searching,
  // finding Z below would say nothing about a list that has gone out of order.
  ASSERT_TRUE(clone.CanSearchSorted("MS"));
  // The clone's list keeps its places, now out of key order: Z, B, C.
  source.Edit();
  source.FieldByName("MS")->SetAsString("Z");
  source.Post();
  // A binary search over Z, B, C would look at B, go right because Z is greater, and miss the
  // first place. Finding Z at position 1 shows that the table notices the change made through the
  // other one.
  EXPECT_TRUE(clone.Locate("MS", plat::TVariant("Z"), {}));
  EXPECT_EQ(clone.RecNo(), 1);
  // So does a revert through the clone, for the source's order.
  source.SetIndexFieldNames("MS");  // B, C, Z
  clone.Last();
  clone.Delete();
  clone.RevertChanges();  // Z is A again, last in the source's list
  // The same trap the other way round: in B, C, A a binary search for A would start at C and go
  // left, away from the last place where A now stands.
  EXPECT_TRUE(source.Locate("MS", plat::TVariant("A"), {}));
  clone.Close();
}

TEST_F(TIlvarTableClone, ClosedCloneLoadsNoStoreOfItsOwn) {
  // A store loaded now would be lost under the borrowed one at open.
  const std::string bytes = ThreeGrades();
  plat::TMemoryStream stream;
  stream.WriteBuffer(bytes.data(), static_cast<std::int64_t>(bytes.size()));
  // The source is closed and so is the clone, which means the refusal rests on the link to a
  // source alone and not on the rule about open tables.
  EXPECT_EQ(ErrorOf([&] { clone.LoadFromStream(stream, false); }),
            "Clone: A cloned table cannot load records of its own");
  EXPECT_EQ(clone.Store, nullptr);
  source.Open();
  clone.Open();
  EXPECT_EQ(clone.Store, source.Store);
  clone.Close();
}

}  // namespace
}  // namespace ilvar::testing
