// SPDX-License-Identifier: MIT
#include "platform/Fault.h"

#include <pthread.h>

#include <atomic>
#include <cassert>

namespace plat {

namespace {

// The one injection that may live. Every part is atomic: the threads that
// ask read it while the test's thread made it, with no lock between them.
// Initialised at build time (a thread is named by its pthread_t, whose
// zero needs no code), so that no program pays for it at its start.
struct TInjected {
  std::atomic<bool> Armed{false};
  std::atomic<TFault> Kind{TFault::Allocation};
  std::atomic<TFaultThreads> Threads{TFaultThreads::Any};
  std::atomic<pthread_t> Maker{};
  std::atomic<std::int64_t> Nth{0};
  std::atomic<std::int64_t> Calls{0};
  std::atomic<bool> Fired{false};
};

constinit TInjected g_injected;

}  // namespace

bool FaultDue(TFault kind) noexcept {
  // The cost when nothing is injected: this load.
  if (!g_injected.Armed.load(std::memory_order_relaxed)) return false;
  if (!g_injected.Armed.load(std::memory_order_acquire)) return false;
  if (g_injected.Kind.load(std::memory_order_relaxed) != kind) return false;
  const TFaultThreads threads = g_injected.Threads.load(std::memory_order_relaxed);
  if (threads != TFaultThreads::Any) {
    const bool maker =
        ::pthread_equal(g_injected.Maker.load(std::memory_order_relaxed), ::pthread_self()) != 0;
    if (maker != (threads == TFaultThreads::Maker)) return false;
  }
  const std::int64_t call = g_injected.Calls.fetch_add(1, std::memory_order_relaxed) + 1;
  if (call != g_injected.Nth.load(std::memory_order_relaxed)) return false;
  g_injected.Fired.store(true, std::memory_order_relaxed);
  return true;
}

TFaultInjection::TFaultInjection(TFault kind, std::int64_t nth, TFaultThreads threads) {
  assert(!g_injected.Armed.load());
  g_injected.Kind.store(kind, std::memory_order_relaxed);
  g_injected.Threads.store(threads, std::memory_order_relaxed);
  g_injected.Maker.store(::pthread_self(), std::memory_order_relaxed);
  g_injected.Nth.store(nth, std::memory_order_relaxed);
  g_injected.Calls.store(0, std::memory_order_relaxed);
  g_injected.Fired.store(false, std::memory_order_relaxed);
  g_injected.Armed.store(true, std::memory_order_release);
}

TFaultInjection::~TFaultInjection() { g_injected.Armed.store(false, std::memory_order_release); }

std::int64_t TFaultInjection::Calls() const noexcept {
  return g_injected.Calls.load(std::memory_order_relaxed);
}

bool TFaultInjection::Fired() const noexcept {
  return g_injected.Fired.load(std::memory_order_relaxed);
}

}  // namespace plat
