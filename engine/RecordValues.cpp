// SPDX-License-Identifier: MIT
#include "engine/RecordValues.h"

#include <cstdlib>
#include <new>

#include "platform/Fault.h"

namespace ilvar {

// Handles single values inside a record block: it allocates, frees and copies the ones kept on the
// heap, and maps a field type to its letter, slot width and alignment. The copy functions free
// what the target holds, then store a newly allocated block in its slot, so two record blocks do
// not share a heap value. A target slot must therefore hold a valid or null pointer beforehand,
// which a zeroed record block gives. A failed allocation leaves as std::bad_alloc, not as a null
// result.
void* AllocateBytes(std::size_t count) {
  if (plat::FaultDue(plat::TFault::Allocation)) throw std::bad_alloc();
  // malloc(0) may return null, which would look like a failure, so a zero count asks for one byte.
  void* block = std::malloc(count == 0 ? 1 : count);
  if (block == nullptr) throw std::bad_alloc();
  return block;
}

void* AllocateZeroed(std::size_t count) {
  if (plat::FaultDue(plat::TFault::Allocation)) throw std::bad_alloc();
  void* block = std::calloc(count == 0 ? 1 : count, 1);
  if (block == nullptr) throw std::bad_alloc();
  return block;
}

int TextLength(const char* text) {
  return text == nullptr ? 0 : static_cast<int>(std::strlen(text));
}

bool IsZeroBytes(const void* bytes, int count) {
  const auto* p = static_cast<const unsigned char*>(bytes);
  for (int i = 0; i < count; ++i) {
    if (p[i] != 0) return false;
  }
  return true;
}

void FreeHeapValue(void* slot) {
  char* pointer = SlotPointer(slot);
  if (pointer == nullptr) return;
  std::free(pointer);
  // With the pointer nulled, a second call or a later copy into this slot cannot free the block
  // again.
  SetSlotPointer(slot, nullptr);
}

void CopyStringValue(const void* source_slot, void* target_slot) {
  // Copying a slot onto itself would free the text before reading it.
  if (source_slot == target_slot) return;
  FreeHeapValue(target_slot);
  const char* text = SlotPointer(source_slot);
  const int length = TextLength(text);
  if (length <= 0) return;
  // The extra zeroed byte ends the text: "abc" takes four bytes, three of them copied. The target
  // pointer is already null, so a failed allocation leaves an empty value and no dangling pointer.
  char* copy = static_cast<char*>(AllocateZeroed(static_cast<std::size_t>(length) + 1));
  std::memcpy(copy, text, static_cast<std::size_t>(length));
  SetSlotPointer(target_slot, copy);
}

void CopyBlobValue(const void* source_slot, void* target_slot) {
  if (source_slot == target_slot) return;
  FreeHeapValue(target_slot);
  const char* bytes = SlotPointer(source_slot);
  const std::int32_t count = BlobCount(source_slot);
  if (bytes == nullptr || count <= 0) {
    // FreeHeapValue leaves the old count standing, so it is cleared here to match the null
    // pointer.
    SetBlobCount(target_slot, 0);
    return;
  }
  void* copy = AllocateBytes(static_cast<std::size_t>(count));
  std::memcpy(copy, bytes, static_cast<std::size_t>(count));
  SetSlotPointer(target_slot, copy);
  SetBlobCount(target_slot, count);
}

char TypeCodeOf(TIlvarFieldType type, int size) {
  switch (type) {
    case TIlvarFieldType::SmallInt:
      return 'l';
    case TIlvarFieldType::Integer:
      return 'i';
    case TIlvarFieldType::Int64:
      return 'e';
    case TIlvarFieldType::Boolean:
      return 'b';
    case TIlvarFieldType::Double:
      return 'f';
    case TIlvarFieldType::Currency:
      return 'c';
    case TIlvarFieldType::Date:
      return 'd';
    case TIlvarFieldType::Time:
      return 'v';
    case TIlvarFieldType::DateTime:
      return 't';
    case TIlvarFieldType::AutoInc:
      return 'a';
    case TIlvarFieldType::SmallStr:
      // Sizes 0 to 9 give '0' to '9' and 10 to 35 give 'A' to 'Z': 10 + 55 is 65, 'A', and
      // MaxSmallStrSize, 35, gives 90, 'Z'.
      return static_cast<char>(size < 10 ? '0' + size : size + 55);
    case TIlvarFieldType::BLOB:
      return 'o';
    case TIlvarFieldType::Memo:
      return 'm';
    case TIlvarFieldType::FmtMemo:
      return 'r';
    case TIlvarFieldType::Graphic:
      return 'g';
    case TIlvarFieldType::String:
    case TIlvarFieldType::Unknown:
      return 's';
  }
  return 's';
}

std::string ReplaceSpaces(std::string_view text, char ch) {
  std::string result(text);
  for (char& c : result) {
    if (c == ' ') c = ch;
  }
  return result;
}

// For "ab<TAB>c" and pos 1 the TAB is at index 2, so "ab" is returned and pos becomes 4; the next
// call returns "c" and sets pos to 5, length + 1. From there on the result is empty, so a caller
// tells the end from an empty item by pos, not by the text.
std::string NextTabItem(const std::string& text, int& pos) {
  const int length = static_cast<int>(text.size());
  if (pos < 1) pos = 1;
  if (pos > length) {
    pos = length + 1;
    return {};
  }
  const std::size_t start = static_cast<std::size_t>(pos - 1);
  const std::size_t tab = text.find('\t', start);
  if (tab == std::string::npos) {
    pos = length + 1;
    return text.substr(start);
  }
  pos = static_cast<int>(tab) + 2;
  return text.substr(start, tab - start);
}

int SlotWidth(TIlvarFieldType type, int size) {
  switch (type) {
    case TIlvarFieldType::Unknown:
      return 0;
    case TIlvarFieldType::SmallInt:
    case TIlvarFieldType::Boolean:
      return 2;
    case TIlvarFieldType::Integer:
    case TIlvarFieldType::Date:
    case TIlvarFieldType::Time:
    case TIlvarFieldType::AutoInc:
      return 4;
    case TIlvarFieldType::Int64:
    case TIlvarFieldType::Double:
    case TIlvarFieldType::Currency:
    case TIlvarFieldType::DateTime:
      return 8;
    case TIlvarFieldType::SmallStr:
      // One byte beyond the declared size holds the closing zero, so size 35 takes 36 bytes.
      return size + 1;
    case TIlvarFieldType::String:
      return kStringSlotSize;
    case TIlvarFieldType::BLOB:
    case TIlvarFieldType::Memo:
    case TIlvarFieldType::FmtMemo:
    case TIlvarFieldType::Graphic:
      return kBlobSlotSize;
  }
  return 0;
}

std::uint8_t AlignmentOf(TIlvarFieldType type) {
  switch (type) {
    case TIlvarFieldType::SmallInt:
    case TIlvarFieldType::Integer:
    case TIlvarFieldType::Int64:
    case TIlvarFieldType::Double:
    case TIlvarFieldType::Currency:
    case TIlvarFieldType::AutoInc:
      return kAlignRight;
    default:
      return kAlignLeft;
  }
}

}  // namespace ilvar
