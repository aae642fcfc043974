// SPDX-License-Identifier: MIT
#include "engine/TIlvarBlobStream.h"

#include <cstring>

#include "dataset/TField.h"
#include "engine/IlvarConst.h"
#include "engine/RecordValues.h"
#include "engine/TIlvarDataset.h"
#include "platform/Errors.h"
#include "platform/Messages.h"

namespace ilvar {

// Gives stream access to a BLOB slot by working on a private copy in memory. The constructor
// checks dataset and field, then either loads the slot's bytes or, for bmWrite, starts empty.
// Write and ResetForWrite set Modified, and the destructor calls WriteBack only when it is set, so
// a stream that was just read changes nothing. The dataset and its record buffer must therefore
// outlive the stream.
TIlvarBlobStream::TIlvarBlobStream(ds::TField* field, ds::TBlobStreamMode mode)
    : Field(field),
      Dataset(dynamic_cast<TIlvarDataset*>(field->DataSet())),
      FieldNo(field->FieldNo()) {
  if (Dataset == nullptr) field->DatabaseError(kMsgDatasetClosed);
  Dataset->CheckActive();
  const ds::TDataSetState state = Dataset->State();
  // A new record and the record under a filter have values while the
  // dataset shows no record (the filter runs while the list is refilled).
  if (Dataset->RecordCount() == 0 && state != ds::dsInsert && state != ds::dsFilter) return;
  if (mode != ds::bmRead) {
    if (field->ReadOnly()) {
      Dataset->DatabaseError(plat::Format(kMsgFieldReadOnly, field->DisplayName().c_str()));
    }
    if (state != ds::dsEdit && state != ds::dsInsert) Dataset->DatabaseError(kMsgNotEditing);
  }
  if (mode == ds::bmWrite) {
    ResetForWrite();
  } else {
    LoadValue();
  }
}

TIlvarBlobStream::~TIlvarBlobStream() {
  if (!Modified) return;
  try {
    WriteBack();
  } catch (const std::exception& error) {
    plat::ShowException(error);
  }
}

std::int64_t TIlvarBlobStream::Write(const void* buffer, std::int64_t count) {
  const std::int64_t written = plat::TMemoryStream::Write(buffer, count);
  Modified = true;
  return written;
}

// Modified is set at once, so opening with bmWrite and writing nothing still stores an empty value
// over the old one.
void TIlvarBlobStream::ResetForWrite() {
  Clear();
  Modified = true;
}

bool TIlvarBlobStream::HasSlot() const {
  // A calculated or lookup BLOB field has no column in the record data.
  return FieldNo > 0;
}

void TIlvarBlobStream::LoadValue() {
  ds::TRecordBuffer buffer = nullptr;
  if (!HasSlot() || !Dataset->GetStateBuffer(buffer)) return;
  const std::uint8_t* slot = buffer + Dataset->FieldOffset(FieldNo);
  const char* bytes = SlotPointer(slot);
  const std::int32_t count = BlobCount(slot);
  if (bytes == nullptr || count <= 0) return;
  SetSize(count);
  // Copied straight into the stream's memory rather than through Write, so loading does not set
  // Modified.
  std::memcpy(Memory(), bytes, static_cast<std::size_t>(count));
  SetPosition(0);
}

void TIlvarBlobStream::WriteBack() {
  ds::TRecordBuffer buffer = Dataset->ActiveBuffer();
  if (buffer == nullptr || !HasSlot()) return;
  std::uint8_t* slot = buffer + Dataset->FieldOffset(FieldNo);
  const std::int64_t size = Size();
  // Checked before the old value is freed, because the slot counts bytes in a signed 32-bit
  // integer.
  if (size > INT32_MAX) Dataset->DatabaseError(kMsgBlobValueTooLarge);
  FreeHeapValue(slot);
  // Pointer and count are both cleared before allocating, so a failed allocation leaves a
  // consistent empty slot.
  SetBlobCount(slot, 0);
  if (size > 0) {
    void* block = AllocateBytes(static_cast<std::size_t>(size));
    std::memcpy(block, Memory(), static_cast<std::size_t>(size));
    SetSlotPointer(slot, block);
    SetBlobCount(slot, static_cast<std::int32_t>(size));
  }
  Field->SetModified(true);
  // Sent last, so that whoever reacts to the event finds the new value already in the slot.
  Dataset->DataEvent(ds::deFieldChange, reinterpret_cast<std::intptr_t>(Field));
}

}  // namespace ilvar
