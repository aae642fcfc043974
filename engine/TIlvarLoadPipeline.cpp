// SPDX-License-Identifier: MIT
// The load pipeline: records checked in order on one thread and filled by
// the pool's workers behind it.

#include "engine/TIlvarLoadPipeline.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstring>
#include <vector>

#include "engine/IlvarFormat.h"
#include "engine/RecordValues.h"
#include "engine/TIlvarBufferReader.h"
#include "engine/TIlvarCursor.h"
#include "platform/LargeBlock.h"
#include "platform/Parallel.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace ilvar {

namespace {

// Copies the few bytes of a value. A plain memcpy of a length known only at
// run time becomes a string move here, whose start-up costs more than the
// copy of a short value; overlapping fixed-size moves do not.
inline void CopyShort(std::uint8_t* to, const std::uint8_t* from, std::size_t count) {
  auto move = [](std::uint8_t* t, const std::uint8_t* f, auto word) {
    std::memcpy(&word, f, sizeof word);
    std::memcpy(t, &word, sizeof word);
  };
  if (count >= 16) {
    if (count > 32) {
      std::memcpy(to, from, count);
      return;
    }
    for (std::size_t done = 0; done + 16 <= count; done += 16) {
      move(to + done, from + done, std::uint64_t{});
      move(to + done + 8, from + done + 8, std::uint64_t{});
    }
    move(to + count - 16, from + count - 16, std::uint64_t{});
    move(to + count - 8, from + count - 8, std::uint64_t{});
  } else if (count >= 8) {
    move(to, from, std::uint64_t{});
    move(to + count - 8, from + count - 8, std::uint64_t{});
  } else if (count >= 4) {
    move(to, from, std::uint32_t{});
    move(to + count - 4, from + count - 4, std::uint32_t{});
  } else if (count > 0) {
    to[0] = from[0];
    to[count / 2] = from[count / 2];
    to[count - 1] = from[count - 1];
  }
}

// What the quick pass over the records and their fill need of a field.
struct TPassField {
  std::uint32_t Offset;
  std::uint16_t DataSize;
  std::uint8_t Kind;  // 0 a value in the record, 1 a String, 2 a BLOB
};

// The quick pass's view of the fields: where each lies and what it holds.
std::vector<TPassField> PassFieldsOf(const std::vector<TIlvarField*>& field_list) {
  std::vector<TPassField> pass_fields;
  pass_fields.reserve(field_list.size());
  for (const TIlvarField* field : field_list) {
    const std::uint8_t kind = !IsHeapType(field->FieldType)                    ? 0
                              : field->FieldType == TIlvarFieldType::String ? 1
                                                                            : 2;
    pass_fields.push_back({static_cast<std::uint32_t>(field->Offset), field->DataSize, kind});
  }
  return pass_fields;
}

// Moves `position` past up to `limit` records from there that are sure to
// pass the full check, and returns how many. It stops before a record that
// might not, or when fewer bytes than a record's length bytes are left; the
// full check then decides, with its message.
std::size_t PassRecords(const std::uint8_t* buffer, std::size_t size, std::size_t& position,
                        std::size_t limit, const std::vector<TPassField>& fields) {
  const std::size_t field_count = fields.size();
  if (field_count == 0) return 0;
  std::size_t passed = 0;
  std::size_t at = position;
  const bool fixed_only = std::all_of(fields.begin(), fields.end(),
                                      [](const TPassField& field) { return field.Kind == 0; });
  if (fixed_only) {
    // The common table: a record's end is its length bytes added up.
    while (passed < limit && size - at >= field_count) {
      const std::uint8_t* lengths = buffer + at;
      std::size_t next = at + field_count;
      bool sure = true;
      for (std::size_t i = 0; i < field_count; ++i) {
        next += lengths[i];
        sure &= lengths[i] <= fields[i].DataSize;
      }
      if (!sure || next > size) break;
      at = next;
      ++passed;
    }
    position = at;
    return passed;
  }
  while (passed < limit && size - at >= field_count) {
    const std::uint8_t* lengths = buffer + at;
    std::size_t next = at + field_count;
    bool sure = true;
    for (std::size_t i = 0; i < field_count && sure; ++i) {
      const std::size_t length = lengths[i];
      const TPassField& field = fields[i];
      if (field.Kind == 0) {
        sure = length <= field.DataSize;
        next += length;
        continue;
      }
      if (length == 0) continue;
      sure = length == static_cast<std::size_t>(file::kHeapLengthByte) && next <= size &&
             size - next >= sizeof(std::int32_t);
      if (!sure) break;
      std::int32_t count = 0;
      std::memcpy(&count, buffer + next, sizeof count);
      next += sizeof count;
      const std::int32_t most = field.Kind == 1 ? file::kMaxStringLength : file::kMaxBlobLength;
      sure = count >= 0 && count <= most && static_cast<std::size_t>(count) <= size - next;
      next += static_cast<std::size_t>(count);
    }
    if (!sure || next > size) break;
    at = next;
    ++passed;
  }
  position = at;
  return passed;
}

// Writes the values of a record that passed the check into the zero-filled
// block `data`; returns its stored size, which is also its length in the
// buffer. The bytes are read again, and a mapped file may have been written
// by another program since the check: each length is held to its field and
// to `end`, the buffer's end, and one that does not fit raises
// EIlvarChangedWhileRead. Otherwise raises only std::bad_alloc. Either way
// the values written so far are left in the block.
std::int64_t FillRecord(const std::uint8_t* at, const std::uint8_t* end, std::uint8_t* data,
                        const std::vector<TPassField>& fields, bool fixed_only) {
  const std::size_t field_count = fields.size();
  const std::uint8_t* lengths = at;
  const std::uint8_t* here = at + field_count;
  if (static_cast<std::size_t>(end - at) < field_count) throw EIlvarChangedWhileRead();
  if (fixed_only) {
    for (std::size_t i = 0; i < field_count; ++i) {
      const std::size_t length = lengths[i];
      if (length > fields[i].DataSize || length > static_cast<std::size_t>(end - here)) {
        throw EIlvarChangedWhileRead();
      }
      CopyShort(data + fields[i].Offset, here, length);
      here += length;
    }
    return here - at;
  }
  std::int64_t stored_size = static_cast<std::int64_t>(field_count);
  for (std::size_t i = 0; i < field_count; ++i) {
    const int length = lengths[i];
    if (length == 0) continue;
    const TPassField& field = fields[i];
    std::uint8_t* slot = data + field.Offset;
    stored_size += length;
    if (field.Kind == 0) {
      if (length > field.DataSize || length > end - here) throw EIlvarChangedWhileRead();
      CopyShort(slot, here, static_cast<std::size_t>(length));
      here += length;
      continue;
    }
    std::int32_t count = 0;
    if (end - here < static_cast<std::ptrdiff_t>(sizeof count)) throw EIlvarChangedWhileRead();
    std::memcpy(&count, here, sizeof count);
    here += sizeof count;
    if (count < 0 || count > end - here) throw EIlvarChangedWhileRead();
    const std::size_t bytes = static_cast<std::size_t>(count);
    if (field.Kind == 1) {
      char* text = static_cast<char*>(AllocateZeroed(bytes + 1));
      std::memcpy(text, here, bytes);
      SetSlotPointer(slot, text);
    } else {
      if (count > 0) {
        void* value = AllocateBytes(bytes);
        std::memcpy(value, here, bytes);
        SetSlotPointer(slot, value);
      }
      SetBlobCount(slot, count);
    }
    here += bytes;
    stored_size += count;
  }
  return stored_size;
}

// How long a worker ahead of the check spins before it sleeps.
constexpr auto kSpinTime = std::chrono::microseconds(500);

// A moment's wait inside a spin, which leaves the core to its twin.
inline void Pause() {
#if defined(__SSE2__)
  _mm_pause();
#endif
}

}  // namespace

std::size_t RunLoadPipeline(TIlvarBufferReader& reader, const TIlvarLoadJob& job) {
  const std::vector<TIlvarField*>& field_list = *job.Fields;
  const std::size_t field_count = field_list.size();
  const std::size_t record_size = job.RecordSize;
  const std::size_t capacity = job.Capacity;
  std::uint8_t* const loaded_block = job.Block;
  TIlvarRecordHandle* const loaded_handles = job.Handles;
  const std::size_t part = std::max<std::size_t>(job.Parallel.PartRecords, 1);
  const bool progress = static_cast<bool>(job.Progress);
  TIlvarParallel parallel = job.Parallel;
  parallel.PartRecords = part;
  const int workers = progress ? 1 : parallel.WorkersFor(capacity);

  // The loading thread checks the records in order and publishes how many
  // passed, a part at a time; the workers fill whole parts behind it. The
  // high bit says the check has ended and the count is final.
  constexpr std::uint64_t kFinal = std::uint64_t{1} << 63;
  std::vector<std::size_t> part_starts(capacity / part + 1);
  std::atomic<std::uint64_t> published{0};
  std::atomic<std::size_t> next_part{0};
  const std::uint8_t* const buffer = reader.Here() - reader.Position();
  const std::size_t buffer_size = reader.Position() + reader.Remaining();
  const std::uint8_t* const buffer_end = buffer + buffer_size;
  const std::vector<TPassField> pass_fields = PassFieldsOf(field_list);
  const bool fixed_only = std::all_of(pass_fields.begin(), pass_fields.end(),
                                      [](const TPassField& field) { return field.Kind == 0; });

  // Records filled (or being filled) per part, for the clean-up after a
  // failed allocation; only that part's worker writes its count.
  std::vector<std::size_t> part_filled(part_starts.size(), 0);
  auto fill = [&](std::size_t first, std::size_t end) {
    const std::uint8_t* at = buffer + part_starts[first / part];
    if (workers == 1) {
      // One thread writes the part whole: its new pages in one request,
      // cheaper than a fault a page. Threads filling parts side by side
      // gain nothing by it, as they wait on the same page-table locks.
      plat::GivePages(loaded_block + first * record_size, (end - first) * record_size);
      plat::GivePages(loaded_handles + first, (end - first) * sizeof(TIlvarRecordHandle));
    }
    // Records and handles are made a batch at a time in memory that stays
    // in the cache, then streamed to the block and the handle array, which
    // are written once and not read back while the table loads.
    constexpr std::size_t kBatch = 64;
    std::vector<std::uint8_t> stage(kBatch * record_size);
    TIlvarRecordHandle handles[kBatch];
    std::size_t batch_first = first;
    std::size_t index = first;
    auto flush = [&](std::size_t count) {
      plat::StreamCopy(loaded_block + batch_first * record_size, stage.data(), count * record_size);
      plat::StreamCopy(loaded_handles + batch_first, handles, count * sizeof(TIlvarRecordHandle));
    };
    try {
      while (batch_first < end) {
        const std::size_t count = std::min(kBatch, end - batch_first);
        std::memset(stage.data(), 0, count * record_size);
        for (std::size_t k = 0; k < count; ++k) {
          index = batch_first + k;
          const std::int64_t stored_size =
              FillRecord(at, buffer_end, stage.data() + k * record_size, pass_fields, fixed_only);
          TIlvarRecordHandle& handle = handles[k];
          handle = TIlvarRecordHandle{};
          handle.Data = loaded_block + index * record_size;
          handle.StoredSize =
              static_cast<std::int32_t>(std::min<std::int64_t>(stored_size, kMaxStoredSize));
          handle.Place = static_cast<std::int32_t>(index);
          at += stored_size;
          if (progress) job.Progress(static_cast<std::int64_t>(index) + 1);
        }
        flush(count);
        batch_first += count;
      }
    } catch (...) {
      // The batch being made goes to the block as it stands, so that the
      // values it holds are freed with the others.
      flush(index + 1 - batch_first);
      plat::StreamFence();
      part_filled[first / part] = index + 1 - first;
      throw;
    }
    plat::StreamFence();
    part_filled[first / part] = end - first;
    if (job.Release) {
      const std::size_t from = part_starts[first / part];
      job.Release(from, static_cast<std::size_t>(at - buffer) - from);
    }
  };
  // Fills parts as they are published, until the check has ended.
  auto fill_published = [&] {
    for (;;) {
      const std::size_t first = next_part.fetch_add(1) * part;
      std::uint64_t state = published.load(std::memory_order_acquire);
      // A part takes the check tens of microseconds, and a worker that
      // starts ahead waits a few parts: waking from a sleep costs about as
      // much, so a worker spins for a while before it sleeps until the next
      // part is published. A check held up longer (a file the system reads
      // from the disk) leaves the workers asleep.
      if ((state & kFinal) == 0 && state < first + part) {
        const auto spin_until = std::chrono::steady_clock::now() + kSpinTime;
        bool spinning = true;
        for (int spins = 1; (state & kFinal) == 0 && state < first + part; ++spins) {
          if (spinning) {
            Pause();
            if (spins % 64 == 0) spinning = std::chrono::steady_clock::now() < spin_until;
          } else {
            published.wait(state, std::memory_order_acquire);
          }
          state = published.load(std::memory_order_acquire);
        }
      }
      const std::size_t count = static_cast<std::size_t>(state & ~kFinal);
      if (first >= count) return;
      fill(first, std::min(count, first + part));
    }
  };
  auto check = [&] {
    std::size_t passed = 0;
    try {
      // A negative count declares no record to read.
      const std::size_t declared = job.Declared;
      while (reader.Remaining() >= field_count && passed < declared) {
        if (passed % part == 0) part_starts[passed / part] = reader.Position();
        // The quick pass to the end of the part; where it stops early, the
        // full check reads the next record.
        const std::size_t until = std::min(declared, (passed / part + 1) * part);
        std::size_t position = reader.Position();
        if (parallel.QuickPass) {
          passed += PassRecords(buffer, buffer_size, position, until - passed, pass_fields);
        }
        reader.Skip(position - reader.Position());
        if (passed < until && reader.Remaining() >= field_count) {
          if (!job.FullCheck(reader, static_cast<std::int64_t>(passed) + 1)) break;
          ++passed;
        }
        if (passed % part == 0) {
          if (workers == 1) {
            fill(passed - part, passed);
            next_part = passed / part;
          } else {
            published.store(passed, std::memory_order_release);
            published.notify_all();
          }
        }
      }
    } catch (...) {
      // Nothing is filled past what passed so far; the workers stop.
      published.store(kFinal | passed, std::memory_order_release);
      published.notify_all();
      throw;
    }
    published.store(kFinal | passed, std::memory_order_release);
    published.notify_all();
    return passed;
  };

  std::size_t loaded = 0;
  try {
    plat::RunParallel(workers, [&](int worker) {
      if (worker == 0) loaded = check();
      fill_published();
    });
  } catch (...) {
    // A record being filled was zeroed first, so every value filled so far
    // is found and freed.
    for (std::size_t c = 0; c < part_filled.size(); ++c) {
      for (std::size_t index = c * part; index < c * part + part_filled[c]; ++index) {
        job.FreeValues(loaded_block + index * record_size);
      }
    }
    throw;
  }
  return loaded;
}

std::size_t CheckRecords(TIlvarBufferReader& reader, const TIlvarLoadJob& job) {
  // The quick pass a run of records at a time, the full check where it
  // stops; the memory of what was passed goes back after each run.
  constexpr std::size_t kRun = 65536;
  const std::vector<TIlvarField*>& field_list = *job.Fields;
  const std::size_t field_count = field_list.size();
  const std::vector<TPassField> pass_fields = PassFieldsOf(field_list);
  const std::uint8_t* const buffer = reader.Here() - reader.Position();
  const std::size_t buffer_size = reader.Position() + reader.Remaining();
  std::size_t released = reader.Position();
  std::size_t passed = 0;
  while (field_count > 0 && reader.Remaining() >= field_count && passed < job.Declared) {
    std::size_t position = reader.Position();
    passed += PassRecords(buffer, buffer_size, position, std::min(kRun, job.Declared - passed),
                          pass_fields);
    reader.Skip(position - reader.Position());
    if (job.Release && reader.Position() > released) {
      job.Release(released, reader.Position() - released);
      released = reader.Position();
    }
    if (passed < job.Declared && reader.Remaining() >= field_count) {
      if (!job.FullCheck(reader, static_cast<std::int64_t>(passed) + 1)) break;
      ++passed;
    }
  }
  return passed;
}

}  // namespace ilvar
