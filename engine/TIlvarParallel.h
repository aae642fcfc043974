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
// than the parts it would take from a small table. A save's writes end
// where the file reaches a multiple of WriteBytes. QuickPass, for the load: records sure to
// pass the check are recognised by a quick look at their lengths; off, the
// full check reads every record (the plain way, which the quick one must
// agree with).
struct TIlvarParallel {
  int Workers = 1;
  std::size_t PartRecords = std::size_t{1} << 14;
  std::size_t ParallelRecords = std::size_t{1} << 16;
  std::size_t RecordsPerWorker = std::size_t{1} << 14;
  std::size_t WriteBytes = std::size_t{1} << 20;
  bool QuickPass = true;

  // The workers for work over `records` records; 1 runs it on the calling
  // thread alone.
  int WorkersFor(std::size_t records) const {
    if (Workers <= 1 || records < ParallelRecords || records <= PartRecords) return 1;
    const std::size_t per_worker = std::max<std::size_t>(RecordsPerWorker, 1);
    return static_cast<int>(
        std::min<std::size_t>(static_cast<std::size_t>(Workers), 1 + records / per_worker));
  }
};

}  // namespace ilvar
