// SPDX-License-Identifier: MIT
#pragma once

#include <cstdint>

namespace plat {

// Made faults, for tests of what a failure leaves behind. The places that
// take memory for a table (large blocks, a record's values, an image being
// written, the text of a message) ask FaultDue(TFault::Allocation) first
// and raise std::bad_alloc when it is due; the file writes ask
// FaultDue(TFault::Write) and fail as a full disk does, with ENOSPC.
// Nothing is due until a TFaultInjection is made; until then a question is
// a call and one relaxed load of a flag (a call, not an inline load, so
// that no data symbol crosses a shared library's boundary).
enum class TFault : std::uint8_t { Allocation, Write };

// True when this call is the one an injection chose to fail.
bool FaultDue(TFault kind) noexcept;

// Which threads' calls an injection counts: any thread's, only those of the
// thread that made it (a load's checking thread, a save's writing thread),
// or only those of other threads (the workers of a parallel run).
enum class TFaultThreads : std::uint8_t { Any, Maker, Others };

// While it lives, the `nth` call (from 1) of `kind` on the counted threads
// fails; the calls before and after it do not. One injection at a time:
// making a second while one lives is a programmer error. Calls() counts the
// calls seen so far, so a run with an `nth` past the end counts the places
// a run has.
class TFaultInjection {
 public:
  TFaultInjection(TFault kind, std::int64_t nth, TFaultThreads threads = TFaultThreads::Any);
  ~TFaultInjection();
  TFaultInjection(const TFaultInjection&) = delete;
  TFaultInjection& operator=(const TFaultInjection&) = delete;

  // Counted calls so far, the failed one included.
  std::int64_t Calls() const noexcept;
  // Whether the chosen call has come and failed.
  bool Fired() const noexcept;
};

}  // namespace plat
