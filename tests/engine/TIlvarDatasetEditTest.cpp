// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>

#include <string>

#include "dataset/TField.h"
#include "engine/TIlvarDataset.h"
#include "platform/Errors.h"
#include "tests/engine/TIlvarDatasetTestTable.h"
#include "tests/support/ErrorOf.h"

namespace ilvar::testing {
namespace {

using testsupport::ErrorOf;

// A grade table that counts the change notifications it fires.
class TIlvarDatasetEdit : public ::testing::Test {
 protected:
  void SetUp() override {
    // The handler is in place before Open, so a notice fired while opening would be counted too.
    // CommitMakesChangesTheBaseline still finds zero after Open, which shows that opening fires
    // none.
    table.OnNeedToSaveChange = [this](ds::TDataSet& sender) {
      EXPECT_EQ(&sender, &table);
      ++notices;
    };
    table.Open();
  }
  std::string MS() { return table.FieldByName("MS")->AsString(); }
  double KOEF() { return table.FieldByName("KOEF")->AsFloat(); }
  // Runs one whole edit on the current record and leaves the table out of edit state. With post
  // set to false the value is assigned and then cancelled, so the caller can check what an
  // abandoned edit leaves behind.
  void EditKoef(double value, bool post = true) {
    table.Edit();
    table.FieldByName("KOEF")->SetAsFloat(value);
    if (post) {
      table.Post();
    } else {
      table.Cancel();
    }
  }
  void AppendGrade(const char* name, double koef) {
    table.Append();
    table.FieldByName("MS")->SetAsString(name);
    table.FieldByName("KOEF")->SetAsFloat(koef);
    table.Post();
  }

  // Three records in store order with KOEF 1, 2 and 3. A is current after Open, so a test that
  // doesn't move first works on A and expects KOEF to fall back to 1.
  TTestTable table{GradeTable({{"A", 1}, {"B", 2}, {"C", 3}})};
  int notices = 0;
};

// An edit is counted when it begins, not when it is posted. The count goes from 0 to 1 at Edit and
// back to 0 at Cancel, and a notice fires as it leaves zero and again as it returns, hence 2
// notices.
TEST_F(TIlvarDatasetEdit, CancelledEditOfAnUnchangedRecordLeavesNoTrace) {
  EditKoef(9, false);
  EXPECT_EQ(KOEF(), 1);
  EXPECT_EQ(table.UpdateStatus(), ds::usUnmodified);
  EXPECT_EQ(table.ChangeCount, 0);
  EXPECT_EQ(notices, 2);
  EXPECT_EQ(table.Store->BackupOf(table.VisibleRecords[0]), nullptr);
}

// The first edit backs up KOEF 1, and the second must not replace that backup with 5, or the
// revert would stop at 5. The count goes 0, 1, 2, but just the step away from zero notifies; the
// revert to 0 brings the second notice.
TEST_F(TIlvarDatasetEdit, PostedEditsKeepTheFirstBackup) {
  EditKoef(5);
  EXPECT_EQ(table.UpdateStatus(), ds::usModified);
  EXPECT_TRUE(table.NeedToSave());
  EditKoef(6);
  EXPECT_EQ(KOEF(), 6);
  EXPECT_EQ(table.ChangeCount, 2);
  EXPECT_EQ(notices, 1);

  table.RevertChanges();
  EXPECT_EQ(KOEF(), 1);
  EXPECT_EQ(table.UpdateStatus(), ds::usUnmodified);
  EXPECT_EQ(table.ChangeCount, 0);
  EXPECT_EQ(notices, 2);
}

// Cancel and revert go back to different points. Cancelling the second edit returns to the posted
// 5 and takes the count from 2 to 1, while reverting goes on to the backup from before the first
// edit, which is 1.
TEST_F(TIlvarDatasetEdit, CancelKeepsChangesPostedBeforeTheEdit) {
  EditKoef(5);
  EditKoef(7, false);
  EXPECT_EQ(KOEF(), 5);
  EXPECT_EQ(table.UpdateStatus(), ds::usModified);
  EXPECT_EQ(table.ChangeCount, 1);
  table.RevertChanges();
  EXPECT_EQ(KOEF(), 1);
}

// Cancelling an edit of a new record must give back its inserted status along with its value. If
// it came out as unmodified or modified, the revert would keep N instead of dropping it.
TEST_F(TIlvarDatasetEdit, CancelKeepsAnInsertedRecordInserted) {
  AppendGrade("N", 4);
  EditKoef(8, false);
  EXPECT_EQ(MS(), "N");
  EXPECT_EQ(KOEF(), 4);
  EXPECT_EQ(table.UpdateStatus(), ds::usInserted);
  table.RevertChanges();
  EXPECT_EQ(Column(table, "MS"), "A,B,C");
}

TEST_F(TIlvarDatasetEdit, CancelledInsertAddsNothing) {
  table.Insert();
  // The insert counts as a change before it is posted, so Cancel has to take that 1 back. The
  // store still holds three handles afterwards: the abandoned record never got one that stayed.
  EXPECT_EQ(table.ChangeCount, 1);
  table.FieldByName("MS")->SetAsString("N");
  table.Cancel();
  EXPECT_EQ(table.ChangeCount, 0);
  EXPECT_EQ(notices, 2);
  EXPECT_EQ(table.Store->HandleCount(), 3);
  EXPECT_EQ(Column(table, "MS"), "A,B,C");
}

// The exception leaves Append after the insert has been counted. The two notices show the count
// going to 1 and back to 0 on the way out, so a failed insert does not leave the table asking to
// be saved.
TEST_F(TIlvarDatasetEdit, InsertAbandonedByItsNewRecordHandlerIsNotCounted) {
  table.OnNewRecord = [](ds::TDataSet&) { throw plat::EAbort(); };
  EXPECT_THROW(table.Append(), plat::EAbort);
  EXPECT_EQ(table.State(), ds::dsBrowse);
  EXPECT_EQ(table.ChangeCount, 0);
  EXPECT_FALSE(table.NeedToSave());
  EXPECT_EQ(notices, 2);
  EXPECT_EQ(Column(table, "MS"), "A,B,C");
}

TEST_F(TIlvarDatasetEdit, PostedInsertIsAppendedAndClearsKeyOrder) {
  // No index is set here, so the flag is raised by hand to give Post something to clear. A record
  // put at the end without regard to keys makes the order unreliable, whatever it was before.
  table.InKeyOrder = true;
  table.First();
  table.Insert();
  table.FieldByName("MS")->SetAsString("N");
  table.Post();
  // Insert was called on the first record, yet the posted record is number 4. The place where an
  // insert starts does not decide where the record ends up.
  EXPECT_EQ(table.RecNo(), 4);
  EXPECT_EQ(table.UpdateStatus(), ds::usInserted);
  EXPECT_FALSE(table.InKeyOrder);
  EXPECT_EQ(Column(table, "MS"), "A,B,C,N");
}

// InsertRecord and AppendRecord give the same placement, and each counts as one change. The values
// are given in field order, MS and then KOEF.
TEST_F(TIlvarDatasetEdit, WholeRecordsAreAddedAtTheEnd) {
  table.InsertRecord({plat::TVariant(std::string("X")), plat::TVariant(9.5)});
  table.AppendRecord({plat::TVariant(std::string("Y")), plat::TVariant(9.75)});
  EXPECT_EQ(Column(table, "MS"), "A,B,C,X,Y");
  EXPECT_EQ(table.ChangeCount, 2);
  table.Last();
  EXPECT_EQ(KOEF(), 9.75);
}

TEST_F(TIlvarDatasetEdit, DeletedRecordsComeBackOnRevertUnlessTheyWereNew) {
  AppendGrade("N", 4);
  table.Delete();
  // Deleting a record that was itself new purges it, so a revert has nothing to bring back. Its
  // handle stays in the store at index 3, after the three loaded ones.
  EXPECT_EQ(table.Store->HandleAt(3)->State, rsPurged);
  table.First();
  EditKoef(5);
  table.Delete();
  EXPECT_EQ(Column(table, "MS"), "B,C");
  // The count is of operations, not of records that differ: append N, delete N, edit A and delete
  // A make 4, although N has come and gone. The revert restores A with its first value, 1, not the
  // edited 5.
  EXPECT_EQ(table.ChangeCount, 4);

  table.RevertChanges();
  EXPECT_EQ(Column(table, "MS"), "A,B,C");
  table.First();
  EXPECT_EQ(KOEF(), 1);
}

// With B deleted the position goes to C. C is then the last record, so deleting it falls back to
// A. Deleting A empties the table, and a further delete is refused with an error.
TEST_F(TIlvarDatasetEdit, DeletingMovesToTheNextRecordAndFromTheLastToThePrior) {
  table.SetRecNo(2);
  table.Delete();
  EXPECT_EQ(MS(), "C");
  table.Delete();
  EXPECT_EQ(MS(), "A");
  table.Delete();
  EXPECT_TRUE(table.IsEmpty());
  EXPECT_EQ(table.RecordCount(), 0);
  EXPECT_EQ(ErrorOf([&] { table.Delete(); }),
            "T: Cannot perform this operation on an empty dataset");
}

TEST_F(TIlvarDatasetEdit, CommitMakesChangesTheBaseline) {
  // With nothing changed the count stays at zero, so committing fires no notice. The notices below
  // therefore belong to the real changes: one at the first edit and one at the second commit.
  table.CommitChanges();
  EXPECT_EQ(notices, 0);

  EditKoef(5);
  table.Next();
  table.Delete();
  AppendGrade("N", 4);
  table.CommitChanges();
  EXPECT_EQ(table.ChangeCount, 0);
  EXPECT_FALSE(table.NeedToSave());
  EXPECT_EQ(notices, 2);
  // The deleted B is purged by the commit but keeps its handle at index 1. That is why the loop
  // below goes through the visible records and not through the store's handles.
  EXPECT_EQ(table.Store->HandleAt(1)->State, rsPurged);
  for (int i = 0; i < table.VisibleRecords.Count(); ++i) {
    EXPECT_EQ(table.VisibleRecords[i]->State, rsUnchanged);
    EXPECT_EQ(table.Store->BackupOf(table.VisibleRecords[i]), nullptr);
  }

  // After a commit there are no backups left to go back to, so this revert must change nothing: B
  // stays deleted, N stays and A keeps KOEF 5.
  table.RevertChanges();
  EXPECT_EQ(Column(table, "MS"), "A,C,N");
  table.First();
  EXPECT_EQ(KOEF(), 5);
}

// Left pending, the edit would be posted by the rebuild after the commit: a
// modified record without a backup that no count knows of.
TEST_F(TIlvarDatasetEdit, CommitTakesAPendingEditIntoTheBaseline) {
  table.Next();
  table.Edit();
  table.FieldByName("KOEF")->SetAsFloat(5);
  table.CommitChanges();
  EXPECT_EQ(table.State(), ds::dsBrowse);
  EXPECT_EQ(MS(), "B");
  EXPECT_EQ(KOEF(), 5);
  EXPECT_EQ(table.UpdateStatus(), ds::usUnmodified);
  EXPECT_EQ(table.Store->BackupOf(table.VisibleRecords[1]), nullptr);
  EXPECT_FALSE(table.NeedToSave());
}

// Two kinds of change are open at once: a posted 5 on A, which has a backup, and an unposted 6 on
// B. The revert has to leave edit state as well as restore A, giving 1,2,3.
TEST_F(TIlvarDatasetEdit, RevertCancelsAPendingEdit) {
  EditKoef(5);
  table.Next();
  table.Edit();
  table.FieldByName("KOEF")->SetAsFloat(6);
  table.RevertChanges();
  EXPECT_EQ(table.State(), ds::dsBrowse);
  EXPECT_EQ(Column(table, "KOEF"), "1,2,3");
  EXPECT_EQ(table.ChangeCount, 0);
}

TEST_F(TIlvarDatasetEdit, PostAndSavePostsThenSaves) {
  table.Edit();
  table.FieldByName("KOEF")->SetAsFloat(5);
  table.PostAndSave();
  EXPECT_EQ(table.State(), ds::dsBrowse);
  EXPECT_EQ(table.Saves(), 1);
  EXPECT_EQ(KOEF(), 5);
  // Saving does not commit here. One save has been made, yet the posted edit still counts as a
  // change until CommitChanges or RevertChanges deals with it.
  EXPECT_TRUE(table.NeedToSave());
}

TEST_F(TIlvarDatasetEdit, ReadOnlyDatasetRefusesEveryChange) {
  table.SetReadOnly(true);
  EXPECT_EQ(ErrorOf([&] { table.Delete(); }), "T: Read-only record cannot be deleted");
  EXPECT_EQ(ErrorOf([&] { table.Edit(); }), "T: Cannot modify a read-only dataset");
  // This gets Edit past the first refusal, so that the second one, with its own message, is
  // reached. Both must leave the table browsing with nothing counted.
  table.ForceCanModify = true;
  EXPECT_EQ(ErrorOf([&] { table.Edit(); }), "T: Read-only record cannot be changed");
  EXPECT_EQ(table.State(), ds::dsBrowse);
  EXPECT_EQ(ErrorOf([&] { table.Insert(); }),
            "T: You have read only access, you can not add records!");
  EXPECT_EQ(table.State(), ds::dsBrowse);
  EXPECT_EQ(table.ChangeCount, 0);
  EXPECT_EQ(Column(table, "MS"), "A,B,C");
}

// The pending edit is posted, not cancelled, when the table becomes read only: the 5 is kept and
// the record is modified. Left open, it would be an edit on a table that refuses changes.
TEST_F(TIlvarDatasetEdit, SettingReadOnlyFinishesAPendingEdit) {
  table.Edit();
  table.FieldByName("KOEF")->SetAsFloat(5);
  table.SetReadOnly(true);
  EXPECT_EQ(table.State(), ds::dsBrowse);
  EXPECT_EQ(KOEF(), 5);
  EXPECT_EQ(table.UpdateStatus(), ds::usModified);
}

TEST_F(TIlvarDatasetEdit, EditOfARecordTheStoreWillNotBackUpIsAbortedSilently) {
  table.VisibleRecords[0]->State = rsDeleted;
  table.First();
  // The silent abort passes on; no report shows it.
  EXPECT_THROW(table.Edit(), plat::EAbort);
  EXPECT_EQ(table.State(), ds::dsBrowse);
  EXPECT_EQ(table.ChangeCount, 0);
  table.VisibleRecords[0]->State = rsUnchanged;
}

// A record deleted behind the dataset's back (through another dataset on the
// same store) is refused by the store; the dataset says which operation failed.
TEST_F(TIlvarDatasetEdit, StoreRefusalsNameTheOperationAndLeaveTheStateAsItWas) {
  table.Edit();
  table.FieldByName("KOEF")->SetAsFloat(5);
  // The record is marked after Edit has succeeded, so the refusal comes from Post. The failed Post
  // stays in edit state with the 5 still in place, and the caller can then cancel back to 1.
  table.VisibleRecords[0]->State = rsDeleted;
  EXPECT_EQ(ErrorOf([&] { table.Post(); }), "T: Error saving record: Record has been deleted");
  EXPECT_EQ(table.State(), ds::dsEdit);
  EXPECT_EQ(KOEF(), 5);
  table.VisibleRecords[0]->State = rsUnchanged;
  table.Cancel();
  EXPECT_EQ(KOEF(), 1);
  EXPECT_EQ(table.ChangeCount, 0);

  // The same refusal for Delete, this time while browsing. The record must stay visible and
  // current, and the count must not move, since nothing was deleted.
  table.VisibleRecords[0]->State = rsDeleted;
  EXPECT_EQ(ErrorOf([&] { table.Delete(); }), "T: Error deleting record: Record has been deleted");
  EXPECT_EQ(table.RecordCount(), 3);
  EXPECT_EQ(MS(), "A");
  EXPECT_EQ(table.ChangeCount, 0);
  table.VisibleRecords[0]->State = rsUnchanged;
}

// Heap values (long texts and memos) through every kind of change; the
// sanitizer build checks that nothing leaks or is used after release.
TEST(TIlvarDatasetEditSequence, HeapValuesSurviveEditsCancelsRevertsAndCommits) {
  TTableBytes bytes;
  bytes.Field("XXX.NAME s50").Field("XXX.NOTE m");
  bytes.Row({Heap("first"), Heap("note 1")}).Row({Heap("second"), Empty()});
  TTestTable table(bytes.Bytes());
  table.Open();
  auto set = [&](const char* name, const char* note) {
    table.FieldByName("NAME")->SetAsString(name);
    table.FieldByName("NOTE")->SetAsString(note);
  };
  table.Edit();
  set("first edited", "note edited");
  table.Post();
  table.Edit();
  set("again", "again");
  table.Cancel();
  EXPECT_EQ(table.FieldByName("NAME")->AsString(), "first edited");
  table.Append();
  set("third", "note 3");
  table.Post();
  table.Edit();
  set("third edited", "");
  table.Post();
  table.CommitChanges();
  // This deletes the committed first record and then adds and deletes a new one. The revert
  // restores the first and leaves the fourth out, because the fourth was never part of the
  // baseline.
  table.First();
  table.Delete();
  table.Append();
  set("fourth", "note 4");
  table.Post();
  table.Delete();
  table.RevertChanges();
  EXPECT_EQ(Column(table, "NAME"), "first edited,second,third edited");
  table.Last();
  EXPECT_TRUE(table.FieldByName("NOTE")->IsNull());
  table.Edit();
  set("pending", "pending");
  // Closing with an unposted edit drops it. Opening again reads the original bytes, so the
  // committed third record and the edited name are gone too: a commit changes the baseline in
  // memory, not the source.
  table.Close();
  table.Open();
  EXPECT_EQ(Column(table, "NAME"), "first,second");
}

}  // namespace
}  // namespace ilvar::testing
