// SPDX-License-Identifier: MIT
// Reading a table buffer into the record store.

#include <algorithm>
#include <atomic>
#include <cstring>
#include <new>
#include <thread>
#include <cstdlib>
#include <memory>
#include <vector>

#include "engine/IlvarConst.h"
#include "engine/IlvarFormat.h"
#include "engine/RecordValues.h"
#include "engine/TIlvarBufferReader.h"
#include "engine/TIlvarCursor.h"
#include "engine/TIlvarDescription.h"
#include "platform/Errors.h"
#include "platform/FileImage.h"
#include "platform/LargeBlock.h"
#include "platform/Parallel.h"
#include "platform/Stream.h"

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
// buffer. Raises only std::bad_alloc, with the values written so far left
// in the block.
std::int64_t FillRecord(const std::uint8_t* at, std::uint8_t* data,
                        const std::vector<TPassField>& fields, bool fixed_only) {
  const std::size_t field_count = fields.size();
  const std::uint8_t* lengths = at;
  const std::uint8_t* here = at + field_count;
  if (fixed_only) {
    for (std::size_t i = 0; i < field_count; ++i) {
      const std::size_t length = lengths[i];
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
      CopyShort(slot, here, static_cast<std::size_t>(length));
      here += length;
      continue;
    }
    std::int32_t count = 0;
    std::memcpy(&count, here, sizeof count);
    here += sizeof count;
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

}  // namespace

bool TIlvarCursor::ReadHeader(TIlvarBufferReader& reader, std::string& message,
                              std::int32_t& record_count, bool& header_read) {
  message.clear();
  header_read = false;
  // A header that cannot be read to its end lends nothing: with partial open
  // the table opens empty, otherwise the load fails.
  auto unreadable = [&] {
    message = kMsgBufferCorruption;
    return partial_open_;
  };
  std::int32_t total_length = 0;
  char kind = 0;
  if (!reader.ReadValue(total_length) || !reader.ReadValue(kind)) return unreadable();
  if (kind == file::kKindError) {
    const char* text = reinterpret_cast<const char*>(reader.Here());
    const std::size_t length = std::find(text, text + reader.Remaining(), '\0') - text;
    message.assign(text, length);
    reader.Skip(reader.Remaining());
    return false;
  }
  if (kind != file::kKindTable) {
    message = kMsgBufferCorruption;
    return false;
  }
  std::int32_t records = 0;
  std::int32_t field_count = 0;
  std::int32_t description_length = 0;
  if (!reader.ReadValue(records) || !reader.ReadValue(field_count) ||
      !reader.ReadValue(description_length)) {
    return unreadable();
  }
  if (description_length > file::kMaxDescriptionLength) {
    message = kMsgBufferCorruption;
    return false;
  }
  if (description_length < 0 || field_count < 0 ||
      static_cast<std::size_t>(description_length) > reader.Remaining()) {
    return unreadable();
  }
  description_text_.assign(reinterpret_cast<const char*>(reader.Here()),
                           static_cast<std::size_t>(description_length));
  reader.Skip(static_cast<std::size_t>(description_length));
  declared_field_count_ = field_count;
  const TDescriptionResult parsed =
      ParseDescription(description_text_, field_count, fields_, record_size_, message);
  for (const auto& field : fields_) field_list_.push_back(field.get());
  switch (parsed) {
    case TDescriptionResult::Ok:
      break;
    case TDescriptionResult::Damaged:
      return false;
    case TDescriptionResult::Unreadable:
      return unreadable();
  }
  record_count = records;
  header_read = true;
  return true;
}

bool TIlvarCursor::ScanRecord(TIlvarBufferReader& reader, std::int64_t record_number,
                              std::string& message) const {
  auto unexpected_end = [&message] {
    message = kMsgUnexpectedEnd;
    return false;
  };
  const std::size_t field_count = fields_.size();
  if (field_count == 0 || reader.Remaining() < field_count) return unexpected_end();
  const std::uint8_t* lengths = reader.Here();
  reader.Skip(field_count);
  for (std::size_t i = 0; i < field_count; ++i) {
    const TIlvarField& field = *field_list_[i];
    const int length = lengths[i];
    const bool heap = IsHeapType(field.FieldType);
    if (heap ? (length != 0 && length != file::kHeapLengthByte) : length > field.DataSize) {
      message = plat::Format(kMsgFieldWrongLength, field.Name.c_str(), length,
                             static_cast<int>(record_number));
      return false;
    }
    if (length == 0) continue;
    if (!heap) {
      if (!reader.Skip(static_cast<std::size_t>(length))) return unexpected_end();
      continue;
    }
    std::int32_t count = 0;
    if (!reader.ReadValue(count)) return unexpected_end();
    if (field.FieldType == TIlvarFieldType::String) {
      if (count < 0 || count > file::kMaxStringLength) {
        message = plat::Format(kMsgStringWrongLength, field.Name.c_str(), count,
                               static_cast<int>(record_number));
        return false;
      }
    } else if (count < 0 || count > file::kMaxBlobLength) {
      message = plat::Format(kMsgBlobWrongLength, field.Name.c_str(), count,
                             static_cast<int>(record_number));
      return false;
    }
    // The count is checked against the buffer before anything is allocated.
    if (!reader.Skip(static_cast<std::size_t>(count))) return unexpected_end();
  }
  return true;
}

bool TIlvarCursor::LoadRecords(TIlvarBufferReader& reader, std::int32_t record_count,
                               std::string& message) {
  const std::size_t field_count = fields_.size();
  // A record takes at least FieldCount bytes, which bounds the room taken
  // whatever the header declares; every record read fits in it.
  std::size_t capacity = 0;
  if (record_count > 0 && field_count > 0) {
    capacity = std::min<std::size_t>(static_cast<std::size_t>(record_count),
                                     reader.Remaining() / field_count);
  }
  const std::size_t record_size = static_cast<std::size_t>(record_size_);
  if (capacity > 0) {
    // Never empty, so that every loaded record lies in the block. Each record
    // is zeroed as it is filled, so the block is written once.
    const std::size_t bytes = std::max<std::size_t>(capacity * record_size, 1);
    loaded_block_ = static_cast<std::uint8_t*>(plat::AllocateLarge(bytes, plat::TBlockFill::Any));
    loaded_block_size_ = bytes;
    records_.ReserveLoaded(capacity);
  }
  const std::size_t chunk = static_cast<std::size_t>(std::max<std::int32_t>(LoadPlan.ChunkRecords, 1));
  const int workers = !OnProgress && LoadPlan.Workers > 1 &&
                              static_cast<std::int64_t>(capacity) >= LoadPlan.MinRecords &&
                              capacity > chunk
                          ? LoadPlan.Workers
                          : 1;

  // The loading thread checks the records in order and publishes how many
  // passed, a chunk at a time; the workers fill whole chunks behind it. The
  // high bit says the check has ended and the count is final.
  constexpr std::uint64_t kFinal = std::uint64_t{1} << 63;
  std::vector<std::size_t> chunk_starts(capacity / chunk + 1);
  std::atomic<std::uint64_t> published{0};
  std::atomic<std::size_t> next_chunk{0};
  const std::uint8_t* const buffer = reader.Here() - reader.Position();
  const std::size_t buffer_size = reader.Position() + reader.Remaining();
  std::vector<TPassField> pass_fields;
  pass_fields.reserve(field_count);
  for (const TIlvarField* field : field_list_) {
    const std::uint8_t kind = !IsHeapType(field->FieldType)                    ? 0
                              : field->FieldType == TIlvarFieldType::String ? 1
                                                                            : 2;
    pass_fields.push_back({static_cast<std::uint32_t>(field->Offset), field->DataSize, kind});
  }
  int last_percent = 0;
  const bool progress = static_cast<bool>(OnProgress);
  const bool fixed_only = std::all_of(pass_fields.begin(), pass_fields.end(),
                                      [](const TPassField& field) { return field.Kind == 0; });

  // Records filled (or being filled) per chunk, for the clean-up after a
  // failed allocation; only that chunk's worker writes its count.
  std::vector<std::size_t> chunk_filled(chunk_starts.size(), 0);
  auto fill = [&](std::size_t first, std::size_t end) {
    const std::uint8_t* at = buffer + chunk_starts[first / chunk];
    // Records and handles are made a batch at a time in memory that stays
    // in the cache, then streamed to the block and the handle array, which
    // are written once and not read back while the table loads.
    constexpr std::size_t kBatch = 64;
    std::vector<std::uint8_t> stage(kBatch * record_size);
    TIlvarRecordHandle handles[kBatch];
    std::size_t batch_first = first;
    std::size_t index = first;
    auto flush = [&](std::size_t count) {
      plat::StreamCopy(loaded_block_ + batch_first * record_size, stage.data(), count * record_size);
      plat::StreamCopy(records_.LoadedAt(batch_first), handles, count * sizeof(TIlvarRecordHandle));
    };
    try {
      while (batch_first < end) {
        const std::size_t count = std::min(kBatch, end - batch_first);
        std::memset(stage.data(), 0, count * record_size);
        for (std::size_t k = 0; k < count; ++k) {
          index = batch_first + k;
          const std::int64_t stored_size =
              FillRecord(at, stage.data() + k * record_size, pass_fields, fixed_only);
          TIlvarRecordHandle& handle = handles[k];
          handle = TIlvarRecordHandle{};
          handle.Data = loaded_block_ + index * record_size;
          handle.StoredSize =
              static_cast<std::int32_t>(std::min<std::int64_t>(stored_size, kMaxStoredSize));
          handle.Place = static_cast<std::int32_t>(index);
          at += stored_size;
          if (progress) {
            ReportProgress(static_cast<std::int64_t>(index) + 1, record_count, last_percent);
          }
        }
        flush(count);
        batch_first += count;
      }
    } catch (...) {
      // The batch being made goes to the block as it stands, so that the
      // values it holds are freed with the others.
      flush(index + 1 - batch_first);
      plat::StreamFence();
      chunk_filled[first / chunk] = index + 1 - first;
      throw;
    }
    plat::StreamFence();
    chunk_filled[first / chunk] = end - first;
  };
  // Fills chunks as they are published, until the check has ended.
  auto fill_published = [&] {
    for (;;) {
      const std::size_t first = next_chunk.fetch_add(1) * chunk;
      std::uint64_t state = published.load(std::memory_order_acquire);
      while ((state & kFinal) == 0 && state < first + chunk) {
        // A chunk takes the check tens of microseconds: waking a sleeping
        // worker for each would cost the checking thread more than it gives.
        std::this_thread::yield();
        state = published.load(std::memory_order_acquire);
      }
      const std::size_t count = static_cast<std::size_t>(state & ~kFinal);
      if (first >= count) return;
      fill(first, std::min(count, first + chunk));
    }
  };
  auto check = [&] {
    std::size_t passed = 0;
    try {
      // A negative count declares no record to read.
      const std::size_t declared = static_cast<std::size_t>(std::max<std::int32_t>(record_count, 0));
      while (reader.Remaining() >= field_count && passed < declared) {
        if (passed % chunk == 0) chunk_starts[passed / chunk] = reader.Position();
        // The quick pass to the end of the chunk; where it stops early, the
        // full check reads the next record.
        const std::size_t until = std::min(declared, (passed / chunk + 1) * chunk);
        std::size_t position = reader.Position();
        if (LoadPlan.QuickPass) {
          passed += PassRecords(buffer, buffer_size, position, until - passed, pass_fields);
        }
        reader.Skip(position - reader.Position());
        if (passed < until && reader.Remaining() >= field_count) {
          if (!ScanRecord(reader, static_cast<std::int64_t>(passed) + 1, message)) break;
          ++passed;
        }
        if (passed % chunk == 0) {
          if (workers == 1) {
            fill(passed - chunk, passed);
            next_chunk = passed / chunk;
          } else {
            published.store(passed, std::memory_order_release);
          }
        }
      }
    } catch (...) {
      // Nothing is filled past what passed so far; the workers stop.
      published.store(kFinal | passed, std::memory_order_release);
      throw;
    }
    published.store(kFinal | passed, std::memory_order_release);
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
    for (std::size_t c = 0; c < chunk_filled.size(); ++c) {
      for (std::size_t index = c * chunk; index < c * chunk + chunk_filled[c]; ++index) {
        FreeRecordValues(loaded_block_ + index * record_size);
      }
    }
    throw;
  }
  records_.SetLoadedCount(loaded);
  if (message.empty() && static_cast<std::int64_t>(loaded) != record_count) {
    message = plat::Format(kMsgRecordCountMismatch, static_cast<std::int32_t>(loaded), record_count);
  }
  return message.empty();
}

bool TIlvarCursor::LoadBuffer(TIlvarBufferReader& reader, std::string& message) {
  std::int32_t record_count = 0;
  bool header_read = false;
  if (!ReadHeader(reader, message, record_count, header_read)) {
    Clear();
    return false;
  }
  if (!header_read) {
    Clear();
    return true;
  }
  // From here on a partial open keeps what was read, whatever follows.
  auto finish = [&] {
    if (message.empty()) return true;
    if (partial_open_) return true;
    Clear();
    return false;
  };

  const std::size_t field_count = fields_.size();
  const std::size_t probe =
      record_count != 0 ? field_count : static_cast<std::size_t>(file::kNotesPrefixSize);
  if (reader.Remaining() >= probe && reader.Remaining() > 0 &&
      *reader.Here() == static_cast<std::uint8_t>(file::kNotesMark)) {
    reader.Skip(1);
    std::int16_t notes_length = 0;
    if (!reader.ReadValue(notes_length) || notes_length < 0 ||
        static_cast<std::size_t>(notes_length) > reader.Remaining()) {
      // A damaged notes block is reported, never read out of bounds.
      message = kMsgBufferCorruption;
      return finish();
    }
    const char* notes = reinterpret_cast<const char*>(reader.Here());
    const std::size_t length = std::find(notes, notes + notes_length, '\0') - notes;
    file_notes_.assign(notes, length);
    reader.Skip(static_cast<std::size_t>(notes_length));
  }

  LoadRecords(reader, record_count, message);
  return finish();
}

bool TIlvarCursor::LoadFromStream(plat::TStream& stream, std::string& message) {
  message.clear();
  Clear();
  const std::int64_t start = stream.Position();
  const std::uint8_t* data = nullptr;
  std::size_t size = 0;
  std::vector<std::uint8_t> copy;
  if (auto* memory = dynamic_cast<plat::TMemoryStream*>(&stream)) {
    // A stream in memory is parsed where it lies.
    const std::int64_t end = memory->Size();
    if (end > start) {
      data = memory->Memory() + start;
      size = static_cast<std::size_t>(end - start);
    }
  } else if (auto* image = dynamic_cast<plat::TFileImage*>(&stream)) {
    const std::int64_t end = image->Size();
    if (end > start) {
      data = image->Memory() + start;
      size = static_cast<std::size_t>(end - start);
    }
  } else {
    std::uint8_t chunk[65536];
    for (;;) {
      const std::int64_t got = stream.Read(chunk, sizeof chunk);
      if (got <= 0) break;
      copy.insert(copy.end(), chunk, chunk + got);
    }
    data = copy.data();
    size = copy.size();
  }
  TIlvarBufferReader reader(data, size);
  bool loaded = false;
  try {
    loaded = LoadBuffer(reader, message);
  } catch (...) {
    Clear();
    throw;
  }
  stream.SetPosition(start + static_cast<std::int64_t>(reader.Position()));
  return loaded;
}

}  // namespace ilvar
