// SPDX-License-Identifier: MIT
#pragma once

#include <functional>

namespace plat {

// Worker threads worth using for work spread over many records: the
// processors this process may run on (its affinity, not the machine's
// count), at most 8.
int ParallelWorkers() noexcept;

// Every run spreads a task over workers numbered 0..workers-1 on one pool of
// threads kept for the life of the process (starting a thread costs more
// here than a part of the work it would share), started as runs first ask
// for them, asleep between runs. One run at a time: a run inside a run, or
// beside one on another thread, takes the plain way of each form below.
// The first exception a worker raises is raised again once all have ended.

// Runs task(worker) for every worker, worker 0 on the calling thread, and
// returns when all have ended. The calling thread, once its own is done,
// runs the workers no pool thread has taken yet, so a run never waits for a
// thread to be scheduled. A task may wait for what worker 0 does, never
// worker 0 for another; when the pool is busy the workers run one after the
// other on the calling thread.
void RunParallel(int workers, const std::function<void(int worker)>& task);

// Runs task(worker) for workers 1..workers-1, each on a pool thread of its
// own, while `lead` runs on the calling thread, which may wait for what
// they do (a writer handing their output on in order). `lead` must let the
// workers end before it returns or raises. False, with nothing run, when
// the pool is busy or cannot start the threads: the caller then does the
// work alone.
bool RunBeside(int workers, const std::function<void(int worker)>& task,
               const std::function<void()>& lead);

}  // namespace plat
