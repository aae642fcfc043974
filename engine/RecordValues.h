// SPDX-License-Identifier: MIT
#pragma once

#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

#include "engine/IlvarTypes.h"

namespace ilvar {

// Primitives on single values of a record data block. A slot is the address
// of a field's bytes inside a block; heap slots hold a pointer (and, for the
// BLOB family, a 32-bit count after it). Heap values are malloc blocks owned
// by the record block that points to them.

// Bytes before the first zero byte of `text`; 0 for a null pointer.
int TextLength(const char* text);

// True when each of the `count` bytes is zero, and when count <= 0.
bool IsZeroBytes(const void* bytes, int count);

// Frees the block the slot points to (when not null) and nulls the pointer;
// a BLOB count beside it is left as it is.
void FreeHeapValue(void* slot);

// Replaces the target's text by a private copy of the source's; an empty or
// absent source text leaves the target null.
void CopyStringValue(const void* source_slot, void* target_slot);

// Replaces the target's bytes by a private copy of the source's; a null
// source or a count <= 0 leaves the target empty (null pointer, count 0).
void CopyBlobValue(const void* source_slot, void* target_slot);

// The type letter of the field description: a digit or size + 55 for
// SmallStr, "s" for String and Unknown (the caller appends a String's size).
char TypeCodeOf(TIlvarFieldType type, int size);

// A copy of `text` with every space replaced by `ch`.
std::string ReplaceSpaces(std::string_view text, char ch);

// From the 1-based position `pos` up to the next TAB or the end; `pos` moves
// past that TAB, or to the text's length + 1.
std::string NextTabItem(const std::string& text, int& pos);

// The slot width a field of this type and declared size takes.
int SlotWidth(TIlvarFieldType type, int size);

// The alignment a descriptor of this type gets when it is read.
std::uint8_t AlignmentOf(TIlvarFieldType type);

// Length of a SmallStr value, never reading past its slot: a value that
// fills the slot without a zero byte (only from a foreign file) measures the
// whole slot.
inline int SmallStrLength(const void* slot, int data_size) {
  const void* zero = std::memchr(slot, 0, static_cast<std::size_t>(data_size));
  return zero == nullptr
             ? data_size
             : static_cast<int>(static_cast<const char*>(zero) - static_cast<const char*>(slot));
}

// Unaligned access to slot contents.
template <typename T>
inline T LoadSlot(const void* slot) {
  T value;
  std::memcpy(&value, slot, sizeof(T));
  return value;
}
template <typename T>
inline void StoreSlot(void* slot, T value) {
  std::memcpy(slot, &value, sizeof(T));
}

inline char* SlotPointer(const void* slot) { return LoadSlot<char*>(slot); }
inline void SetSlotPointer(void* slot, void* pointer) { StoreSlot<void*>(slot, pointer); }
inline std::int32_t BlobCount(const void* slot) {
  return LoadSlot<std::int32_t>(static_cast<const char*>(slot) + sizeof(void*));
}
inline void SetBlobCount(void* slot, std::int32_t count) {
  StoreSlot<std::int32_t>(static_cast<char*>(slot) + sizeof(void*), count);
}

// malloc/calloc that raise std::bad_alloc instead of returning null; heap
// values and record blocks are freed with std::free.
void* AllocateBytes(std::size_t count);
void* AllocateZeroed(std::size_t count);

}  // namespace ilvar
