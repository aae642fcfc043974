// Reading a table buffer into the record store.

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <vector>

#include "engine/IlvarConst.h"
#include "engine/IlvarFormat.h"
#include "engine/RecordValues.h"
#include "engine/TIlvarBufferReader.h"
#include "engine/TIlvarCursor.h"
#include "platform/Errors.h"
#include "platform/Stream.h"

namespace ilvar {

namespace {

// Type letters of the description other than the SmallStr size letters.
bool FixedTypeOfLetter(char letter, TIlvarFieldType& type) {
  switch (letter) {
    case 'a':
      type = TIlvarFieldType::AutoInc;
      return true;
    case 'b':
      type = TIlvarFieldType::Boolean;
      return true;
    case 'c':
      type = TIlvarFieldType::Currency;
      return true;
    case 'd':
      type = TIlvarFieldType::Date;
      return true;
    case 'e':
      type = TIlvarFieldType::Int64;
      return true;
    case 'f':
      type = TIlvarFieldType::Double;
      return true;
    case 'g':
      type = TIlvarFieldType::Graphic;
      return true;
    case 'i':
      type = TIlvarFieldType::Integer;
      return true;
    case 'l':
      type = TIlvarFieldType::SmallInt;
      return true;
    case 'm':
      type = TIlvarFieldType::Memo;
      return true;
    case 'o':
      type = TIlvarFieldType::BLOB;
      return true;
    case 'r':
      type = TIlvarFieldType::FmtMemo;
      return true;
    case 's':
      type = TIlvarFieldType::String;
      return true;
    case 't':
      type = TIlvarFieldType::DateTime;
      return true;
    case 'v':
      type = TIlvarFieldType::Time;
      return true;
    default:
      return false;
  }
}

// Decimal digits only, no sign, within the 16-bit declared size.
bool ParseSize(std::string_view digits, std::uint16_t& size) {
  if (digits.empty()) return false;
  std::uint32_t value = 0;
  for (char c : digits) {
    if (c < '0' || c > '9') return false;
    value = value * 10 + static_cast<std::uint32_t>(c - '0');
    if (value > 0xFFFF) return false;
  }
  size = static_cast<std::uint16_t>(value);
  return true;
}

// Owns a record block while it is being read, so that a record that fails
// leaves nothing behind.
struct TBlockGuard {
  const TIlvarCursor& store;
  std::uint8_t* data;
  ~TBlockGuard() {
    if (data != nullptr) store.FreeRecord(data);
  }
};

}  // namespace

bool TIlvarCursor::ParseEntry(std::string_view entry, TIlvarField& field, TParseResult& result) {
  result = TParseResult::Damaged;
  const std::size_t space = entry.find(' ');
  const std::string_view head =
      space == std::string_view::npos ? std::string_view() : entry.substr(0, space);
  const std::size_t letter_at = space == std::string_view::npos ? 0 : space + 1;
  if (letter_at >= entry.size()) return false;
  const char letter = entry[letter_at];
  // A letter below '0' has no size. A '~' letter, or a '~' in the name,
  // would be read back as the start of the default value once written, so
  // such entries cannot be kept and count as damage.
  if (static_cast<unsigned char>(letter) < '0' || letter == file::kTildeMark) return false;
  if (head.find(file::kTildeMark) != std::string_view::npos) return false;

  const std::size_t tilde = entry.find(file::kTildeMark);
  if (tilde != std::string_view::npos) {
    const std::string_view rest = entry.substr(tilde + 1);
    const std::size_t second = rest.find(file::kTildeMark);
    if (second != std::string_view::npos) {
      field.DefaultValue.assign(rest.substr(0, second));
      field.ExtraText.assign(rest.substr(second + 1));
    } else {
      field.ExtraText.assign(rest);
    }
  }

  TIlvarFieldType type;
  if (FixedTypeOfLetter(letter, type)) {
    field.FieldType = type;
    if (type == TIlvarFieldType::String) {
      if (letter_at + 1 == entry.size()) {
        field.Size = file::kDefaultStringSize;
      } else {
        const std::size_t end = tilde == std::string_view::npos ? entry.size() : tilde;
        if (!ParseSize(entry.substr(letter_at + 1, end - letter_at - 1), field.Size)) {
          result = TParseResult::Unreadable;
          return false;
        }
      }
    }
  } else {
    field.FieldType = TIlvarFieldType::SmallStr;
    const unsigned code = static_cast<unsigned char>(letter);
    field.Size = static_cast<std::uint16_t>(code <= '9' ? code - '0' : code - 55);
  }

  const std::size_t dot = head.find(file::kOriginMark);
  if (dot == std::string_view::npos) {
    field.Origin = file::kDefaultOrigin;
    field.Name.assign(head);
  } else {
    field.Origin.assign(head.substr(0, dot));
    field.Name.assign(head.substr(dot + 1));
  }
  field.DataSize = static_cast<std::uint16_t>(SlotWidth(field.FieldType, field.Size));
  field.Alignment = AlignmentOf(field.FieldType);
  result = TParseResult::Ok;
  return true;
}

TIlvarCursor::TParseResult TIlvarCursor::ParseDescription(std::string& message) {
  record_size_ = 0;
  const std::string_view text = description_text_;
  // Every entry takes at least two bytes, so the text bounds the reserve.
  fields_.reserve(
      std::min<std::size_t>(static_cast<std::size_t>(declared_field_count_), text.size() / 2 + 1));
  std::size_t position = 0;
  for (std::int32_t i = 0; i < declared_field_count_; ++i) {
    // Fewer entries than declared fields: records would be read against
    // descriptors that do not exist.
    const std::size_t separator = position >= text.size()
                                      ? std::string_view::npos
                                      : text.find(file::kEntrySeparator, position);
    if (separator == std::string_view::npos || separator == position) {
      message = kMsgDescriptionDamaged;
      return TParseResult::Damaged;
    }
    auto field = std::make_unique<TIlvarField>();
    TParseResult result;
    if (!ParseEntry(text.substr(position, separator - position), *field, result)) {
      message = result == TParseResult::Damaged ? kMsgDescriptionDamaged : kMsgBufferCorruption;
      return result;
    }
    field->Offset = record_size_;
    record_size_ += field->DataSize;
    field_list_.push_back(field.get());
    fields_.push_back(std::move(field));
    position = separator + 1;
  }
  return TParseResult::Ok;
}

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
  switch (ParseDescription(message)) {
    case TParseResult::Ok:
      break;
    case TParseResult::Damaged:
      return false;
    case TParseResult::Unreadable:
      return unreadable();
  }
  record_count = records;
  header_read = true;
  return true;
}

bool TIlvarCursor::ReadRecord(TIlvarBufferReader& reader, std::string& message) {
  // The message is set only on failure: a load reads a million records.
  auto unexpected_end = [&message] {
    message = kMsgUnexpectedEnd;
    return false;
  };
  const std::size_t field_count = fields_.size();
  if (field_count == 0 || reader.Remaining() < field_count) return unexpected_end();
  const std::uint8_t* lengths = reader.Here();
  reader.Skip(field_count);
  const int record_number = HandleCount() + 1;
  // The next place of the loaded block, while there is one.
  const bool in_block = loaded_block_ != nullptr &&
                        loaded_handles_.size() < loaded_handles_.capacity() &&
                        (loaded_handles_.size() + 1) * static_cast<std::size_t>(record_size_) <=
                            loaded_block_size_;
  TBlockGuard block{*this, in_block ? loaded_block_ + loaded_handles_.size() *
                                                         static_cast<std::size_t>(record_size_)
                                    : AllocRecord()};
  std::int64_t stored_size = static_cast<std::int64_t>(field_count);
  for (std::size_t i = 0; i < field_count; ++i) {
    const TIlvarField& field = *field_list_[i];
    const int length = lengths[i];
    const bool heap = IsHeapType(field.FieldType);
    if (heap ? (length != 0 && length != file::kHeapLengthByte) : length > field.DataSize) {
      message = plat::Format(kMsgFieldWrongLength, field.Name.c_str(), length, record_number);
      return false;
    }
    if (length == 0) continue;
    std::uint8_t* slot = block.data + field.Offset;
    stored_size += length;
    if (!heap) {
      if (!reader.Read(slot, static_cast<std::size_t>(length))) return unexpected_end();
      continue;
    }
    std::int32_t count = 0;
    if (!reader.ReadValue(count)) return unexpected_end();
    if (field.FieldType == TIlvarFieldType::String) {
      if (count < 0 || count > file::kMaxStringLength) {
        message = plat::Format(kMsgStringWrongLength, field.Name.c_str(), count, record_number);
        return false;
      }
    } else if (count < 0 || count > file::kMaxBlobLength) {
      message = plat::Format(kMsgBlobWrongLength, field.Name.c_str(), count, record_number);
      return false;
    }
    // The count is checked against the buffer before anything is allocated.
    if (static_cast<std::size_t>(count) > reader.Remaining()) return unexpected_end();
    const std::size_t bytes = static_cast<std::size_t>(count);
    if (field.FieldType == TIlvarFieldType::String) {
      char* text = static_cast<char*>(AllocateZeroed(bytes + 1));
      reader.Read(text, bytes);
      SetSlotPointer(slot, text);
    } else {
      if (count > 0) {
        void* value = AllocateBytes(bytes);
        reader.Read(value, bytes);
        SetSlotPointer(slot, value);
      }
      SetBlobCount(slot, count);
    }
    stored_size += count;
  }
  GrowRecords();
  TIlvarRecordHandle& handle =
      in_block ? loaded_handles_.emplace_back() : handle_pool_.emplace_back();
  handle.Data = block.data;
  block.data = nullptr;
  handle.State = rsUnchanged;
  handle.StoredSize = static_cast<std::int32_t>(std::min<std::int64_t>(stored_size, INT32_MAX));
  handle.Place = static_cast<std::int32_t>(records_.size());
  records_.push_back(&handle);
  if (!message.empty()) message.clear();
  return true;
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
  const std::size_t probe = record_count != 0 ? field_count : 3;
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

  // A record takes at least FieldCount bytes, which bounds the reserve
  // whatever the header declares.
  if (record_count > 0 && field_count > 0) {
    const std::size_t capacity = std::min<std::size_t>(static_cast<std::size_t>(record_count),
                                                       reader.Remaining() / field_count);
    records_.reserve(capacity);
    if (record_size_ > 0) {
      const std::size_t bytes = capacity * static_cast<std::size_t>(record_size_);
      loaded_block_ = static_cast<std::uint8_t*>(AllocateZeroed(bytes));
      loaded_block_size_ = bytes;
      loaded_handles_.reserve(capacity);
    }
  }
  std::int32_t records_read = 0;
  int last_percent = 0;
  while (reader.Remaining() >= field_count && records_read < record_count) {
    if (!ReadRecord(reader, message)) break;
    ++records_read;
    ReportProgress(records_read, record_count, last_percent);
  }
  if (message.empty() && records_read != record_count) {
    message = plat::Format(kMsgRecordCountMismatch, records_read, record_count);
  }
  if (records_.capacity() > records_.size()) records_.shrink_to_fit();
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
    // A memory stream is parsed where it lies.
    const std::int64_t end = memory->Size();
    if (end > start) {
      data = memory->Memory() + start;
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
