// SPDX-License-Identifier: MIT
#pragma once

#include <functional>

namespace plat {

// Worker threads worth using for work spread over many records: the
// hardware threads, at most 8.
int ParallelWorkers() noexcept;

// Runs task(worker) for worker 0..workers-1, worker 0 on the calling thread
// and the others on threads of a pool kept for the life of the process
// (starting a thread costs more here than the work it would share), and
// waits for all of them. A task may wait for what worker 0 does, never
// worker 0 for another: when the pool is busy (a run inside a run, or on
// another thread) the workers run one after the other on the calling
// thread. The first exception a task raises is raised again here once all
// have ended.
void RunParallel(int workers, const std::function<void(int worker)>& task);

}  // namespace plat
