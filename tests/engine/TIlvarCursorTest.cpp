// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>

#include <new>
#include <string>
#include <vector>

#include "engine/TIlvarCursor.h"
#include "platform/Errors.h"
#include "platform/Fault.h"
#include "tests/engine/TableBytes.h"

namespace ilvar {
namespace {

using testing::Header;
using testing::LoadBytes;
using testing::TBlock;
using testing::TextOf;

// Three grades with a long text and a memo: MS, KOEF, NOTE, MEMO.
class TIlvarCursorTest : public ::testing::Test {
 protected:
  // Builds a table of three records in memory. Each takes 4 leading bytes, a one-letter MS, a
  // 4-byte length and the text "note", 13 bytes in all; MEMO stays empty. A failed assertion here
  // keeps the test body from running.
  void SetUp() override {
    std::string bytes = Header(
        3, 4, testing::Description({"XXX.MS K", "XXX.KOEF f", "XXX.NOTE s50", "XXX.MEMO m"}));
    for (const char* name : {"a", "b", "c"}) {
      // The length 4 is given explicitly because the literal contains zero bytes, at the first of
      // which a plain C string would end.
      bytes += std::string("\x01\x00\x04\x00", 4) + name + testing::Le32(4) + "note";
    }
    std::string message;
    ASSERT_TRUE(LoadBytes(store_, bytes, message)) << message;
  }

  // Reads by list position and not by record, so after a sort it shows the new order. The handle
  // must still have data, which a purged one has not.
  std::string Ms(int index) { return TextOf(store_, store_.HandleAt(index)->Data, "MS"); }

  // Edits a record as the dataset does: backup, then post a changed copy.
  void Edit(TIlvarRecordHandle* handle, const std::string& ms) {
    // The backup has to come before the post, which replaces the values that a later revert needs.
    ASSERT_TRUE(store_.BackupRecord(handle));
    TBlock buffer(store_);
    // The buffer gets copies of its own, so changing MS and NOTE in it leaves the record alone
    // until the post, and fields not set here, such as MEMO, carry over.
    store_.CopyRecord(handle->Data, buffer.Data());
    buffer.SetText("MS", ms).SetText("NOTE", ms + " note");
    std::string message;
    ASSERT_TRUE(store_.PostRecord(buffer.Data(), handle, message)) << message;
  }

  TIlvarCursor store_;
};

TEST_F(TIlvarCursorTest, PostRecordWithNullHandleAppendsInsertedRecord) {
  TBlock buffer(store_);
  buffer.SetText("MS", "new").SetText("NOTE", "long text");
  // The old text shows that a successful post clears the message.
  std::string message = "stale";
  ASSERT_TRUE(store_.PostRecord(buffer.Data(), nullptr, message));
  EXPECT_EQ(message, "");
  ASSERT_EQ(store_.HandleCount(), 4);
  const TIlvarRecordHandle* handle = store_.HandleAt(3);
  EXPECT_EQ(handle->State, rsInserted);
  // A record that was just added has no earlier values, so there is nothing to back up.
  EXPECT_EQ(store_.BackupOf(handle), nullptr);
  EXPECT_EQ(Ms(3), "new");
  // 4 leading bytes, 3 for "new", a 4-byte length and 9 for "long text" make 20.
  EXPECT_EQ(handle->StoredSize, 4 + 3 + 4 + 9);
  // The store holds its own copy of the text.
  EXPECT_NE(SlotPointer(handle->Data + store_.FindDescriptor("NOTE")->Offset),
            SlotPointer(buffer.Slot("NOTE")));
}

TEST_F(TIlvarCursorTest, HandlesAreFoundAfterASortAndOnlyInTheirOwnStore) {
  store_.SortRecords("MS", false);
  Edit(store_.HandleAt(2), "z");
  store_.SortRecords("MS", false);
  // Every handle moved; each is still this store's and can be posted and deleted.
  std::string message;
  for (int i = 0; i < store_.HandleCount(); ++i) {
    TBlock buffer(store_);
    store_.CopyRecord(store_.HandleAt(i)->Data, buffer.Data());
    EXPECT_TRUE(store_.PostRecord(buffer.Data(), store_.HandleAt(i), message)) << message;
  }
  EXPECT_EQ(Ms(0), "a");
  EXPECT_EQ(Ms(2), "z");
  // A handle of another store at the same place in its own list is a stranger here.
  TIlvarCursor other;
  std::string bytes = Header(1, 1, testing::Description({"XXX.MS K"}));
  bytes += std::string("\x01\x00\x01\x00", 4) + "q";
  ASSERT_TRUE(LoadBytes(other, bytes, message)) << message;
  // Being at position 0 of some list is not enough; the handle itself must be the one this store
  // keeps there.
  EXPECT_FALSE(store_.DeleteRecord(other.HandleAt(0), message));
  EXPECT_EQ(message, "Record is not found");
  EXPECT_TRUE(store_.DeleteRecord(store_.HandleAt(1), message));
}

TEST_F(TIlvarCursorTest, RecordsAddedAfterASortFollowTheSortedOnesAndAreFoundWhereTheyStand) {
  // Changing "a" to "m" makes the first record the last: the sort leaves b, c, m.
  Edit(store_.HandleAt(0), "m");
  store_.SortRecords("MS", false);
  ASSERT_EQ(Ms(0), "b");
  ASSERT_EQ(Ms(2), "m");
  std::string message;
  // The new records keep the order of posting and are not sorted in: by text "n199" would come
  // before "n2", yet it is expected at the very end, at 202.
  for (int i = 0; i < 200; ++i) {
    TBlock buffer(store_);
    buffer.SetText("MS", "n" + std::to_string(i));
    ASSERT_TRUE(store_.PostRecord(buffer.Data(), nullptr, message)) << message;
  }
  ASSERT_EQ(store_.HandleCount(), 203);
  EXPECT_EQ(Ms(3), "n0");
  EXPECT_EQ(Ms(202), "n199");
  for (int i = 0; i < store_.HandleCount(); ++i) {
    TIlvarRecordHandle* handle = store_.HandleAt(i);
    // Place has to follow the handle's index through both the sort and the appends. Deleting
    // leaves handles in the list, so the indexes hold good during the loop.
    ASSERT_EQ(handle->Place, i);
    // Loaded and added records alike are found where they stand.
    EXPECT_TRUE(store_.DeleteRecord(handle, message)) << i << ": " << message;
  }
  // A loaded record stays as deleted and could still be reverted; one added since the load is
  // purged at once.
  EXPECT_EQ(store_.HandleAt(0)->State, rsDeleted);
  EXPECT_EQ(store_.HandleAt(202)->State, rsPurged);
}

TEST_F(TIlvarCursorTest, PostRecordOfAnExistingRecordMarksItModified) {
  Edit(store_.HandleAt(0), "A");
  EXPECT_EQ(store_.HandleAt(0)->State, rsModified);
  EXPECT_EQ(Ms(0), "A");
  // The backup keeps the value from before the edit while the live data already has the new one.
  EXPECT_EQ(TextOf(store_, store_.BackupOf(store_.HandleAt(0)), "MS"), "a");
  EXPECT_EQ(TextOf(store_, store_.HandleAt(0)->Data, "NOTE"), "A note");
}

TEST_F(TIlvarCursorTest, PostAndDeleteRefuseForeignAndDeletedHandles) {
  // A handle that was never in the store is refused with the same message as a null one.
  TIlvarRecordHandle stranger;
  TBlock buffer(store_);
  std::string message;
  EXPECT_FALSE(store_.PostRecord(buffer.Data(), &stranger, message));
  EXPECT_EQ(message, "Record is not found");
  EXPECT_FALSE(store_.DeleteRecord(&stranger, message));
  EXPECT_EQ(message, "Record is not found");
  EXPECT_FALSE(store_.DeleteRecord(nullptr, message));
  EXPECT_EQ(message, "Record is not found");

  TIlvarRecordHandle* deleted = store_.HandleAt(1);
  ASSERT_TRUE(store_.DeleteRecord(deleted, message));
  EXPECT_EQ(message, "");
  EXPECT_FALSE(store_.PostRecord(buffer.Data(), deleted, message));
  EXPECT_EQ(message, "Record has been deleted");
  EXPECT_FALSE(store_.DeleteRecord(deleted, message));
  EXPECT_EQ(message, "Record has been deleted");
  // The refused calls change nothing: the deleted record keeps its state, its values and its place
  // in the list.
  EXPECT_EQ(deleted->State, rsDeleted);
  EXPECT_EQ(Ms(1), "b");
  EXPECT_EQ(store_.HandleCount(), 3);
  EXPECT_FALSE(store_.BackupRecord(deleted));
  EXPECT_FALSE(store_.BackupRecord(nullptr));
}

TEST_F(TIlvarCursorTest, DeletingAnInsertedRecordPurgesItForGood) {
  TBlock buffer(store_);
  buffer.SetText("MS", "new");
  std::string message;
  ASSERT_TRUE(store_.PostRecord(buffer.Data(), nullptr, message));
  TIlvarRecordHandle* inserted = store_.HandleAt(3);
  ASSERT_TRUE(store_.DeleteRecord(inserted, message));
  // An inserted record was never part of the loaded table, so deleting it leaves nothing to
  // restore: its data goes and RevertAll does not bring it back. The handle itself stays in the
  // list, which is why the count remains 4.
  EXPECT_EQ(inserted->State, rsPurged);
  EXPECT_EQ(inserted->Data, nullptr);
  EXPECT_EQ(store_.BackupOf(inserted), nullptr);
  EXPECT_FALSE(store_.PostRecord(buffer.Data(), inserted, message));
  EXPECT_EQ(message, "Record has been deleted");
  store_.RevertAll();
  EXPECT_EQ(inserted->State, rsPurged);
  EXPECT_EQ(store_.HandleCount(), 4);
}

TEST_F(TIlvarCursorTest, RevertAllBringsBackValuesFromBeforeEveryEdit) {
  TIlvarRecordHandle* handle = store_.HandleAt(0);
  Edit(handle, "first");
  // The second edit asks for a backup again, and that must keep the first one; if it were
  // replaced, the revert would give "first" instead of "a".
  Edit(handle, "second");
  std::string message;
  ASSERT_TRUE(store_.DeleteRecord(handle, message));
  EXPECT_EQ(handle->State, rsDeleted);
  TBlock buffer(store_);
  // This added record is there for the end of the test, where RevertAll has to purge it while it
  // restores the loaded one.
  ASSERT_TRUE(store_.PostRecord(buffer.Data(), nullptr, message));
  store_.RevertAll();
  EXPECT_EQ(handle->State, rsUnchanged);
  EXPECT_EQ(store_.BackupOf(handle), nullptr);
  EXPECT_EQ(Ms(0), "a");
  EXPECT_EQ(TextOf(store_, handle->Data, "NOTE"), "note");
  // The stored size goes back with the values: 4 + 1 + 4 + 4 is 13, as loaded.
  EXPECT_EQ(handle->StoredSize, 4 + 1 + 4 + 4);
  EXPECT_EQ(store_.HandleAt(3)->State, rsPurged);
}

// Memory for a backup that fails at any of its allocations leaves the
// record without one, as if it had never been asked for, and leaks nothing.
TEST_F(TIlvarCursorTest, ABackupThatRunsOutOfMemoryLeavesNone) {
  TIlvarRecordHandle* handle = store_.HandleAt(1);
  TBlock memo(store_);
  store_.CopyRecord(handle->Data, memo.Data());
  // With a memo beside its note the record has two separate texts to copy, so the backup has more
  // than one allocation that can fail.
  memo.SetText("MEMO", "memo of b");
  std::string message;
  ASSERT_TRUE(store_.PostRecord(memo.Data(), handle, message)) << message;
  // Makes the memo part of the committed record, so the loop starts from a record without a
  // backup.
  store_.CommitAll();
  int nth = 1;
  // Each round fails a later allocation, the first, then the second and so on, until a round meets
  // no failure. That last round leaves the complete backup that the checks after the loop read.
  for (;; ++nth) {
    bool failed = false;
    bool fired = false;
    {
      plat::TFaultInjection fault(plat::TFault::Allocation, nth);
      try {
        store_.BackupRecord(handle);
      } catch (const std::bad_alloc&) {
        failed = true;
      }
      // Read before the block ends, since the injection object is gone after it; the assertions
      // then run outside its scope.
      fired = fault.Fired();
    }
    // The exception must reach the caller exactly when the fault fired: it may not be swallowed,
    // and no round may fail by itself.
    ASSERT_EQ(failed, fired) << nth;
    if (!fired) break;
    ASSERT_FALSE(handle->HasBackup) << nth;
    ASSERT_EQ(store_.BackupOf(handle), nullptr) << nth;
  }
  // At least the copies of the note and of the memo failed once each.
  EXPECT_GE(nth, 3);
  ASSERT_NE(store_.BackupOf(handle), nullptr);
  EXPECT_EQ(TextOf(store_, store_.BackupOf(handle), "NOTE"), "note");
  EXPECT_EQ(TextOf(store_, store_.BackupOf(handle), "MEMO"), "memo of b");
  // The backup made in the loop is still there, so this edit keeps it and the revert returns to
  // "b" with its memo.
  Edit(handle, "B");
  store_.RevertRecord(handle);
  EXPECT_EQ(Ms(1), "b");
  EXPECT_EQ(TextOf(store_, handle->Data, "MEMO"), "memo of b");
}

TEST_F(TIlvarCursorTest, CommitAllMakesChangesFinal) {
  Edit(store_.HandleAt(0), "A");
  std::string message;
  // Together with the edit above and the post below, the three kinds of change are pending at
  // once: a modified, a deleted and an inserted record.
  ASSERT_TRUE(store_.DeleteRecord(store_.HandleAt(1), message));
  TBlock buffer(store_);
  ASSERT_TRUE(store_.PostRecord(buffer.Data(), nullptr, message));
  store_.CommitAll();
  EXPECT_EQ(store_.HandleAt(0)->State, rsUnchanged);
  EXPECT_EQ(store_.BackupOf(store_.HandleAt(0)), nullptr);
  // Committing a deletion frees the data for good but leaves the handle, so the later records keep
  // their indexes.
  EXPECT_EQ(store_.HandleAt(1)->State, rsPurged);
  EXPECT_EQ(store_.HandleAt(1)->Data, nullptr);
  EXPECT_EQ(store_.HandleAt(3)->State, rsUnchanged);
  // After the commit there is nothing left to undo: the edit stays, the deleted record does not
  // return and the added one is no longer purged.
  store_.RevertAll();
  EXPECT_EQ(Ms(0), "A");
  EXPECT_EQ(store_.HandleAt(1)->State, rsPurged);
  EXPECT_EQ(store_.HandleAt(3)->State, rsUnchanged);
}

TEST_F(TIlvarCursorTest, RevertRecordMakesAnEditedInsertedRecordPermanentUntilDeleted) {
  TBlock buffer(store_);
  buffer.SetText("MS", "new");
  std::string message;
  ASSERT_TRUE(store_.PostRecord(buffer.Data(), nullptr, message));
  TIlvarRecordHandle* inserted = store_.HandleAt(3);
  // This edit backs up the inserted record with "new"; the state stays inserted and does not
  // become modified.
  Edit(inserted, "newer");
  EXPECT_EQ(inserted->State, rsInserted);
  // Restoring from the backup marks the record unchanged and not inserted, so the RevertAll below
  // no longer purges it.
  store_.RevertRecord(inserted);
  EXPECT_EQ(inserted->State, rsUnchanged);
  EXPECT_EQ(Ms(3), "new");
  store_.RevertAll();
  EXPECT_EQ(inserted->State, rsUnchanged);
  EXPECT_EQ(Ms(3), "new");
}

TEST_F(TIlvarCursorTest, CountsAndIndexesDescriptorsAndHandles) {
  EXPECT_EQ(store_.DescriptorCount(), 4);
  // A descriptor index out of range gives null, whereas HandleAt throws for one.
  EXPECT_EQ(store_.DescriptorAt(-1), nullptr);
  EXPECT_EQ(store_.DescriptorAt(4), nullptr);
  EXPECT_EQ(store_.DescriptorAt(3)->Name, "MEMO");
  std::string message;
  ASSERT_TRUE(store_.DeleteRecord(store_.HandleAt(2), message));
  store_.CommitAll();
  // The purged record still counts, so index 2 stays valid and 3 is the first beyond the end.
  EXPECT_EQ(store_.HandleCount(), 3);
  // The exception is caught by hand because its text has to name the offending index.
  try {
    store_.HandleAt(3);
    ADD_FAILURE() << "no error for index 3";
  } catch (const plat::EListError& error) {
    EXPECT_STREQ(error.what(), "List index out of bounds (3)");
  }
  EXPECT_THROW(store_.HandleAt(-1), plat::EListError);
}

TEST_F(TIlvarCursorTest, FindDescriptorIgnoresLetterCase) {
  // The result is compared by address: it must be the store's own descriptor, not a copy.
  EXPECT_EQ(store_.FindDescriptor("ms"), store_.DescriptorAt(0));
  EXPECT_EQ(store_.FindDescriptor("Koef"), store_.DescriptorAt(1));
  EXPECT_EQ(store_.FindDescriptor("nothing"), nullptr);

  // Folding ASCII letters would leave these bytes untouched; pairs such as 0xE0 and 0xC0 have to
  // be known as one letter in two cases.
  TIlvarCursor cyrillic;
  std::string message;
  // "Марка" in the file, "МАРКА" asked for.
  ASSERT_TRUE(LoadBytes(
      cyrillic, Header(0, 1, testing::Description({"XXX.\xCC\xE0\xF0\xEA\xE0 K"})), message));
  EXPECT_EQ(cyrillic.FindDescriptor("\xCC\xC0\xD0\xCA\xC0"), cyrillic.DescriptorAt(0));

  // Names that differ only in case: the first in table order wins, even over
  // a later exact match.
  TIlvarCursor twins;
  ASSERT_TRUE(
      LoadBytes(twins, Header(0, 2, testing::Description({"XXX.ms K", "XXX.MS K"})), message));
  EXPECT_EQ(twins.FindDescriptor("MS"), twins.DescriptorAt(0));
}

TEST_F(TIlvarCursorTest, GetKeyDescriptorsSkipsUnknownNamesAndBlobFields) {
  // The list starts with NOTE to show that found fields are appended and not put in its place.
  // Spaces, tabs and carriage returns around a name are dropped, and empty names are passed over.
  std::vector<TIlvarField*> list{store_.DescriptorAt(2)};
  GetKeyDescriptors(store_, list, "  MS ; nothing;\tkoef\r;MEMO;;");
  EXPECT_EQ(list, (std::vector<TIlvarField*>{store_.DescriptorAt(2), store_.DescriptorAt(0),
                                             store_.DescriptorAt(1)}));
}

TEST_F(TIlvarCursorTest, CopyRecordGivesTheTargetPrivateValuesAndFreesItsOldOnes) {
  const std::uint8_t* source = store_.HandleAt(0)->Data;
  TBlock target(store_);
  // The target starts with texts of its own. NOTE must be replaced, and MEMO must end up empty
  // because the source has none.
  target.SetText("NOTE", "old text").SetText("MEMO", "old memo");
  store_.CopyRecord(source, target.Data());
  EXPECT_EQ(TextOf(store_, target.Data(), "NOTE"), "note");
  EXPECT_EQ(TextOf(store_, target.Data(), "MS"), "a");
  EXPECT_EQ(TextOf(store_, target.Data(), "MEMO"), "");
  const int note = store_.FindDescriptor("NOTE")->Offset;
  // Different addresses show that the text was copied and not shared, so each block can free its
  // own.
  EXPECT_NE(SlotPointer(source + note), SlotPointer(target.Data() + note));
  // Copying a block onto itself keeps its values.
  store_.CopyRecord(target.Data(), target.Data());
  // Freeing the target's old values before the source is read would lose the note here, as both
  // are the same block.
  EXPECT_EQ(TextOf(store_, target.Data(), "NOTE"), "note");
}

TEST_F(TIlvarCursorTest, ClearEmptiesTheStoreAndAllowsANewLoad) {
  store_.Clear();
  EXPECT_EQ(store_.HandleCount(), 0);
  EXPECT_EQ(store_.DescriptorCount(), 0);
  EXPECT_EQ(store_.DescriptionLength(), 0);
  EXPECT_EQ(store_.RecordSize(), 0);
  // Clearing a store that is already empty must be harmless.
  store_.Clear();
  std::string message;
  ASSERT_TRUE(LoadBytes(store_, Header(0, 1, testing::Description({"XXX.A i"})), message));
  // Descriptors left over from the first table would make this count larger than 1.
  EXPECT_EQ(store_.DescriptorCount(), 1);
}

}  // namespace
}  // namespace ilvar
