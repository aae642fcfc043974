// SPDX-License-Identifier: MIT
// Writing the record store as a table buffer.

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstring>
#include <exception>
#include <limits>
#include <mutex>
#include <vector>

#include "engine/IlvarConst.h"
#include "engine/IlvarFormat.h"
#include "engine/RecordValues.h"
#include "engine/TIlvarCursor.h"
#include "engine/TIlvarDescription.h"
#include "engine/TIlvarImage.h"
#include "platform/Errors.h"
#include "platform/Parallel.h"
#include "platform/Stream.h"

namespace ilvar {

namespace {

void Put(TIlvarImage& out, const void* bytes, std::size_t count) { out.Append(bytes, count); }

template <typename T>
void PutValue(TIlvarImage& out, T value) {
  out.Append(&value, sizeof(T));
}

template <typename T>
void PatchValue(TIlvarImage& out, std::size_t at, T value) {
  out.Patch(at, &value, sizeof(T));
}

bool IsLive(const TIlvarRecordHandle* handle) {
  return handle->State != rsDeleted && handle->State != rsPurged;
}

// The rule of WrittenLength, inlined into the loops of the writer.
[[gnu::always_inline]] inline int LengthOf(const TIlvarField& field, const std::uint8_t* slot,
                                          std::int32_t& heap_count) {
  heap_count = 0;
  switch (field.FieldType) {
    case TIlvarFieldType::Unknown:
      return 0;
    case TIlvarFieldType::SmallInt:
    case TIlvarFieldType::Boolean:
    case TIlvarFieldType::Integer:
    case TIlvarFieldType::Date:
    case TIlvarFieldType::Time:
    case TIlvarFieldType::AutoInc:
    case TIlvarFieldType::Int64:
      return IsZeroBytes(slot, field.DataSize) ? 0 : field.DataSize;
    case TIlvarFieldType::Double:
    case TIlvarFieldType::Currency:
    case TIlvarFieldType::DateTime: {
      // -0.0 equals 0.0 and a NaN cannot be compared: neither is written.
      const double value = LoadSlot<double>(slot);
      return value == 0.0 || value != value ? 0 : 8;
    }
    case TIlvarFieldType::SmallStr:
      return SmallStrLength(slot, field.DataSize);
    case TIlvarFieldType::String: {
      heap_count = TextLength(SlotPointer(slot));
      return heap_count > 0 ? file::kHeapLengthByte : 0;
    }
    case TIlvarFieldType::BLOB:
    case TIlvarFieldType::Memo:
    case TIlvarFieldType::FmtMemo:
    case TIlvarFieldType::Graphic: {
      const std::int32_t count = BlobCount(slot);
      if (SlotPointer(slot) == nullptr || count <= 0) return 0;
      heap_count = count;
      return file::kHeapLengthByte;
    }
  }
  return 0;
}

// Values are mostly of a few widths: a copy of a known width is a move or
// two where one of any width is a call.
[[gnu::always_inline]] inline void CopyValue(std::uint8_t* to, const std::uint8_t* from,
                                             int length) {
  switch (length) {
    case 0:
      return;
    case 2:
      std::memcpy(to, from, 2);
      return;
    case 4:
      std::memcpy(to, from, 4);
      return;
    case 8:
      std::memcpy(to, from, 8);
      return;
    default:
      std::memcpy(to, from, static_cast<std::size_t>(length));
  }
}

// Appends one live record: its length bytes, then its values.
void AppendRecord(TIlvarImage& out, const std::vector<TIlvarField*>& fields,
                  const TIlvarRecordHandle* handle, bool heap_fields, std::size_t most) {
  const std::size_t field_count = fields.size();
  if (!heap_fields) {
    // Without heap values a record takes at most its length bytes and its
    // block: room for that is made once and the record written straight in.
    std::uint8_t* const lengths = out.Room(most);
    std::uint8_t* values = lengths + field_count;
    for (std::size_t i = 0; i < field_count; ++i) {
      const TIlvarField& field = *fields[i];
      const std::uint8_t* slot = handle->Data + field.Offset;
      std::int32_t count = 0;
      const int length = LengthOf(field, slot, count);
      lengths[i] = static_cast<std::uint8_t>(length);
      CopyValue(values, slot, length);
      values += length;
    }
    out.Commit(static_cast<std::size_t>(values - lengths));
    return;
  }
  const std::size_t lengths_at = out.Size();
  out.AppendZeros(field_count);
  for (std::size_t i = 0; i < field_count; ++i) {
    const TIlvarField& field = *fields[i];
    const std::uint8_t* slot = handle->Data + field.Offset;
    std::int32_t count = 0;
    const int length = LengthOf(field, slot, count);
    *out.At(lengths_at + i) = static_cast<std::uint8_t>(length);
    if (length == 0) continue;
    if (!IsHeapType(field.FieldType)) {
      Put(out, slot, static_cast<std::size_t>(length));
    } else {
      PutValue<std::int32_t>(out, count);
      Put(out, SlotPointer(slot), static_cast<std::size_t>(count));
    }
  }
}

// Writes the records into a file image in parts of handles, each made into
// bytes of its own by a worker of the pool while this thread (the lead)
// hands the finished parts to the image in their order. A part waits for a
// free slot among a few, so the memory taken stays the same for any table.
// A slot is free again once the image has written its bytes: the image
// holds a few parts so that its writes end on whole pieces of the file.
// Sets the count of live records written; false, with nothing written,
// when the pool has no workers to give.
bool AppendRecordsInParts(TIlvarImage& out, const TIlvarRecordList& records,
                          const std::vector<TIlvarField*>& fields, bool heap_fields,
                          std::size_t most, std::size_t part_records, int workers,
                          std::int32_t& written) {
  // A line of the cache of its own: the workers write their slots' counts
  // at every record.
  struct alignas(64) TSlot {
    TIlvarImage Bytes;
    std::int32_t Live = 0;
    bool Ready = false;
  };
  part_records = std::max<std::size_t>(part_records, 1);
  const std::size_t part_count = (records.size() + part_records - 1) / part_records;
  // Two for each worker (the one it makes and one made ahead) and those the
  // image may hold unwritten.
  constexpr std::size_t kHeld = 6;
  const std::size_t slot_count = 2 * static_cast<std::size_t>(workers - 1) + kHeld;
  std::vector<TSlot> slots(slot_count);
  // Without heap values a part's size is bounded: its room is made once.
  if (!heap_fields) {
    for (TSlot& slot : slots) slot.Bytes.Room(part_records * most);
  }

  // A finished part wakes the lead only, and a handed one a worker waiting
  // for its slot: no thread wakes for what it does not wait for.
  std::mutex mutex;
  std::condition_variable part_made;
  std::condition_variable slot_free;
  std::size_t next_part = 0;  // the next part a worker takes
  std::size_t handed = 0;     // parts the image has written
  bool stop = false;
  std::exception_ptr failure;

  const auto make_parts = [&](int) {
    try {
      for (;;) {
        std::size_t part = 0;
        {
          std::unique_lock<std::mutex> lock(mutex);
          slot_free.wait(lock, [&] {
            return stop || next_part >= part_count || next_part < handed + slot_count;
          });
          if (stop || next_part >= part_count) return;
          part = next_part++;
        }
        TSlot& slot = slots[part % slot_count];
        slot.Bytes.Reset();
        std::int32_t live = 0;
        const std::size_t end = std::min(records.size(), (part + 1) * part_records);
        for (std::size_t index = part * part_records; index < end; ++index) {
          const TIlvarRecordHandle* handle = records[index];
          if (!IsLive(handle)) continue;
          ++live;
          AppendRecord(slot.Bytes, fields, handle, heap_fields, most);
        }
        slot.Live = live;
        {
          std::lock_guard<std::mutex> lock(mutex);
          slot.Ready = true;
        }
        part_made.notify_one();
      }
    } catch (...) {
      {
        std::lock_guard<std::mutex> lock(mutex);
        if (!failure) failure = std::current_exception();
        stop = true;
      }
      part_made.notify_one();
      slot_free.notify_all();
    }
  };

  const auto hand_parts = [&] {
    // The workers are let go however this ends, a failure included.
    struct TStop {
      std::mutex& Mutex;
      std::condition_variable& SlotFree;
      bool& Stop;
      ~TStop() {
        {
          std::lock_guard<std::mutex> lock(Mutex);
          Stop = true;
        }
        SlotFree.notify_all();
      }
    } stop_workers{mutex, slot_free, stop};
    written = 0;
    // The image's count of pieces written when the first part goes to it.
    const std::size_t base = out.PiecesWritten();
    std::size_t released = 0;
    const auto release = [&](std::size_t parts) {
      if (parts == released) return;
      {
        std::lock_guard<std::mutex> lock(mutex);
        handed = parts;
      }
      // One worker woken for each slot freed.
      for (; released < parts; ++released) slot_free.notify_one();
    };
    for (std::size_t part = 0; part < part_count; ++part) {
      TSlot& slot = slots[part % slot_count];
      {
        std::unique_lock<std::mutex> lock(mutex);
        part_made.wait(lock, [&] { return slot.Ready || failure != nullptr; });
        if (failure) std::rethrow_exception(failure);
        slot.Ready = false;
      }
      out.AppendPiece(slot.Bytes.Data(), slot.Bytes.Size());
      written += slot.Live;
      // The workers are not left without slots while the image holds parts.
      if (part + 1 - (out.PiecesWritten() - base) >= kHeld) out.WritePieces(true);
      release(out.PiecesWritten() - base);
    }
    // The slots end with this run: the image holds none of their bytes.
    // The records end the file, whose flush comes next.
    out.WritePieces(true, false);
    release(out.PiecesWritten() - base);
  };
  return plat::RunBeside(workers, make_parts, hand_parts);
}

}  // namespace

int TIlvarCursor::WrittenLength(const TIlvarField& field, const std::uint8_t* slot,
                                std::int32_t& heap_count) {
  return LengthOf(field, slot, heap_count);
}

void TIlvarCursor::CalcStoredSize(TIlvarRecordHandle* handle) const {
  if (handle == nullptr || handle->State == rsPurged || handle->Data == nullptr) return;
  std::int64_t size = static_cast<std::int64_t>(fields_.size());
  for (const TIlvarField* field : field_list_) {
    std::int32_t heap_count = 0;
    size += WrittenLength(*field, handle->Data + field->Offset, heap_count);
    size += heap_count;
  }
  handle->StoredSize = static_cast<std::int32_t>(std::min<std::int64_t>(size, kMaxStoredSize));
}

std::int64_t TIlvarCursor::EstimateSize() const {
  std::int64_t size = file::kHeaderSize + DescriptionLength();
  if (!file_notes_.empty()) {
    size += file::kNotesPrefixSize + static_cast<std::int64_t>(file_notes_.size());
  }
  for (const TIlvarRecordHandle* handle : records_) size += handle->StoredSize;
  return size;
}

void TIlvarCursor::BuildDescription() {
  std::string text;
  for (const TIlvarField* field : field_list_) {
    AppendDescriptionEntry(text, field->Origin, field->Name, field->FieldType, field->Size,
                           field->DefaultValue, field->ExtraText);
  }
  EndDescription(text);
  description_text_ = std::move(text);
}

bool TIlvarCursor::CheckWritable(std::string& message) {
  message.clear();
  // Entries can grow when written ("XXX." for a missing origin, "s100" for a
  // bare "s"), so the length is checked on the text that will be written.
  BuildDescription();
  if (DescriptionLength() > file::kMaxDescriptionLength) {
    message = plat::Format(kMsgDescriptionTooLong, DescriptionLength());
    return false;
  }
  if (file_notes_.size() > static_cast<std::size_t>(file::kMaxNotesLength)) {
    message = plat::Format(kMsgNotesTooLong, static_cast<int>(file_notes_.size()));
    return false;
  }
  std::vector<const TIlvarField*> heap_fields;
  for (const TIlvarField* field : field_list_) {
    if (IsHeapType(field->FieldType)) heap_fields.push_back(field);
  }
  if (heap_fields.empty()) return true;
  // The first field of `handle` whose value is too long for the file, its
  // length in `count`; null when there is none.
  const auto too_long = [&](const TIlvarRecordHandle* handle,
                            std::int32_t& count) -> const TIlvarField* {
    for (const TIlvarField* field : heap_fields) {
      count = 0;
      WrittenLength(*field, handle->Data + field->Offset, count);
      if (count > (field->FieldType == TIlvarFieldType::String ? file::kMaxStringLength
                                                               : file::kMaxBlobLength))
        return field;
    }
    return nullptr;
  };
  // A large table is looked at by the pool's workers, each over a share of
  // the records; only where one of them finds a value too long do the
  // records go by in order below, for the message about the first.
  const std::size_t total = records_.size();
  const int workers = OnProgress ? 1 : Parallel.WorkersFor(total);
  if (workers > 1) {
    std::atomic<bool> found{false};
    plat::RunParallel(workers, [&](int worker) {
      const auto [begin, end] = ShareOf(total, workers, worker);
      for (std::size_t index = begin; index < end; ++index) {
        const TIlvarRecordHandle* handle = records_[index];
        std::int32_t count = 0;
        if (IsLive(handle) && too_long(handle, count) != nullptr) {
          found.store(true, std::memory_order_relaxed);
          return;
        }
      }
    });
    if (!found.load(std::memory_order_relaxed)) return true;
  }
  int record_number = 0;
  for (const TIlvarRecordHandle* handle : records_) {
    if (!IsLive(handle)) continue;
    ++record_number;
    std::int32_t count = 0;
    const TIlvarField* field = too_long(handle, count);
    if (field == nullptr) continue;
    message = plat::Format(
        field->FieldType == TIlvarFieldType::String ? kMsgStringTooLong : kMsgBlobTooLong,
        field->Name.c_str(), count, record_number);
    return false;
  }
  return true;
}

void TIlvarCursor::AppendImage(TIlvarImage& out) {
  const std::size_t start = out.Size();
  const std::size_t field_count = fields_.size();
  // The counts of bytes and records are set once the records are written.
  TTableHeader header;
  header.Kind = file::kKindTable;
  header.FieldCount = static_cast<std::int32_t>(field_count);
  header.DescriptionLength = DescriptionLength();
  char header_bytes[file::kHeaderSize];
  EncodeHeader(header, header_bytes);
  Put(out, header_bytes, sizeof header_bytes);
  declared_field_count_ = static_cast<std::int32_t>(field_count);
  Put(out, description_text_.data(), description_text_.size());

  const TIlvarRecordHandle* first_live = nullptr;
  for (const TIlvarRecordHandle* handle : records_) {
    if (IsLive(handle)) {
      first_live = handle;
      break;
    }
  }
  bool notes_block = !file_notes_.empty();
  // A first record whose first length byte is '*' would be taken for a notes
  // block when read back; an empty notes block ahead of it keeps it a record.
  if (!notes_block && first_live != nullptr && field_count > 0) {
    std::int32_t count = 0;
    notes_block = WrittenLength(*field_list_[0], first_live->Data + field_list_[0]->Offset,
                                count) == static_cast<std::uint8_t>(file::kNotesMark);
  }
  if (notes_block) {
    PutValue<char>(out, file::kNotesMark);
    PutValue<std::int16_t>(out, static_cast<std::int16_t>(file_notes_.size()));
    Put(out, file_notes_.data(), file_notes_.size());
  }

  const std::int64_t total = HandleCount();
  std::int32_t written = 0;
  int last_percent = 0;
  const bool heap_fields = HasHeapFields();
  const std::size_t most = field_count + static_cast<std::size_t>(record_size_);
  // A large table going to a file is made in parts by the pool's workers;
  // the progress of a save is reported from this thread, record by record,
  // so a save that reports it stays on the one thread.
  const int workers = Parallel.WorkersFor(records_.size());
  if (!out.ToFile() || OnProgress || workers <= 1 ||
      !AppendRecordsInParts(out, records_, field_list_, heap_fields, most, Parallel.PartRecords,
                            workers, written)) {
    for (std::size_t index = 0; index < records_.size(); ++index) {
      const TIlvarRecordHandle* handle = records_[index];
      if (!IsLive(handle)) continue;
      ++written;
      out.StartRecord();
      AppendRecord(out, field_list_, handle, heap_fields, most);
      ReportProgress(static_cast<std::int64_t>(index) + 1, total, last_percent);
    }
  }
  PatchValue<std::int32_t>(out, start + file::kRecordCountOffset, written);
  PatchValue<std::int32_t>(out, start + file::kTotalLengthOffset,
                           static_cast<std::int32_t>(out.Size() - start));
}

std::int32_t TIlvarCursor::WriteToStream(plat::TMemoryStream& stream, std::string& message) {
  if (!CheckWritable(message)) return -1;
  // The image is written straight into the stream's memory, over what lies
  // beyond its position, as a write at that position would.
  const std::int64_t old_size = stream.Size();
  TIlvarImage image(stream, ImageCapacity(EstimateSize(), DescriptorCount(), RecordSize()));
  AppendImage(image);
  if (image.Size() > static_cast<std::size_t>(std::numeric_limits<std::int32_t>::max())) {
    message = plat::Format(kMsgTableTooLarge, static_cast<long long>(image.Size()));
    image.FinishStream(false, old_size);
    return -1;
  }
  image.FinishStream(true, old_size);
  return static_cast<std::int32_t>(image.Size());
}

}  // namespace ilvar
