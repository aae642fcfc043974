// SPDX-License-Identifier: MIT
#include "platform/Parallel.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <exception>
#include <mutex>
#include <thread>
#include <vector>

namespace plat {

namespace {

constexpr int kMostWorkers = 8;

// One run at a time: the threads wait for a new run, take the worker
// numbers after 0 in turn, and the last one done wakes the caller.
class TWorkerPool {
 public:
  // False when the pool is busy or has no threads to give.
  bool Run(int workers, const std::function<void(int)>& task, std::exception_ptr& failure,
           std::mutex& failure_lock) {
    bool idle = false;
    if (!busy_.compare_exchange_strong(idle, true)) return false;
    struct TRelease {
      std::atomic<bool>& busy;
      ~TRelease() { busy = false; }
    } release{busy_};
    try {
      while (static_cast<int>(started_) < workers - 1) {
        std::thread(&TWorkerPool::Serve, this).detach();
        ++started_;
      }
    } catch (...) {
      if (static_cast<int>(started_) < workers - 1) return false;
    }
    {
      const std::lock_guard<std::mutex> guard(lock_);
      task_ = &task;
      failure_ = &failure;
      failure_lock_ = &failure_lock;
      workers_ = workers;
      next_worker_ = 1;
      running_ = workers - 1;
      ++generation_;
    }
    wake_.notify_all();
    RunOne(task, 0, failure, failure_lock);
    std::unique_lock<std::mutex> lock(lock_);
    done_.wait(lock, [this] { return running_ == 0; });
    task_ = nullptr;
    return true;
  }

  static void RunOne(const std::function<void(int)>& task, int worker, std::exception_ptr& failure,
                     std::mutex& failure_lock) {
    try {
      task(worker);
    } catch (...) {
      const std::lock_guard<std::mutex> guard(failure_lock);
      if (!failure) failure = std::current_exception();
    }
  }

 private:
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
      std::mutex* failure_lock = failure_lock_;
      lock.unlock();
      RunOne(*task, worker, *failure, *failure_lock);
      lock.lock();
      if (--running_ == 0) done_.notify_one();
    }
  }

  std::atomic<bool> busy_{false};  // a run is in progress
  std::mutex lock_;
  std::condition_variable wake_;
  std::condition_variable done_;
  unsigned started_ = 0;
  std::uint64_t generation_ = 0;
  const std::function<void(int)>* task_ = nullptr;
  std::exception_ptr* failure_ = nullptr;
  std::mutex* failure_lock_ = nullptr;
  int workers_ = 0;
  int next_worker_ = 0;
  int running_ = 0;
};

TWorkerPool& Pool() {
  // Never destroyed: its threads outlive static destruction.
  static auto* pool = new TWorkerPool;
  return *pool;
}

}  // namespace

int ParallelWorkers() noexcept {
  const unsigned hardware = std::thread::hardware_concurrency();
  return static_cast<int>(std::clamp(hardware, 1u, static_cast<unsigned>(kMostWorkers)));
}

void RunParallel(int workers, const std::function<void(int worker)>& task) {
  workers = std::min(workers, kMostWorkers);
  std::exception_ptr failure;
  std::mutex failure_lock;
  if (workers <= 1 || !Pool().Run(workers, task, failure, failure_lock)) {
    for (int worker = 0; worker < std::max(workers, 1); ++worker) {
      TWorkerPool::RunOne(task, worker, failure, failure_lock);
    }
  }
  if (failure) std::rethrow_exception(failure);
}

}  // namespace plat
