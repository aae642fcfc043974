// SPDX-License-Identifier: MIT
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

#include "engine/TIlvarParallel.h"
#include "platform/Errors.h"

namespace ilvar {

// Raised by a load from a mapped file whose bytes another program changed
// between the check of a record and its fill: what the check passed is no
// longer there, so the load fails instead of trusting the new lengths.
class EIlvarChangedWhileRead : public plat::EReadError {
 public:
  EIlvarChangedWhileRead() : plat::EReadError("The file was changed while it was read") {}
};

class TIlvarBufferReader;
struct TIlvarField;
struct TIlvarRecordHandle;

// The records of a table buffer on their way into a store: the calling
// thread checks them in order, most of them by a quick look at their length
// bytes, and publishes how many passed, a part at a time; the pool's
// workers fill the parts behind it into one block for the records and one
// array for their handles, each written once. What loads is what a load on
// one thread gives, record for record and message for message.
struct TIlvarLoadJob {
  const std::vector<TIlvarField*>* Fields = nullptr;
  std::size_t RecordSize = 0;
  // Records the header declares (none for a negative count), and the room
  // in Block and Handles, which bounds what is read.
  std::size_t Declared = 0;
  std::size_t Capacity = 0;
  std::uint8_t* Block = nullptr;
  TIlvarRecordHandle* Handles = nullptr;
  TIlvarParallel Parallel;
  // The full check of the record at the reader's position, numbered from 1;
  // false, with the load's message kept by the caller, for the first fault.
  std::function<bool(TIlvarBufferReader& reader, std::int64_t record_number)> FullCheck;
  // When set, called after each record filled with how many are filled;
  // the load then stays on the calling thread, so the calls come in order.
  std::function<void(std::int64_t filled)> Progress;
  // When set, told of the buffer's bytes (offset from the buffer's start,
  // count) that are filled and will not be read again.
  std::function<void(std::size_t offset, std::size_t count)> Release;
  // Frees the heap values a record's data holds.
  std::function<void(std::uint8_t* data)> FreeValues;
};

// Checks and fills the records from the reader's position; returns how many
// passed, all filled, and leaves the reader after the last of them. When an
// allocation fails, on any thread, every value filled so far is freed
// through FreeValues and the failure is raised again once all workers have
// ended.
std::size_t RunLoadPipeline(TIlvarBufferReader& reader, const TIlvarLoadJob& job);

// The same check of up to job.Declared records without filling any: only
// Fields, FullCheck and Release are used. Returns how many passed; the
// reader is left after the last of them (at the record that failed, when
// FullCheck did). Nothing is allocated for the records, and the bytes
// passed are told to Release as the check goes.
std::size_t CheckRecords(TIlvarBufferReader& reader, const TIlvarLoadJob& job);

}  // namespace ilvar
