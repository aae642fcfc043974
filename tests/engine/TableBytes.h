// SPDX-License-Identifier: MIT
#pragma once

// Helpers that build table buffers byte by byte and move them in and out of
// a record store, so that each test states the exact bytes it is about.

#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <string>

#include "engine/RecordValues.h"
#include "engine/TIlvarCursor.h"
#include "platform/Stream.h"

namespace ilvar::testing {

// Raw bytes, for length bytes that include zeros.
inline std::string Bytes(std::initializer_list<int> values) {
  std::string bytes;
  for (int value : values) bytes += static_cast<char>(value);
  return bytes;
}

inline std::string Le32(std::int32_t value) {
  std::string bytes(4, '\0');
  std::memcpy(bytes.data(), &value, 4);
  return bytes;
}

inline std::string Le16(std::int16_t value) {
  std::string bytes(2, '\0');
  std::memcpy(bytes.data(), &value, 2);
  return bytes;
}

inline std::string DoubleBytes(double value) {
  std::string bytes(8, '\0');
  std::memcpy(bytes.data(), &value, 8);
  return bytes;
}

// Entries each followed by 0x12, then 0x14.
inline std::string Description(std::initializer_list<std::string> entries) {
  std::string text;
  for (const std::string& entry : entries) text += entry + '\x12';
  return text + '\x14';
}

// The 17-byte header and the description; TotalLength is not checked by the
// reader, so it is filled in only by Finish.
inline std::string Header(std::int32_t records, std::int32_t fields,
                          const std::string& description) {
  return Le32(0) + "S" + Le32(records) + Le32(fields) +
         Le32(static_cast<std::int32_t>(description.size())) + description;
}

inline std::string Finish(std::string bytes) {
  const std::string total = Le32(static_cast<std::int32_t>(bytes.size()));
  bytes.replace(0, 4, total);
  return bytes;
}

inline bool LoadBytes(TIlvarCursor& store, const std::string& bytes, std::string& message) {
  plat::TMemoryStream stream;
  stream.WriteBuffer(bytes.data(), static_cast<std::int64_t>(bytes.size()));
  stream.SetPosition(0);
  return store.LoadFromStream(stream, message);
}

inline std::string SaveBytes(TIlvarCursor& store) {
  plat::TMemoryStream stream;
  std::string message;
  const std::int32_t total = store.WriteToStream(stream, message);
  if (total < 0) return "refused: " + message;
  return std::string(reinterpret_cast<const char*>(stream.Memory()),
                     static_cast<std::size_t>(stream.Size()));
}

// A record block of the store's layout that frees its values when it goes.
class TBlock {
 public:
  explicit TBlock(const TIlvarCursor& store) : store_(store), data_(store.AllocRecord()) {}
  ~TBlock() { store_.FreeRecord(data_); }
  TBlock(const TBlock&) = delete;
  TBlock& operator=(const TBlock&) = delete;

  std::uint8_t* Data() { return data_; }
  std::uint8_t* Slot(const char* field) { return data_ + store_.FindDescriptor(field)->Offset; }

  template <typename T>
  TBlock& Set(const char* field, T value) {
    StoreSlot<T>(Slot(field), value);
    return *this;
  }
  TBlock& SetText(const char* field, const std::string& text) {
    const TIlvarField* descriptor = store_.FindDescriptor(field);
    std::uint8_t* slot = data_ + descriptor->Offset;
    if (descriptor->FieldType == TIlvarFieldType::SmallStr) {
      std::memset(slot, 0, descriptor->DataSize);
      std::memcpy(slot, text.data(), text.size());
      return *this;
    }
    FreeHeapValue(slot);
    char* copy = static_cast<char*>(AllocateZeroed(text.size() + 1));
    std::memcpy(copy, text.data(), text.size());
    SetSlotPointer(slot, copy);
    if (IsBlobType(descriptor->FieldType))
      SetBlobCount(slot, static_cast<std::int32_t>(text.size()));
    return *this;
  }

 private:
  const TIlvarCursor& store_;
  std::uint8_t* data_;
};

// The text held in a field of a record block, of any text or BLOB type.
inline std::string TextOf(const TIlvarCursor& store, const std::uint8_t* data, const char* field) {
  const TIlvarField* descriptor = store.FindDescriptor(field);
  const std::uint8_t* slot = data + descriptor->Offset;
  switch (descriptor->FieldType) {
    case TIlvarFieldType::SmallStr:
      return std::string(reinterpret_cast<const char*>(slot),
                         static_cast<std::size_t>(SmallStrLength(slot, descriptor->DataSize)));
    case TIlvarFieldType::String: {
      const char* text = SlotPointer(slot);
      return text == nullptr ? std::string() : std::string(text);
    }
    default: {
      const char* bytes = SlotPointer(slot);
      return bytes == nullptr ? std::string()
                              : std::string(bytes, static_cast<std::size_t>(BlobCount(slot)));
    }
  }
}

template <typename T>
T ValueOf(const TIlvarCursor& store, const std::uint8_t* data, const char* field) {
  return LoadSlot<T>(data + store.FindDescriptor(field)->Offset);
}

}  // namespace ilvar::testing
