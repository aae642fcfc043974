// SPDX-License-Identifier: MIT
#include <string>

#include "engine/IlvarConst.h"
#include "engine/TIlvarCompare.h"
#include "engine/TIlvarDataset.h"
#include "engine/TIlvarSortKeys.h"
#include "platform/Errors.h"

namespace ilvar {

void TIlvarDataset::RaiseChangeCount() {
  ++ChangeCount;
  if (ChangeCount == 1 && OnNeedToSaveChange) OnNeedToSaveChange(*this);
  DatabaseMarkChanged();
}

void TIlvarDataset::LowerChangeCount() {
  --ChangeCount;
  if (ChangeCount == 0) {
    if (OnNeedToSaveChange) OnNeedToSaveChange(*this);
    DatabaseClearChanged();
  }
}

bool TIlvarDataset::GetCanModify() const { return ds::TDataSet::GetCanModify() && !read_only_; }

void TIlvarDataset::SetReadOnly(bool value) {
  if (Active()) CheckBrowseMode();
  read_only_ = value;
}

void TIlvarDataset::DoBeforeEdit() {
  if (read_only_) DatabaseError(kMsgReadOnlyEdit);
  ds::TDataSet::DoBeforeEdit();
  TIlvarRecordHandle* handle = Trailer(ActiveBuffer()).Handle;
  const bool unchanged = handle != nullptr && handle->State == rsUnchanged;
  if (!Store->BackupRecord(handle)) throw plat::EAbort();
  edit_handle_ = handle;
  edit_began_unchanged_ = unchanged;
  RaiseChangeCount();
}

void TIlvarDataset::DoBeforeInsert() {
  if (read_only_) DatabaseError(kMsgReadOnlyInsert);
  ds::TDataSet::DoBeforeInsert();
  RaiseChangeCount();
}

void TIlvarDataset::DoBeforeDelete() {
  if (read_only_) DatabaseError(kMsgReadOnlyDelete);
  ds::TDataSet::DoBeforeDelete();
}

void TIlvarDataset::PostChangedRecord(ds::TRecordBuffer buffer) {
  std::string message;
  const std::uint64_t before = Store->ChangeStamp();
  if (!Store->PostRecord(buffer, Trailer(buffer).Handle, message)) {
    DatabaseError(kMsgErrorSavingRecord + message);
  }
  RangeIndex.RecordChanged(*Store, before, Trailer(buffer).Handle);
}

void TIlvarDataset::PostNewRecord(ds::TRecordBuffer buffer) {
  std::string message;
  const std::uint64_t before = Store->ChangeStamp();
  if (!Store->PostRecord(buffer, nullptr, message)) {
    DatabaseError(kMsgErrorSavingNewRecord + message);
  }
  TIlvarRecordHandle* handle = Store->HandleAt(Store->HandleCount() - 1);
  RangeIndex.RecordChanged(*Store, before, handle);
  VisibleRecords.Add(handle);
  TIlvarBufferTrailer trailer;
  trailer.Handle = handle;
  trailer.BookmarkFlag = ds::bfCurrent;
  trailer.RecordNumber = VisibleRecords.Count();
  SetTrailer(buffer, trailer);
  CurrentIndex = VisibleRecords.Count() - 1;
}

void TIlvarDataset::InternalPost() {
  if (State() == ds::dsEdit) {
    bool keys_changed = true;
    TIlvarRecordHandle* handle = Trailer(ActiveBuffer()).Handle;
    const TIlvarKeySlot* index_slot = KeySlots[IndexKey].get();
    const std::uint8_t* backup =
        index_field_names_.empty() || index_slot == nullptr ? nullptr : Store->BackupOf(handle);
    if (backup != nullptr) {
      keys_changed = CompareRecordKeys(ActiveBuffer(), backup, index_slot->KeyDescriptors,
                                       index_slot->KeyFieldCount) != 0;
    }
    // The keys kept beside the list hold on when the record keeps the very
    // value they were made from.
    const TIlvarField* key_field = VisibleRecords.KeyField();
    const bool keys_kept =
        key_field != nullptr && handle != nullptr && handle->Data != nullptr &&
        VisibleRecords.HasKeys(key_field, VisibleRecords.KeysCaseInsensitive(),
                               Store->DataVersion()) &&
        SameStoredValue(ActiveBuffer() + key_field->Offset, handle->Data + key_field->Offset,
                        *key_field);
    PostChangedRecord(ActiveBuffer());
    if (keys_kept) VisibleRecords.RestampKeys(Store->DataVersion());
    InKeyOrder = InKeyOrder && !keys_changed;
    edit_handle_ = nullptr;
  } else if (State() == ds::dsInsert) {
    PostNewRecord(ActiveBuffer());
    if (!PlaceInsertedRecord()) InKeyOrder = false;
  }
}

void TIlvarDataset::InternalAddRecord(ds::TRecordBuffer buffer, bool append) {
  if (append) InternalLast();
  PostNewRecord(buffer);
  InKeyOrder = false;
}

void TIlvarDataset::InternalDelete() {
  const TIlvarBufferTrailer trailer = Trailer(ActiveBuffer());
  const int index =
      trailer.Handle == nullptr ? -1 : FindVisible(trailer.Handle, trailer.RecordNumber);
  std::string message;
  const std::uint64_t before = Store->ChangeStamp();
  if (!Store->DeleteRecord(trailer.Handle, message)) {
    DatabaseError(kMsgErrorDeletingRecord + message);
  }
  RangeIndex.RecordChanged(*Store, before, trailer.Handle);
  // The entry of the deleted record goes, wherever the cursor stood; the
  // record after it becomes current.
  if (index >= 0) {
    VisibleRecords.Delete(index);
    CurrentIndex = index;
  }
  RaiseChangeCount();
}

void TIlvarDataset::InternalCancel() {
  if (State() == ds::dsEdit) {
    TIlvarRecordHandle* handle = Trailer(ActiveBuffer()).Handle;
    // The edit itself lived in the buffer only. A record that was unchanged
    // when it began gets its backup dropped again; a record already modified
    // or inserted keeps its values, its state and the backup of its first
    // edit, so a cancel undoes this edit alone.
    if (handle != nullptr && (handle != edit_handle_ || edit_began_unchanged_)) {
      const std::uint64_t before = Store->ChangeStamp();
      Store->RevertRecord(handle);
      RangeIndex.RecordChanged(*Store, before, handle);
    }
    edit_handle_ = nullptr;
  }
  LowerChangeCount();
}

ds::TUpdateStatus TIlvarDataset::UpdateStatus() {
  CheckActive();
  if (State() == ds::dsInternalCalc) return ds::usUnmodified;
  const bool calculating = State() == ds::dsCalcFields;
  // An empty window's active buffer holds no record, only what was last in it.
  if (!calculating && IsEmpty()) return ds::usUnmodified;
  const ds::TRecordBuffer buffer = calculating ? CalcBuffer() : ActiveBuffer();
  if (buffer == nullptr) return ds::usUnmodified;
  const TIlvarRecordHandle* handle = Trailer(buffer).Handle;
  if (handle == nullptr) return ds::usUnmodified;
  switch (handle->State) {
    case rsModified:
      return ds::usModified;
    case rsInserted:
      return ds::usInserted;
    case rsDeleted:
      return ds::usDeleted;
    default:
      return ds::usUnmodified;
  }
}

void TIlvarDataset::PostAndSave() {
  if (ds::IsEditMode(State())) Post();
  SaveChanges();
}

void TIlvarDataset::RevertChanges() {
  if (!Active() || !NeedToSave()) return;
  if (ds::IsEditMode(State())) Cancel();
  Store->RevertAll();
  RebuildVisibleRecords(false);
  ChangeCount = 0;
  DatabaseClearChanged();
  if (OnNeedToSaveChange) OnNeedToSaveChange(*this);
}

void TIlvarDataset::CommitChanges() {
  if (!Active() || !NeedToSave()) return;
  // A pending edit is finished first and so belongs to the new baseline; the
  // rebuild below would otherwise post it after the commit, leaving a
  // modified record that neither the count nor a backup knows of.
  if (ds::IsEditMode(State())) CheckBrowseMode();
  Store->CommitAll();
  RebuildVisibleRecords(false);
  ChangeCount = 0;
  DatabaseClearChanged();
  if (OnNeedToSaveChange) OnNeedToSaveChange(*this);
}

}  // namespace ilvar
