// SPDX-License-Identifier: MIT
// Reading a table buffer into the record store.

#include <algorithm>
#include <atomic>
#include <cstring>
#include <new>
#include <cstdlib>
#include <memory>
#include <vector>

#include "engine/IlvarConst.h"
#include "engine/IlvarFormat.h"
#include "engine/RecordValues.h"
#include "engine/TIlvarBufferReader.h"
#include "engine/TIlvarCursor.h"
#include "engine/TIlvarDescription.h"
#include "engine/TIlvarLoadPipeline.h"
#include "platform/Errors.h"
#include "platform/FileImage.h"
#include "platform/LargeBlock.h"
#include "platform/Parallel.h"
#include "platform/Stream.h"

namespace ilvar {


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
                               std::string& message, const TIlvarReleaseBytes& release) {
  const std::size_t field_count = fields_.size();
  // A record takes at least FieldCount bytes. A count the bytes left cannot
  // hold even so cannot load: refused before any record is made, with the
  // message the load would give. A partial load reads what they hold.
  if (!partial_open_ && record_count > 0 && field_count > 0 &&
      static_cast<std::size_t>(record_count) > reader.Remaining() / field_count) {
    message = CheckWithoutLoading(reader, record_count, release);
    return false;
  }
  // The same bound limits the room taken whatever the header declares;
  // every record read fits in it.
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
    loaded_block_ = static_cast<std::uint8_t*>(
        plat::AllocateLarge(bytes, plat::TBlockFill::Any, plat::TBlockUse::Table));
    loaded_block_size_ = bytes;
    records_.ReserveLoaded(capacity);
  }
  TIlvarLoadJob job;
  job.Fields = &field_list_;
  job.RecordSize = record_size;
  // A negative count declares no record to read.
  job.Declared = static_cast<std::size_t>(std::max<std::int32_t>(record_count, 0));
  job.Capacity = capacity;
  job.Block = loaded_block_;
  job.Handles = capacity > 0 ? records_.LoadedAt(0) : nullptr;
  job.Parallel = Parallel;
  job.FullCheck = [&](TIlvarBufferReader& at, std::int64_t record_number) {
    return ScanRecord(at, record_number, message);
  };
  int last_percent = 0;
  if (OnProgress) {
    job.Progress = [&](std::int64_t filled) { ReportProgress(filled, record_count, last_percent); };
  }
  job.Release = release;
  job.FreeValues = [this](std::uint8_t* data) { FreeRecordValues(data); };
  const std::size_t loaded = RunLoadPipeline(reader, job);
  records_.SetLoadedCount(loaded);
  if (message.empty() && static_cast<std::int64_t>(loaded) != record_count) {
    message = plat::Format(kMsgRecordCountMismatch, static_cast<std::int32_t>(loaded), record_count);
  }
  return message.empty();
}

bool TIlvarCursor::LoadBuffer(TIlvarBufferReader& reader, std::string& message,
                              const TIlvarReleaseBytes& release) {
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

  LoadRecords(reader, record_count, message, release);
  return finish();
}

std::string TIlvarCursor::CheckWithoutLoading(TIlvarBufferReader& reader,
                                              std::int32_t record_count,
                                              const TIlvarReleaseBytes& release) const {
  std::string message;
  TIlvarLoadJob job;
  job.Fields = &field_list_;
  job.Declared = static_cast<std::size_t>(std::max<std::int32_t>(record_count, 0));
  job.FullCheck = [&](TIlvarBufferReader& at, std::int64_t record_number) {
    return ScanRecord(at, record_number, message);
  };
  job.Release = release;
  const std::size_t passed = CheckRecords(reader, job);
  if (!message.empty()) return message;
  return plat::Format(kMsgRecordCountMismatch, static_cast<std::int32_t>(passed), record_count);
}

bool TIlvarCursor::LoadFromStream(plat::TStream& stream, std::string& message) {
  message.clear();
  Clear();
  const std::int64_t start = stream.Position();
  const std::uint8_t* data = nullptr;
  std::size_t size = 0;
  std::vector<std::uint8_t> copy;
  plat::TFileImage* image = nullptr;
  TIlvarReleaseBytes release;
  if (auto* memory = dynamic_cast<plat::TMemoryStream*>(&stream)) {
    // A stream in memory is parsed where it lies.
    const std::int64_t end = memory->Size();
    if (end > start) {
      data = memory->Memory() + start;
      size = static_cast<std::size_t>(end - start);
    }
  } else if (image = dynamic_cast<plat::TFileImage*>(&stream); image != nullptr) {
    const std::int64_t end = image->Size();
    if (end > start) {
      data = image->Memory() + start;
      size = static_cast<std::size_t>(end - start);
    }
    // A file is read through once: what is filled need not stay in memory.
    release = [image, start](std::size_t offset, std::size_t count) {
      image->Release(start + static_cast<std::int64_t>(offset), static_cast<std::int64_t>(count));
    };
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
    loaded = LoadBuffer(reader, message, release);
    // A file cut short under its image gave zeros for what it lost: what
    // loaded is not the file, which counts as a file that cannot be read.
    if (image != nullptr && !image->Intact()) throw plat::EReadError(image->LostReason());
  } catch (const EIlvarChangedWhileRead& changed) {
    Clear();
    throw plat::EReadError(image != nullptr ? image->ReadFailure(changed.Message())
                                            : changed.Message());
  } catch (...) {
    Clear();
    throw;
  }
  stream.SetPosition(start + static_cast<std::int64_t>(reader.Position()));
  return loaded;
}

}  // namespace ilvar
