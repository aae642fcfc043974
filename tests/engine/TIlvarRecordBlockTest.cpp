// SPDX-License-Identifier: MIT
// Records loaded into one block and records added, edited, reverted,
// deleted and purged afterwards: the store must hold exactly the values,
// states and messages that its rules give, whatever block a record lives in,
// and write them back byte for byte.

#include <gtest/gtest.h>

#include <optional>
#include <random>
#include <string>
#include <vector>

#include "engine/RecordValues.h"
#include "engine/TIlvarCursor.h"
#include "platform/Stream.h"
#include "tests/engine/TIlvarDatasetTestTable.h"

namespace ilvar::testing {
namespace {

// Drives a TIlvarCursor through loads, edits, inserts, deletes, reverts and commits, and compares
// it with expected values kept outside the store. Rows travel as TValues: Load turns them into
// table bytes and loads those, Buffer turns one into a record for PostRecord, and Read turns a
// stored record back for comparison. The random test mirrors each change in model_, whose entry i
// stands for handle i, so both must change in the same step. The large test leaves model_ alone
// after loading and recomputes what it expects from the record number and a stage name.
struct TValues {
  std::string MS;
  std::optional<std::string> NOTE;  // nullopt: no value
  double KOEF = 0;
  bool operator==(const TValues&) const = default;
};

// What the store's rules say each handle holds.
struct TModel {
  TIlvarRecordState State = rsUnchanged;
  // Empty once the record is purged; a record that is merely deleted keeps its values, so that a
  // revert can bring it back.
  std::optional<TValues> Data;
  // The values from before the first edit since the last load, commit or revert. Later edits leave
  // them as they are.
  std::optional<TValues> Backup;
};

// The lengths stay within the fields Load declares: 1 to 20 characters for MS, 1 to 30 for NOTE.
// The text is letters only, so the zero byte at which Read stops a NOTE cannot occur inside one.
TValues RandomValues(std::mt19937& random) {
  TValues values;
  values.MS = std::string(1 + random() % 20, static_cast<char>('A' + random() % 26));
  if (random() % 3 != 0) {
    values.NOTE = std::string(1 + random() % 30, static_cast<char>('a' + random() % 26));
  }
  // Eighths have an exact binary form, from 0 up to 999 / 8 = 124.875, so comparing with == is
  // sound.
  values.KOEF = static_cast<double>(random() % 1000) / 8;
  return values;
}

class TIlvarRecordBlocks : public ::testing::Test {
 protected:
  void Load(const std::vector<TValues>& rows) {
    TTableBytes table;
    // The order of the fields fixes the descriptor numbers Read and Buffer use: 0 for MS, 1 for
    // NOTE, 2 for KOEF. The cells of each row must follow the same order.
    table.Field("XXX.MS K").Field("XXX.NOTE s30").Field("XXX.KOEF f");
    for (const TValues& row : rows) {
      table.Row({Text(row.MS), row.NOTE ? Heap(*row.NOTE) : Empty(), Fixed(row.KOEF)});
    }
    const std::string bytes = table.Bytes();
    plat::TMemoryStream stream;
    stream.WriteBuffer(bytes.data(), static_cast<std::int64_t>(bytes.size()));
    stream.SetPosition(0);
    std::string message;
    // A failed ASSERT leaves just this helper, not the test that called it, and model_ then still
    // holds the previous rows.
    ASSERT_TRUE(store_.LoadFromStream(stream, message)) << message;
    ASSERT_EQ(message, "");
    model_.clear();
    for (const TValues& row : rows) model_.push_back({rsUnchanged, row, std::nullopt});
  }

  // The offsets come from the descriptors of store_, so a record of another cursor can be read
  // here if its fields are laid out the same way.
  TValues Read(const std::uint8_t* data) const {
    const TIlvarField& ms = *store_.DescriptorAt(0);
    const TIlvarField& note = *store_.DescriptorAt(1);
    const TIlvarField& koef = *store_.DescriptorAt(2);
    TValues values;
    values.MS.assign(reinterpret_cast<const char*>(data + ms.Offset),
                     static_cast<std::size_t>(SmallStrLength(data + ms.Offset, ms.DataSize)));
    // A null slot leaves NOTE at nullopt, which keeps "no value" distinct from an empty text.
    if (const char* text = SlotPointer(data + note.Offset)) values.NOTE = text;
    values.KOEF = LoadSlot<double>(data + koef.Offset);
    return values;
  }

  // A record buffer holding `values`, to be freed with FreeRecord.
  std::uint8_t* Buffer(const TValues& values) const {
    // Nothing below ends MS with a zero or clears the NOTE slot when there is no note, so this
    // counts on a new record starting out zeroed.
    std::uint8_t* data = store_.AllocRecord();
    const TIlvarField& ms = *store_.DescriptorAt(0);
    const TIlvarField& note = *store_.DescriptorAt(1);
    const TIlvarField& koef = *store_.DescriptorAt(2);
    values.MS.copy(reinterpret_cast<char*>(data + ms.Offset), ms.Size);
    if (values.NOTE) {
      // One byte more than the text: copy writes no terminator, and the zeroed last byte serves as
      // one.
      auto* text = static_cast<char*>(AllocateZeroed(values.NOTE->size() + 1));
      values.NOTE->copy(text, values.NOTE->size());
      SetSlotPointer(data + note.Offset, text);
    }
    StoreSlot<double>(data + koef.Offset, values.KOEF);
    return data;
  }

  // Compares every record, not just the one last changed, so a change that spills into a neighbour
  // shows at the step that made it. Purged records keep their place in the store, so the indexes
  // of both sides stay aligned.
  void ExpectStoreAsModel(int step) {
    ASSERT_EQ(store_.HandleCount(), static_cast<int>(model_.size()));
    for (int i = 0; i < store_.HandleCount(); ++i) {
      const TIlvarRecordHandle* handle = store_.HandleAt(i);
      const TModel& model = model_[static_cast<std::size_t>(i)];
      ASSERT_EQ(handle->State, model.State) << "record " << i << " step " << step;
      ASSERT_EQ(handle->Data != nullptr, model.Data.has_value()) << i;
      if (model.Data) {
        ASSERT_EQ(Read(handle->Data), *model.Data) << i << " step " << step;
        // Searches find a record's values without reading its handle.
        ASSERT_EQ(store_.RecordData(handle), handle->Data) << i << " step " << step;
      }
      ASSERT_EQ(handle->HasBackup, model.Backup.has_value()) << i << " step " << step;
      // The flag in the handle and the lookup of the backup are checked separately, as they must
      // agree.
      ASSERT_EQ(store_.BackupOf(handle) != nullptr, model.Backup.has_value())
          << i << " step " << step;
      if (model.Backup) {
        ASSERT_EQ(Read(store_.BackupOf(handle)), *model.Backup) << i;
      }
    }
  }

  // The states in which backing up, posting and deleting are refused. A deleted record can still
  // be reverted; a purged one has no values left.
  static bool Gone(TIlvarRecordState state) { return state == rsDeleted || state == rsPurged; }

  TIlvarCursor store_;
  std::vector<TModel> model_;
};

TEST_F(TIlvarRecordBlocks, RandomChangesKeepExactlyTheValuesStatesAndMessagesOfTheRules) {
  // The fixed seed repeats the same changes on every run of a build, so the step number in a
  // failure can be reached again. One more or one fewer draw shifts everything after it.
  std::mt19937 random(2026);
  for (int round = 0; round < 3; ++round) {
    std::vector<TValues> rows;
    for (int i = 0; i < 200; ++i) rows.push_back(RandomValues(random));
    Load(rows);
    for (int step = 0; step < 2500; ++step) {
      const int op = static_cast<int>(random() % 9);
      const std::size_t i = random() % model_.size();
      TIlvarRecordHandle* handle = store_.HandleAt(static_cast<int>(i));
      TModel& model = model_[i];
      // Filled beforehand so that a successful call is seen to clear the message.
      std::string message = "stale";
      switch (op) {
        case 0:
        case 1: {
          const bool backed = store_.BackupRecord(handle);
          ASSERT_EQ(backed, !Gone(model.State));
          // The backup is taken before the post overwrites the values, and one already there is
          // kept.
          if (backed && !model.Backup) model.Backup = model.Data;
          const TValues values = RandomValues(random);
          std::uint8_t* buffer = Buffer(values);
          const bool posted = store_.PostRecord(buffer, handle, message);
          // Freed before the store is compared, so the posted record must not depend on the buffer
          // or its NOTE text.
          store_.FreeRecord(buffer);
          ASSERT_EQ(posted, !Gone(model.State));
          ASSERT_EQ(message, posted ? "" : "Record has been deleted");
          if (posted) {
            // An inserted record stays inserted when edited, which decides what a later delete or
            // RevertAll does to it.
            if (model.State == rsUnchanged) model.State = rsModified;
            model.Data = values;
          }
          break;
        }
        case 2: {
          const TValues values = RandomValues(random);
          std::uint8_t* buffer = Buffer(values);
          ASSERT_TRUE(store_.PostRecord(buffer, nullptr, message));
          store_.FreeRecord(buffer);
          ASSERT_EQ(message, "");
          // This may move the elements of model_, so the reference `model` must not be used after
          // it.
          model_.push_back({rsInserted, values, std::nullopt});
          break;
        }
        case 3:
        case 4: {
          const bool deleted = store_.DeleteRecord(handle, message);
          ASSERT_EQ(deleted, !Gone(model.State));
          ASSERT_EQ(message, deleted ? "" : "Record has been deleted");
          if (!deleted) break;
          // A record not yet committed is purged at once with its backup, while any other is
          // marked deleted and keeps both.
          if (model.State == rsInserted) {
            model = {rsPurged, std::nullopt, std::nullopt};
          } else {
            model.State = rsDeleted;
          }
          break;
        }
        case 5:
          if (model.State == rsPurged) break;
          store_.RevertRecord(handle);
          if (model.Backup) model.Data = model.Backup;
          model.Backup.reset();
          // Even an inserted record becomes unchanged here, whereas RevertAll purges it. A later
          // delete then marks it deleted instead of purging it.
          model.State = rsUnchanged;
          break;
        case 6:
          // Runs in about one step of 72, some 35 times in 2500 steps, so that changes pile up
          // between two calls.
          if (random() % 8 != 0) break;
          store_.RevertAll();
          for (TModel& m : model_) {
            if (m.State == rsModified || m.State == rsDeleted) {
              // A record deleted without an edit has no backup; its values are already the right
              // ones and just the state goes back.
              if (m.Backup) m.Data = m.Backup;
              m.Backup.reset();
              m.State = rsUnchanged;
            } else if (m.State == rsInserted) {
              m = {rsPurged, std::nullopt, std::nullopt};
            }
          }
          break;
        case 7:
          if (random() % 8 != 0) break;
          store_.CommitAll();
          for (TModel& m : model_) {
            if (m.State == rsDeleted) {
              m = {rsPurged, std::nullopt, std::nullopt};
            } else if (m.State != rsPurged) {
              m.State = rsUnchanged;
              m.Backup.reset();
            }
          }
          break;
        default: {
          // A handle the store does not hold is refused before anything.
          TIlvarRecordHandle stranger;
          ASSERT_FALSE(store_.DeleteRecord(&stranger, message));
          ASSERT_EQ(message, "Record is not found");
          break;
        }
      }
      ExpectStoreAsModel(step);
    }
    // The live records, written and read back, are those of the rules.
    plat::TMemoryStream stream;
    std::string message;
    ASSERT_GT(store_.WriteToStream(stream, message), 0) << message;
    stream.SetPosition(0);
    TIlvarCursor reread;
    ASSERT_TRUE(reread.LoadFromStream(stream, message)) << message;
    std::vector<TValues> live;
    for (const TModel& m : model_) {
      // Deleted records are left out too, though they still have values: writing skips them as it
      // skips purged ones.
      if (!Gone(m.State)) live.push_back(*m.Data);
    }
    ASSERT_EQ(reread.HandleCount(), static_cast<int>(live.size()));
    for (int i = 0; i < reread.HandleCount(); ++i) {
      EXPECT_EQ(Read(reread.HandleAt(i)->Data), live[static_cast<std::size_t>(i)]) << i;
    }
    // The next round loads into the same store, over its old block.
  }
}

// Enough records that their handles fill a block of their own, far from the
// records added later: the backups of both, made, reverted one by one (their
// room then made again), purged, reverted all and committed, must give the
// values of the rules at every record.
TEST_F(TIlvarRecordBlocks, BackupsOfManyLoadedAndAddedRecordsRevertAndCommitExactly) {
  // The number and the stage give every value: 7 at stage "E" is "E7", "Enote7" and 3.5, while 6
  // is "E6" without a note and 3.
  auto values = [](int i, const char* stage) {
    TValues v{stage + std::to_string(i), std::nullopt, i * 0.5};
    if (i % 3 != 0) v.NOTE = std::string(stage) + "note" + std::to_string(i);
    return v;
  };
  constexpr int kLoaded = 70000;
  constexpr int kAdded = 300;
  std::vector<TValues> rows;
  for (int i = 0; i < kLoaded; ++i) rows.push_back(values(i, "L"));
  Load(rows);
  std::string message;
  auto post = [&](TIlvarRecordHandle* handle, const TValues& v) {
    std::uint8_t* buffer = Buffer(v);
    const bool posted = store_.PostRecord(buffer, handle, message);
    store_.FreeRecord(buffer);
    ASSERT_TRUE(posted) << message;
  };
  auto edit = [&](int i, const char* stage) {
    TIlvarRecordHandle* handle = store_.HandleAt(i);
    ASSERT_TRUE(store_.BackupRecord(handle));
    post(handle, values(i, stage));
  };
  for (int i = kLoaded; i < kLoaded + kAdded; ++i) post(nullptr, values(i, "L"));
  // Makes the added records unchanged. Left inserted, they would be purged by the RevertAll below,
  // which expects their "L" values back.
  store_.CommitAll();
  // Taken before one more record is inserted below, so the later checks and edits stop short of
  // that one, which ends up purged.
  const int total = store_.HandleCount();
  ASSERT_EQ(total, kLoaded + kAdded);
  // Each record's values and backup, as the stage names them (nullptr: none).
  auto expect = [&](auto&& data_stage, auto&& backup_stage) {
    for (int i = 0; i < total; ++i) {
      const TIlvarRecordHandle* handle = store_.HandleAt(i);
      ASSERT_EQ(Read(handle->Data), values(i, data_stage(i))) << i;
      const char* backup = backup_stage(i);
      ASSERT_EQ(handle->HasBackup, backup != nullptr) << i;
      if (backup == nullptr) {
        ASSERT_EQ(store_.BackupOf(handle), nullptr) << i;
      } else {
        ASSERT_NE(store_.BackupOf(handle), nullptr) << i;
        ASSERT_EQ(Read(store_.BackupOf(handle)), values(i, backup)) << i;
      }
    }
  };

  for (int i = 0; i < total; ++i) edit(i, "E");
  // A second edit keeps the first backup.
  for (int i = 0; i < total; i += 7) edit(i, "F");
  for (int i = 1; i < total; i += 2) store_.RevertRecord(store_.HandleAt(i));
  // Record 7, edited to "E" and then "F", is back at "L" and not "E"; record 14 holds "F" and
  // record 2 "E", both with "L" as backup.
  expect([](int i) { return i % 2 == 1   ? "L"
                            : i % 7 == 0 ? "F"
                                         : "E"; },
         [](int i) { return i % 2 == 1 ? nullptr : "L"; });
  // The room of the reverted backups serves new ones.
  for (int i = 1; i < total; i += 2) edit(i, "G");
  expect([](int i) { return i % 2 == 1   ? "G"
                            : i % 7 == 0 ? "F"
                                         : "E"; },
         [](const int) { return "L"; });

  // An inserted record edited and deleted is purged with its backup.
  post(nullptr, values(total, "N"));
  TIlvarRecordHandle* inserted = store_.HandleAt(total);
  ASSERT_TRUE(store_.BackupRecord(inserted));
  post(inserted, values(total, "M"));
  ASSERT_TRUE(store_.DeleteRecord(inserted, message)) << message;
  // The handle is still read after the purge: it stays in the store and loses its values and
  // backup.
  EXPECT_EQ(inserted->State, rsPurged);
  EXPECT_EQ(store_.BackupOf(inserted), nullptr);
  // Record 5 holds "G" over a backup of "L", so the revert must undo a delete and an edit
  // together.
  ASSERT_TRUE(store_.DeleteRecord(store_.HandleAt(5), message)) << message;

  store_.RevertAll();
  expect([](int) { return "L"; }, [](int) { return nullptr; });
  EXPECT_EQ(store_.HandleAt(5)->State, rsUnchanged);

  for (int i = 0; i < total; i += 3) edit(i, "C");
  store_.CommitAll();
  expect([](int i) { return i % 3 == 0 ? "C" : "L"; }, [](int) { return nullptr; });
  // After a commit an edit backs up the committed values; the store is
  // then cleared with these backups pending.
  for (int i = 0; i < total; i += 1000) edit(i, "D");
  // Record 3000 was committed at "C" and backs that up; record 1000 was not edited before the
  // commit, so its backup is "L".
  expect([](int i) { return i % 1000 == 0 ? "D"
                            : i % 3 == 0  ? "C"
                                          : "L"; },
         [](int i) { return i % 1000 == 0 ? (i % 3 == 0 ? "C" : "L") : nullptr; });
}

}  // namespace
}  // namespace ilvar::testing
