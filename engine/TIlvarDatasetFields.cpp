// SPDX-License-Identifier: MIT
#include <algorithm>
#include <cstring>

#include "dataset/TField.h"
#include "engine/IlvarConst.h"
#include "engine/RecordValues.h"
#include "engine/TIlvarDataset.h"
#include "platform/Errors.h"

namespace ilvar {

namespace {

// The key buffer of dsSetKey and the store record of dsFilter are bare record
// blocks: calculated fields have no area there.
bool HasCalcArea(ds::TDataSetState state) { return state != ds::dsSetKey && state != ds::dsFilter; }

}  // namespace

// Picks the record block that field access works on in the current state. False means there is
// none, as when browsing an empty list, before a key slot is active, or in a state not listed
// here.
bool TIlvarDataset::GetStateBuffer(ds::TRecordBuffer& buffer) const {
  buffer = nullptr;
  switch (State()) {
    case ds::dsBrowse:
      if (!IsEmpty()) buffer = ActiveBuffer();
      break;
    case ds::dsEdit:
    case ds::dsInsert:
    case ds::dsNewValue:
    case ds::dsOldValue:
      buffer = ActiveBuffer();
      break;
    case ds::dsSetKey:
      if (ActiveKeySlot != nullptr) buffer = ActiveKeySlot->KeyBuffer;
      break;
    case ds::dsCalcFields:
      buffer = CalcBuffer();
      break;
    case ds::dsFilter:
      // This is the store's own record, not a copy, so a write in dsFilter changes the stored data
      // directly.
      if (FilterRecord != nullptr) buffer = FilterRecord->Data;
      break;
    default:
      break;
  }
  return buffer != nullptr;
}

int TIlvarDataset::FieldOffset(int field_no) const {
  // Field numbers start at 1 and descriptors at 0. The store must be open and field_no positive,
  // since calculated fields have no descriptor.
  return Store->DescriptorAt(field_no - 1)->Offset;
}

// The result tells whether the field has a value, and a null buffer asks just that. BLOB types
// only answer the question; their content is not copied here.
bool TIlvarDataset::GetFieldData(ds::TField* field, void* buffer) {
  ds::TRecordBuffer record = nullptr;
  if (!IsCursorOpen() || !GetStateBuffer(record)) return false;
  const int native_size = field->DataSize();
  if (buffer != nullptr && native_size > 0)
    std::memset(buffer, 0, static_cast<std::size_t>(native_size));
  if (field->FieldNo() <= 0) {
    if (!HasCalcArea(State())) return false;
    // A calculated field is one flag byte followed by its value. With RecordSize 40 and Offset 5,
    // the flag is byte 45 and the value starts at byte 46.
    const std::uint8_t* calc = record + RecordSize + field->Offset();
    if (calc[0] != 0 && buffer != nullptr && native_size > 0) {
      std::memcpy(buffer, calc + 1, static_cast<std::size_t>(native_size));
    }
    return calc[0] != 0;
  }
  // With an empty list the buffer holds only leftovers, except in two states: a record being
  // inserted joins the list only when posted, and a filter reads its record from the store.
  if (VisibleRecords.Empty() && State() != ds::dsInsert && State() != ds::dsFilter) return false;
  const TIlvarField* descriptor = Store->DescriptorAt(field->FieldNo() - 1);
  if (descriptor == nullptr) return false;
  const std::uint8_t* slot = record + descriptor->Offset;
  char* text = static_cast<char*>(buffer);
  // A field object made in advance may hold fewer characters than the column.
  const int text_room = std::max(0, std::min(static_cast<int>(descriptor->Size), native_size - 1));
  switch (descriptor->FieldType) {
    case TIlvarFieldType::BLOB:
    case TIlvarFieldType::Memo:
    case TIlvarFieldType::FmtMemo:
    case TIlvarFieldType::Graphic:
      return SlotPointer(slot) != nullptr && BlobCount(slot) > 0;
    case TIlvarFieldType::String: {
      const char* value = SlotPointer(slot);
      if (value == nullptr) return false;
      if (text != nullptr) {
        const int length = std::min(TextLength(value), text_room);
        std::memcpy(text, value, static_cast<std::size_t>(length));
        text[length] = '\0';
      }
      return true;
    }
    case TIlvarFieldType::SmallStr: {
      // An empty SmallStr reads as null, since a leading zero byte is all that marks it.
      if (descriptor->DataSize == 0 || slot[0] == 0) return false;
      if (text != nullptr) {
        const int length = std::min(SmallStrLength(slot, descriptor->DataSize), text_room);
        std::memcpy(text, slot, static_cast<std::size_t>(length));
        text[length] = '\0';
      }
      return true;
    }
    default: {
      // These three types have no separate null mark, so all-zero bytes stand for null and an
      // Int64 of 0 reads back as null. Other types handled here return their zero as a value.
      if (IsZeroBytes(slot, descriptor->DataSize)) {
        const TIlvarFieldType type = descriptor->FieldType;
        if (type == TIlvarFieldType::Int64 || type == TIlvarFieldType::Date ||
            type == TIlvarFieldType::DateTime) {
          return false;
        }
      }
      if (buffer != nullptr) std::memcpy(buffer, slot, descriptor->DataSize);
      return true;
    }
  }
}

bool TIlvarDataset::GetFieldData(int field_no, void* buffer) {
  ds::TField* field = FieldByNumber(field_no);
  return field != nullptr && GetFieldData(field, buffer);
}

// Writes a native value into the block chosen by GetStateBuffer; a null buffer clears the field.
// The checks run before the slot is touched, so a refused value leaves the old one in place.
void TIlvarDataset::SetFieldData(ds::TField* field, const void* buffer) {
  const ds::TDataSetState state = State();
  if (state != ds::dsEdit && state != ds::dsInsert && state != ds::dsSetKey &&
      state != ds::dsCalcFields && state != ds::dsFilter && state != ds::dsNewValue) {
    DatabaseError(kMsgNotEditing);
  }
  ds::TRecordBuffer record = nullptr;
  if (!GetStateBuffer(record)) return;
  // Writes to a search key, a calculated field or a filter record are not edits of the current
  // record, so they raise no field change event.
  const bool quiet = state == ds::dsSetKey || state == ds::dsCalcFields || state == ds::dsFilter;
  const int native_size = field->DataSize();
  if (field->FieldNo() <= 0) {
    if (!HasCalcArea(state)) return;
    std::uint8_t* calc = record + RecordSize + field->Offset();
    calc[0] = buffer != nullptr ? 1 : 0;
    if (buffer != nullptr && native_size > 0) {
      std::memcpy(calc + 1, buffer, static_cast<std::size_t>(native_size));
    }
  } else {
    // While calculated fields are being computed, only they may be written; a stored column raises
    // an error.
    if (state == ds::dsCalcFields) DatabaseError(kMsgCannotEditCalc);
    // Search keys and filter records may hold values for read-only and auto-increment fields,
    // which an edit may not set.
    const bool key_or_filter = state == ds::dsSetKey || state == ds::dsFilter;
    if (field->ReadOnly() && !key_or_filter) {
      DatabaseError(plat::Format(kMsgFieldReadOnly, field->DisplayName().c_str()));
    }
    // In an edit or insert the assignment is dropped silently, with neither an error nor a change
    // event.
    if (field->DataType() == ds::ftAutoInc && !key_or_filter) return;
    field->Validate(buffer);
    const TIlvarField* descriptor = Store->DescriptorAt(field->FieldNo() - 1);
    std::uint8_t* slot = record + descriptor->Offset;
    switch (descriptor->FieldType) {
      case TIlvarFieldType::String: {
        // The slot owns its string on the heap, so the old copy is freed before the pointer is
        // replaced.
        FreeHeapValue(slot);
        const char* text = static_cast<const char*>(buffer);
        // The native buffer holds at most Size characters; never read past it.
        const int length =
            text == nullptr
                ? 0
                : static_cast<int>(strnlen(text, static_cast<std::size_t>(descriptor->Size)));
        // An empty text allocates nothing, so empty and null strings are stored alike.
        if (length > 0) {
          // The extra byte comes zeroed from the allocation and serves as the terminator.
          char* copy = static_cast<char*>(AllocateZeroed(static_cast<std::size_t>(length) + 1));
          std::memcpy(copy, text, static_cast<std::size_t>(length));
          SetSlotPointer(slot, copy);
        }
        break;
      }
      case TIlvarFieldType::BLOB:
      case TIlvarFieldType::Memo:
      case TIlvarFieldType::FmtMemo:
      case TIlvarFieldType::Graphic:
        // No native buffer: BLOB values pass through their stream.
        break;
      default: {
        // Copies no more than both sides hold, and the slot is zeroed first: a 4-byte value in an
        // 8-byte slot leaves the other 4 bytes zero instead of stale.
        const std::size_t size =
            std::min<std::size_t>(descriptor->DataSize, static_cast<std::size_t>(native_size));
        std::memset(slot, 0, descriptor->DataSize);
        if (buffer != nullptr) std::memcpy(slot, buffer, size);
        // A SmallStr slot stays zero-terminated whatever the source held.
        if (descriptor->FieldType == TIlvarFieldType::SmallStr && descriptor->DataSize > 0) {
          // With a DataSize of 10, byte 9 is forced to zero, so at most 9 characters are kept.
          slot[descriptor->DataSize - 1] = 0;
        }
        break;
      }
    }
    // The value went into the store record itself: orders and keys kept
    // over the records (a detail's range index, sort keys) must be made again.
    if (state == ds::dsFilter) Store->MarkValueWritten();
  }
  // Sent last, so that listeners already read the new value; the event carries the field's address
  // as its integer argument.
  if (!quiet) DataEvent(ds::deFieldChange, reinterpret_cast<std::intptr_t>(field));
}

}  // namespace ilvar
