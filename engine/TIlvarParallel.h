// SPDX-License-Identifier: MIT
#pragma once

#include <algorithm>
#include <cstddef>

namespace ilvar {

// How a record store spreads its work over the threads of the one pool
// (plat::RunParallel, plat::RunBeside): the load, the visible list and the
// save follow this one policy, and what they give is the same on any
// number of threads.
//
// The unit of work is a part: PartRecords records (or handles) that one
// worker takes at a time. Work spreads from ParallelRecords records on and
// takes one worker more for every RecordsPerWorker records, up to Workers
// (the calling thread among them): a thread started or woken costs more
// than the parts it would take from a small table. A load spreads from
// ParallelLoadRecords records on instead: from three parts on, a fresh
// process's first load is quicker on the pool even counting the start of
// its threads (below, one thread is as quick or quicker). A save's writes
// end where the file reaches a multiple of WriteBytes. QuickPass, for the
// load: records sure to pass the check are recognised by a quick look at
// their lengths; off, the full check reads every record (the plain way,
// which the quick one must agree with). BlockWindowBytes and
// HandleWindowBytes, for the load: from a record block, or a handle array,
// of that size on, the workers ask for its new pages a page table's window
// at a time; below it the requests cost what they save (a handle array's
// window is shared by more workers' parts, and pays sooner).
struct TIlvarParallel {
  int Workers = 1;
  std::size_t PartRecords = std::size_t{1} << 14;
  std::size_t ParallelRecords = std::size_t{1} << 16;
  std::size_t ParallelLoadRecords = std::size_t{3} << 14;
  std::size_t RecordsPerWorker = std::size_t{1} << 14;
  std::size_t WriteBytes = std::size_t{1} << 20;
  bool QuickPass = true;
  std::size_t BlockWindowBytes = std::size_t{64} << 20;
  std::size_t HandleWindowBytes = std::size_t{8} << 20;

  // The workers for work over `records` records; 1 runs it on the calling
  // thread alone.
  int WorkersFor(std::size_t records) const { return WorkersFrom(records, ParallelRecords); }

  // The workers for the load of `records` records.
  int LoadWorkersFor(std::size_t records) const {
    return WorkersFrom(records, ParallelLoadRecords);
  }

 private:
  int WorkersFrom(std::size_t records, std::size_t least) const {
    if (Workers <= 1 || records < least || records <= PartRecords) return 1;
    const std::size_t per_worker = std::max<std::size_t>(RecordsPerWorker, 1);
    return static_cast<int>(
        std::min<std::size_t>(static_cast<std::size_t>(Workers), 1 + records / per_worker));
  }
};

// The items [Begin, End) of `worker` when `workers` share `total` items in
// their order: every share as long as the first, the last ones shorter or
// empty.
struct TIlvarShare {
  std::size_t Begin = 0;
  std::size_t End = 0;
};
inline TIlvarShare ShareOf(std::size_t total, int workers, int worker) {
  const auto count = static_cast<std::size_t>(std::max(workers, 1));
  const std::size_t share = (total + count - 1) / count;
  const std::size_t begin = std::min(total, share * static_cast<std::size_t>(worker));
  return {begin, std::min(total, begin + share)};
}

}  // namespace ilvar
