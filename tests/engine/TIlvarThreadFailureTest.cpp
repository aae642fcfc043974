// SPDX-License-Identifier: MIT
// A failure on one of the threads of a large table's load or save (a worker
// filling records, the loading thread that checks them, a thread making a
// part of the file) must leave what the same failure leaves when the table
// loads or saves on one thread: the same error, the old file byte for byte
// and no temporary beside it, the table closed (a load) or open as it was
// (a save) and able to save over its file again, every large block and
// descriptor handed back, and no value left on the heap (the heap's figures
// see thousands; the address sanitizer sees every one). A table that
// reports progress loads and saves on one thread; one that does not, and is
// large enough, on several.

#include <gtest/gtest.h>
#include <malloc.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <limits>
#include <string>

#include "platform/Fault.h"
#include "platform/FileUtil.h"
#include "platform/LargeBlock.h"
#include "platform/Parallel.h"
#include "tests/engine/TIlvarTableTestSupport.h"

namespace ilvar::testing {
namespace {

using plat::TFault;
using plat::TFaultInjection;
using plat::TFaultThreads;
using testsupport::ReadFileBytes;
using testsupport::TScratchDir;
using testsupport::WriteFileBytes;

// Enough records for a load and a save spread over threads.
constexpr int kRecords = 70000;
constexpr std::int64_t kNever = std::numeric_limits<std::int64_t>::max();

std::string NameOf(int record) { return "grade " + std::to_string(record); }

// Records of a number and a String (a value of its own on the heap), the
// record `damaged` (from 1; 0 for none) with a number four bytes too long.
std::string LargeTable(int damaged = 0) {
  TTableBytes table;
  table.Field("XXX.ID i").Field("XXX.NAME s");
  for (int record = 1; record <= kRecords; ++record) {
    TCell id = Fixed(static_cast<std::int32_t>(record));
    if (record == damaged) id = Text("12345678");
    table.Row({id, Heap(NameOf(record))});
  }
  return table.Bytes();
}

bool Parallel() { return plat::ParallelWorkers() > 1; }

std::ptrdiff_t Entries(const std::string& folder) {
  return std::distance(std::filesystem::directory_iterator(folder),
                       std::filesystem::directory_iterator());
}

// The descriptors this process has open.
std::ptrdiff_t OpenDescriptors() { return Entries("/proc/self/fd"); }

// Bytes the heap has handed out and not had back, over every thread's
// arena; about nothing where a sanitizer's allocator stands in for it.
std::int64_t HeapInUse() { return static_cast<std::int64_t>(::mallinfo2().uordblks); }

// The heap an open or a save kept. A few kilobytes come and go with the
// threads' own caches; the values of a few thousand records do not.
std::string HeapKept(std::int64_t bytes) {
  return bytes < 64 * 1024 ? "" : ", heap kept " + std::to_string(bytes);
}

// What a table and its folder are left as: rendered as text, so that the
// one-thread outcome and the spread one are compared whole.
std::string StateOf(TOpenTable& table, const TScratchDir& dir, const std::string& file,
                    const std::string& old_bytes, std::int64_t large_before,
                    std::ptrdiff_t descriptors_before) {
  std::string state = "active " + std::to_string(table.Active());
  if (table.Active()) {
    state += ", records " + std::to_string(table.RecordCount());
    table.First();
    state += ", first " + table.FieldByName("NAME")->AsString();
    table.Last();
    state += ", last " + table.FieldByName("NAME")->AsString();
    state += ", changes " + std::to_string(table.ChangeCount);
  }
  state += ReadFileBytes(file) == old_bytes ? ", old file" : ", file changed";
  state += ", files " + std::to_string(Entries(dir.Path()));
  state += ", descriptors left " + std::to_string(OpenDescriptors() - descriptors_before);
  // Blocks of a table still open stay in use; a closed one gives all back.
  if (!table.Active()) {
    state += ", large blocks kept " + std::to_string(plat::LargeBytesInUse() - large_before);
  }
  return state;
}

struct TOutcome {
  std::string Error;
  std::string State;
  bool Fired = false;
  std::int64_t Calls = 0;
};

// Opens the file with the `nth` call of `kind` on `threads` made to fail,
// on one thread or spread.
TOutcome Open(const TScratchDir& dir, const std::string& file, bool one_thread, TFault kind,
              std::int64_t nth, TFaultThreads threads) {
  const std::string old_bytes = ReadFileBytes(file);
  const std::int64_t large_before = plat::LargeBytesInUse();
  const std::ptrdiff_t descriptors_before = OpenDescriptors();
  TOpenTable table;
  table.SetTableName(file);
  if (one_thread) table.OnCallback = [](TIlvarDataset&, int) {};
  TOutcome outcome;
  outcome.Error.reserve(200);
  const std::int64_t heap_before = HeapInUse();
  {
    TFaultInjection fault(kind, nth, threads);
    outcome.Error = ErrorOf([&] { table.Open(); });
    outcome.Fired = fault.Fired();
    outcome.Calls = fault.Calls();
  }
  const std::int64_t heap_kept = HeapInUse() - heap_before;
  // The values of a table still open stay on the heap.
  outcome.State = StateOf(table, dir, file, old_bytes, large_before, descriptors_before) +
                  (table.Active() ? "" : HeapKept(heap_kept));
  return outcome;
}

// Saves the open table over `file` with the fault made, on one thread or
// spread; the table stays open for what follows.
TOutcome Save(TOpenTable& table, const TScratchDir& dir, const std::string& file, bool one_thread,
              TFault kind, std::int64_t nth, TFaultThreads threads) {
  const std::string old_bytes = ReadFileBytes(file);
  const std::ptrdiff_t descriptors_before = OpenDescriptors();
  // The store's progress report is what keeps a save on one thread.
  table.Store->OnProgress = nullptr;
  if (one_thread) table.Store->OnProgress = [](int) {};
  TOutcome outcome;
  outcome.Error.reserve(200);
  const std::int64_t heap_before = HeapInUse();
  {
    TFaultInjection fault(kind, nth, threads);
    outcome.Error = ErrorOf([&] { table.SaveToFile(file); });
    outcome.Fired = fault.Fired();
    outcome.Calls = fault.Calls();
  }
  const std::int64_t heap_kept = HeapInUse() - heap_before;
  outcome.State = StateOf(table, dir, file, old_bytes, 0, descriptors_before) + HeapKept(heap_kept);
  table.Store->OnProgress = nullptr;
  return outcome;
}

// Whether a pool thread takes a part of a run, and how much, is the
// scheduler's choice: the caller runs what no thread has taken. A fault
// meant for a worker is made again until a worker has met it.
template <typename F>
TOutcome OnAWorker(F run) {
  TOutcome outcome;
  for (int attempt = 0; attempt < 50 && !outcome.Fired; ++attempt) outcome = run();
  return outcome;
}

class TIlvarThreadFailure : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!Parallel()) GTEST_SKIP() << "one worker thread here: nothing runs beside the caller";
  }
  TScratchDir dir_;
};

// ---- The load

TEST_F(TIlvarThreadFailure, AFillWorkerThatRunsOutOfMemoryFailsTheOpenAsOneThreadWould) {
  const std::string file = dir_.File("ms.d");
  // The first value the workers make, and later ones (a third and two
  // thirds into the least they made in a few runs without the fault); in a
  // sound table, and in one whose check fails after a worker has: the
  // first failure raised is the one reported.
  for (const int damaged : {0, kRecords - 500}) {
    WriteFileBytes(file, LargeTable(damaged));
    std::int64_t made = kNever;
    for (int attempt = 0, runs = 0; attempt < 50 && runs < 5; ++attempt) {
      const std::int64_t calls =
          Open(dir_, file, false, TFault::Allocation, kNever, TFaultThreads::Others).Calls;
      if (calls == 0) continue;
      made = std::min(made, calls);
      ++runs;
    }
    ASSERT_GE(made, 3);
    ASSERT_LT(made, kNever);
    for (const std::int64_t nth : {std::int64_t{1}, made / 3, 2 * made / 3}) {
      SCOPED_TRACE("allocation " + std::to_string(nth) + " on a worker, damaged record " +
                   std::to_string(damaged));
      const TOutcome spread = OnAWorker(
          [&] { return Open(dir_, file, false, TFault::Allocation, nth, TFaultThreads::Others); });
      ASSERT_TRUE(spread.Fired);
      const TOutcome alone = Open(dir_, file, true, TFault::Allocation, nth, TFaultThreads::Maker);
      ASSERT_TRUE(alone.Fired);
      EXPECT_EQ(spread.Error, "Table1: Not enough memory to open file " + file);
      EXPECT_EQ(spread.Error, alone.Error);
      EXPECT_EQ(spread.State,
                "active 0, old file, files 1, descriptors left 0, large blocks kept 0");
      EXPECT_EQ(spread.State, alone.State);
    }
  }
  // Nothing of the failures stays in the way of the next open.
  WriteFileBytes(file, LargeTable());
  const TOutcome sound = Open(dir_, file, false, TFault::Allocation, kNever, TFaultThreads::Any);
  EXPECT_EQ(sound.Error, "no error");
  EXPECT_EQ(sound.State,
            "active 1, records 70000, first grade 1, last grade 70000, changes 0, "
            "old file, files 1, descriptors left 0");
}

TEST_F(TIlvarThreadFailure, TheCheckingThreadThatRunsOutOfMemoryFailsTheOpenAsOneThreadWould) {
  const std::string file = dir_.File("ms.d");
  // The loading thread's calls before the check: its blocks, and then the
  // text of the message for a first record that fails the check.
  WriteFileBytes(file, LargeTable(1));
  const TOutcome counted =
      Open(dir_, file, false, TFault::Allocation, kNever, TFaultThreads::Maker);
  ASSERT_EQ(counted.Error,
            "Table1: Error opening table: Field 'ID' has wrong length 8 in record 1");
  const std::int64_t before_check = counted.Calls - 1;
  ASSERT_GE(before_check, 1);

  // Now the check fails far into the table, with the workers filling the
  // records behind it, and the loading thread fails at each of its blocks
  // and at the message of the check, which on one thread comes after every
  // record before it has been filled.
  WriteFileBytes(file, LargeTable(kRecords - 500));
  const TOutcome alone_counted =
      Open(dir_, file, true, TFault::Allocation, kNever, TFaultThreads::Any);
  ASSERT_EQ(alone_counted.Error,
            "Table1: Error opening table: Field 'ID' has wrong length 8 in record 69500");
  for (std::int64_t nth = 1; nth <= before_check + 1; ++nth) {
    SCOPED_TRACE("allocation " + std::to_string(nth) + " on the loading thread");
    const TOutcome spread = Open(dir_, file, false, TFault::Allocation, nth, TFaultThreads::Maker);
    ASSERT_TRUE(spread.Fired);
    const std::int64_t alone_nth = nth <= before_check ? nth : alone_counted.Calls;
    const TOutcome alone =
        Open(dir_, file, true, TFault::Allocation, alone_nth, TFaultThreads::Any);
    ASSERT_TRUE(alone.Fired);
    EXPECT_EQ(spread.Error, "Table1: Not enough memory to open file " + file);
    EXPECT_EQ(spread.Error, alone.Error);
    EXPECT_EQ(spread.State, "active 0, old file, files 1, descriptors left 0, large blocks kept 0");
    EXPECT_EQ(spread.State, alone.State);
  }
}

// ---- The save

// Each save runs with the temporary a file system without unnamed ones
// gets, whose name must not be left behind, and with the unnamed one.
class TIlvarThreadFailureSave : public TIlvarThreadFailure,
                                public ::testing::WithParamInterface<bool> {
 protected:
  void SetUp() override {
    TIlvarThreadFailure::SetUp();
    if (IsSkipped()) return;
    if (GetParam()) plat::SetFileCallFault(plat::TFileCall::UnnamedTemporary, EOPNOTSUPP);
    file_ = dir_.File("ms.d");
    WriteFileBytes(file_, LargeTable());
    table_.SetTableName(file_);
    table_.Open();
    // A change, so that the save has something to lose.
    table_.First();
    table_.Edit();
    table_.FieldByName("NAME")->SetAsString("changed");
    table_.Post();
  }
  void TearDown() override { plat::SetFileCallFault(plat::TFileCall::UnnamedTemporary, 0); }

  // The table saves whole after the failures, as a save without them would.
  void ExpectASoundSaveAfterwards() {
    table_.SaveToFile(file_, true);
    TOpenTable copy("Copy");
    copy.SetTableName(file_);
    copy.Open();
    EXPECT_EQ(copy.RecordCount(), kRecords);
    EXPECT_EQ(copy.FieldByName("NAME")->AsString(), "changed");
    copy.Last();
    EXPECT_EQ(copy.FieldByName("NAME")->AsString(), NameOf(kRecords));
    EXPECT_EQ(Entries(dir_.Path()), 1);
  }

  std::string file_;
  TOpenTable table_;
};

TEST_P(TIlvarThreadFailureSave, APartThatRunsOutOfMemoryFailsTheSaveAsOneThreadWould) {
  // On one thread the image's own memory is what fails.
  const TOutcome alone = Save(table_, dir_, file_, true, TFault::Allocation, 1, TFaultThreads::Any);
  ASSERT_TRUE(alone.Fired);
  EXPECT_EQ(alone.Error, "std::bad_alloc");
  EXPECT_EQ(alone.State,
            "active 1, records 70000, first changed, last grade 70000, changes 1, "
            "old file, files 1, descriptors left 0");
  // The parts grow as they are made: every allocation off the saving
  // thread is one of theirs. With the store's own number of workers, and
  // with one beside the saving thread, which then waits for the very part
  // that fails, with no other part made to wake it.
  const int own_workers = table_.Store->Parallel.Workers;
  for (const int workers : {own_workers, 2}) {
    table_.Store->Parallel.Workers = workers;
    const TOutcome counted =
        Save(table_, dir_, file_, false, TFault::Allocation, kNever, TFaultThreads::Others);
    ASSERT_EQ(counted.Error, "no error");
    ASSERT_GT(counted.Calls, 2);
    for (const std::int64_t nth : {std::int64_t{1}, counted.Calls / 2, counted.Calls}) {
      SCOPED_TRACE("allocation " + std::to_string(nth) + " off the saving thread, " +
                   std::to_string(workers) + " workers");
      const TOutcome spread = OnAWorker([&] {
        return Save(table_, dir_, file_, false, TFault::Allocation, nth, TFaultThreads::Others);
      });
      ASSERT_TRUE(spread.Fired);
      EXPECT_EQ(spread.Error, alone.Error);
      EXPECT_EQ(spread.State, alone.State);
    }
  }
  table_.Store->Parallel.Workers = own_workers;
  ExpectASoundSaveAfterwards();
}

TEST_P(TIlvarThreadFailureSave, AFailedWriteFailsTheSaveAsOneThreadWould) {
  const TOutcome spread_count =
      Save(table_, dir_, file_, false, TFault::Write, kNever, TFaultThreads::Any);
  ASSERT_EQ(spread_count.Error, "no error");
  const TOutcome alone_count =
      Save(table_, dir_, file_, true, TFault::Write, kNever, TFaultThreads::Any);
  ASSERT_EQ(alone_count.Error, "no error");
  const std::string message =
      "Table1: Cannot write file \"" + file_ + "\". No space left on device";
  const std::string state =
      "active 1, records 70000, first changed, last grade 70000, changes 1, old file, files 1, "
      "descriptors left 0";
  // The first write, one amid the records, and the last (the header's
  // counts, written over the start once the records are down).
  for (const bool one_thread : {true, false}) {
    const std::int64_t writes = one_thread ? alone_count.Calls : spread_count.Calls;
    for (const std::int64_t nth : {std::int64_t{1}, writes / 2 + 1, writes}) {
      SCOPED_TRACE((one_thread ? "one thread, write " : "spread, write ") + std::to_string(nth));
      const TOutcome failed =
          Save(table_, dir_, file_, one_thread, TFault::Write, nth, TFaultThreads::Any);
      ASSERT_TRUE(failed.Fired);
      EXPECT_EQ(failed.Error, message);
      EXPECT_EQ(failed.State, state);
    }
  }
  ExpectASoundSaveAfterwards();
}

INSTANTIATE_TEST_SUITE_P(Temporaries, TIlvarThreadFailureSave, ::testing::Values(true, false),
                         [](const ::testing::TestParamInfo<bool>& param) {
                           return param.param ? "Named" : "Unnamed";
                         });

}  // namespace
}  // namespace ilvar::testing
