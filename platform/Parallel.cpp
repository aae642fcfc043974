// SPDX-License-Identifier: MIT
#include "platform/Parallel.h"

#include <pthread.h>
#include <sched.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <exception>
#include <mutex>
#include <thread>

namespace plat {

namespace {

constexpr int kMostWorkers = 8;

// The threads wait for a new run and take the worker numbers after 0 in
// turn; the caller, in the plain form, takes those still left; the last
// worker to end wakes the caller.
class TWorkerPool {
 public:
  // False when the pool is busy or has not the threads a run beside the
  // caller needs.
  bool Run(int workers, const std::function<void(int)>& task, const std::function<void()>* lead,
           std::exception_ptr& failure) {
    bool idle = false;
    if (!busy_.compare_exchange_strong(idle, true)) return false;
    struct TRelease {
      std::atomic<bool>& busy;
      ~TRelease() { busy = false; }
    } release{busy_};
    // The caller can run what no thread takes, so in the plain form a run
    // goes ahead with the threads it has.
    try {
      while (started_ < workers - 1) {
        std::thread(&TWorkerPool::Serve, this).detach();
        ++started_;
      }
    } catch (...) {
      if (lead != nullptr || started_ == 0) return false;
    }
    {
      const std::lock_guard<std::mutex> guard(lock_);
      task_ = &task;
      failure_ = &failure;
      workers_ = workers;
      next_worker_ = 1;
      unfinished_ = workers - 1;
      ++generation_;
    }
    wake_.notify_all();
    if (lead != nullptr) {
      RunOne([lead](int) { (*lead)(); }, 0, failure);
    } else {
      RunOne(task, 0, failure);
      for (;;) {
        int worker = 0;
        {
          const std::lock_guard<std::mutex> guard(lock_);
          if (next_worker_ >= workers_) break;
          worker = next_worker_++;
        }
        RunOne(task, worker, failure);
        Finished();
      }
    }
    std::unique_lock<std::mutex> lock(lock_);
    done_.wait(lock, [this] { return unfinished_ == 0; });
    task_ = nullptr;
    return true;
  }

  void RunOne(const std::function<void(int)>& task, int worker, std::exception_ptr& failure) {
    try {
      task(worker);
    } catch (...) {
      const std::lock_guard<std::mutex> guard(failure_lock_);
      if (!failure) failure = std::current_exception();
    }
  }

 private:
  void Finished() {
    const std::lock_guard<std::mutex> guard(lock_);
    if (--unfinished_ == 0) done_.notify_one();
  }

  void Serve() {
    std::uint64_t seen = 0;
    std::unique_lock<std::mutex> lock(lock_);
    for (;;) {
      wake_.wait(lock, [&] { return generation_ != seen; });
      seen = generation_;
      if (next_worker_ >= workers_) continue;
      const int worker = next_worker_++;
      const std::function<void(int)>* task = task_;
      std::exception_ptr* failure = failure_;
      lock.unlock();
      RunOne(*task, worker, *failure);
      lock.lock();
      if (--unfinished_ == 0) done_.notify_one();
    }
  }

  std::atomic<bool> busy_{false};  // a run is in progress
  std::mutex lock_;
  std::mutex failure_lock_;
  std::condition_variable wake_;
  std::condition_variable done_;
  int started_ = 0;
  std::uint64_t generation_ = 0;
  const std::function<void(int)>* task_ = nullptr;
  std::exception_ptr* failure_ = nullptr;
  int workers_ = 0;
  int next_worker_ = 0;
  int unfinished_ = 0;  // workers after 0 not yet ended
};

TWorkerPool* g_pool = nullptr;

// A child made by fork has none of the pool's threads, and one of them may
// have held the pool's lock at the fork: the child starts a pool of its own
// (the old one is left, as its locks cannot be trusted).
void NewPoolInChild() { g_pool = new TWorkerPool; }

TWorkerPool& Pool() {
  // Never destroyed: its threads outlive static destruction. Made under a
  // static's own guard, which unlike a once-flag makes no system call when
  // no other thread waits.
  static const bool made = [] {
    g_pool = new TWorkerPool;
    ::pthread_atfork(nullptr, nullptr, NewPoolInChild);
    return true;
  }();
  (void)made;
  return *g_pool;
}

}  // namespace

int ParallelWorkers() noexcept {
  int processors = 0;
  cpu_set_t allowed;
  CPU_ZERO(&allowed);
  if (::sched_getaffinity(0, sizeof allowed, &allowed) == 0) processors = CPU_COUNT(&allowed);
  if (processors <= 0) processors = static_cast<int>(std::thread::hardware_concurrency());
  return std::clamp(processors, 1, kMostWorkers);
}

void RunParallel(int workers, const std::function<void(int worker)>& task) {
  workers = std::min(workers, kMostWorkers);
  std::exception_ptr failure;
  if (workers <= 1 || !Pool().Run(workers, task, nullptr, failure)) {
    for (int worker = 0; worker < std::max(workers, 1); ++worker) {
      Pool().RunOne(task, worker, failure);
    }
  }
  if (failure) std::rethrow_exception(failure);
}

bool RunBeside(int workers, const std::function<void(int worker)>& task,
               const std::function<void()>& lead) {
  workers = std::min(workers, kMostWorkers);
  if (workers <= 1) return false;
  std::exception_ptr failure;
  if (!Pool().Run(workers, task, &lead, failure)) return false;
  if (failure) std::rethrow_exception(failure);
  return true;
}

}  // namespace plat
