// SPDX-License-Identifier: MIT
// What loads must save and load back equal: arbitrary bytes are loaded
// (strict and lenient), written, and read again strictly; the two tables must
// hold the same descriptors, notes and values, and writing the second must
// give the same bytes as writing the first.

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

#include "engine/RecordValues.h"
#include "engine/TIlvarCursor.h"
#include "platform/Stream.h"

namespace {

using ilvar::TIlvarCursor;
using ilvar::TIlvarField;
using ilvar::TIlvarFieldType;

[[noreturn]] void Fail(const char* what) {
  __builtin_printf("round trip differs: %s\n", what);
  __builtin_trap();
}

// The bytes the store writes; false when the writer refuses a description
// that grew past the reader's limit (bare entries gain "XXX." and "s100"),
// the one refusal a table that loaded may meet.
bool Written(TIlvarCursor& store, std::string& bytes) {
  plat::TMemoryStream stream;
  std::string message;
  if (store.WriteToStream(stream, message) < 0) {
    if (message.rfind("Field description is too long to save (", 0) == 0 &&
        store.DescriptionLength() > 99999) {
      return false;
    }
    Fail(message.c_str());
  }
  bytes.assign(reinterpret_cast<const char*>(stream.Memory()),
               static_cast<std::size_t>(stream.Size()));
  return true;
}

std::string HeapText(const std::uint8_t* slot, TIlvarFieldType type) {
  const char* pointer = ilvar::SlotPointer(slot);
  if (type == TIlvarFieldType::String) return pointer == nullptr ? std::string() : pointer;
  const std::int32_t count = ilvar::BlobCount(slot);
  if (pointer == nullptr || count <= 0) return {};
  return std::string(pointer, static_cast<std::size_t>(count));
}

// Equal as the engine sees values: texts up to their end, floating-point
// values that the file leaves out (zero, -0.0, NaN) as empty.
bool SameValue(const TIlvarField& field, const std::uint8_t* a, const std::uint8_t* b) {
  switch (field.FieldType) {
    case TIlvarFieldType::SmallStr: {
      const int la = ilvar::SmallStrLength(a, field.DataSize);
      const int lb = ilvar::SmallStrLength(b, field.DataSize);
      return la == lb && std::memcmp(a, b, static_cast<std::size_t>(la)) == 0;
    }
    case TIlvarFieldType::Double:
    case TIlvarFieldType::Currency:
    case TIlvarFieldType::DateTime: {
      const double x = ilvar::LoadSlot<double>(a);
      if (x == 0.0 || x != x) return ilvar::IsZeroBytes(b, 8);
      return std::memcmp(a, b, 8) == 0;
    }
    case TIlvarFieldType::String:
    case TIlvarFieldType::BLOB:
    case TIlvarFieldType::Memo:
    case TIlvarFieldType::FmtMemo:
    case TIlvarFieldType::Graphic:
      return HeapText(a, field.FieldType) == HeapText(b, field.FieldType);
    default:
      return std::memcmp(a, b, field.DataSize) == 0;
  }
}

void CheckSame(const TIlvarCursor& first, const TIlvarCursor& second) {
  if (first.FileNotes() != second.FileNotes()) Fail("notes");
  if (first.DescriptorCount() != second.DescriptorCount()) Fail("field count");
  if (first.RecordSize() != second.RecordSize()) Fail("record size");
  for (int i = 0; i < first.DescriptorCount(); ++i) {
    const TIlvarField& a = *first.DescriptorAt(i);
    const TIlvarField& b = *second.DescriptorAt(i);
    if (a.Name != b.Name || a.Origin != b.Origin || a.FieldType != b.FieldType ||
        a.Size != b.Size || a.DataSize != b.DataSize || a.Offset != b.Offset ||
        a.Alignment != b.Alignment || a.DefaultValue != b.DefaultValue ||
        a.ExtraText != b.ExtraText) {
      Fail("descriptor");
    }
  }
  if (first.HandleCount() != second.HandleCount()) Fail("record count");
  for (int r = 0; r < first.HandleCount(); ++r) {
    const std::uint8_t* a = first.HandleAt(r)->Data;
    const std::uint8_t* b = second.HandleAt(r)->Data;
    for (int i = 0; i < first.DescriptorCount(); ++i) {
      const TIlvarField& field = *first.DescriptorAt(i);
      if (!SameValue(field, a + field.Offset, b + field.Offset)) Fail("value");
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  for (bool partial_open : {false, true}) {
    plat::TMemoryStream stream;
    stream.WriteBuffer(data, static_cast<std::int64_t>(size));
    stream.SetPosition(0);
    TIlvarCursor first;
    first.SetPartialOpen(partial_open);
    std::string message;
    if (!first.LoadFromStream(stream, message)) continue;
    std::string bytes;
    if (!Written(first, bytes)) continue;

    plat::TMemoryStream again;
    again.WriteBuffer(bytes.data(), static_cast<std::int64_t>(bytes.size()));
    again.SetPosition(0);
    TIlvarCursor second;
    if (!second.LoadFromStream(again, message)) Fail(message.c_str());
    if (!message.empty()) Fail(message.c_str());
    CheckSame(first, second);
    std::string bytes_again;
    if (!Written(second, bytes_again) || bytes_again != bytes) Fail("second write");
  }
  return 0;
}
