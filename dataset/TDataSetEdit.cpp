// SPDX-License-Identifier: MIT
// Editing, inserting, posting, cancelling and deleting records.
#include "dataset/TDataSet.h"
#include "platform/Errors.h"

namespace ds {

// Takes a record from browse mode into editing or inserting and back again by post, cancel or
// delete. Edit, Insert and Append first settle a pending edit through CheckBrowseMode. The ways
// back share one order: put the cursor on the active record, call the derived class's hook, clear
// the field flags, return to dsBrowse and re-read the window with Resync. The hooks work at the
// cursor, so it has to be placed before they run.
void TDataSet::CheckCanModify() const {
  if (!GetCanModify()) DatabaseError("Cannot modify a read-only dataset");
}

void TDataSet::UpdateRecord() {
  switch (state_) {
    case dsEdit:
    case dsInsert:
    case dsSetKey:
    case dsCalcFields:
    case dsFilter:
    case dsNewValue:
    case dsInternalCalc:
      break;
    default:
      DatabaseError("Dataset not in edit or insert mode");
  }
  // Links write their pending values in response, which may set modified_.
  DataEvent(deUpdateRecord);
}

void TDataSet::CheckBrowseMode() {
  CheckActive();
  DataEvent(deCheckBrowseMode);
  switch (state_) {
    case dsEdit:
    case dsInsert:
      // Must precede the test of modified_: a value still waiting in a link reaches the record
      // only now and decides between posting and cancelling.
      UpdateRecord();
      if (modified_)
        Post();
      else
        Cancel();
      break;
    case dsSetKey:
      Post();
      break;
    default:
      break;
  }
}

void TDataSet::CheckRequiredFields() {
  for (int i = 0; i < fields_.Count(); ++i) {
    TField* field = fields_[i];
    if (field->Required() && !field->ReadOnly() && field->FieldKind() == fkData &&
        field->IsNull()) {
      // The focus moves first because DatabaseError does not return.
      field->FocusControl();
      DatabaseError(plat::Format("Field '%s' must have a value", field->DisplayName().c_str()));
    }
  }
}

void TDataSet::Edit() {
  if (state_ == dsEdit || state_ == dsInsert) return;
  if (window_count_ == 0) {
    Insert();
    return;
  }
  CheckBrowseMode();
  CheckCanModify();
  DoBeforeEdit();
  InternalEdit();
  GetCalcFields(ActiveBuffer());
  // Entering the state clears modified_, so an edit that changes nothing is later cancelled by
  // CheckBrowseMode, not posted.
  SetState(dsEdit);
  DataEvent(deRecordChange);
  DoAfterEdit();
}

void TDataSet::InitRecord(TRecordBuffer buffer) {
  InternalInitRecord(buffer);
  ClearCalcFields(buffer);
  // This is the general case; Insert into an empty window and Append replace the flag with bfBOF
  // and bfEOF.
  SetBookmarkFlag(buffer, bfInserted);
}

void TDataSet::BeginInsertAppend() {
  CheckBrowseMode();
  CheckCanModify();
  DoBeforeInsert();
  DoBeforeScroll();
}

void TDataSet::EndInsertAppend() {
  SetState(dsInsert);
  try {
    DoOnNewRecord();
  } catch (...) {
    // A failing OnNewRecord handler gives up the new record: the window already holds its slot, so
    // it is read again from the dataset.
    UpdateCursorPos();
    FreeFieldBuffers();
    SetState(dsBrowse);
    Resync({});
    throw;
  }
  // Values filled in by OnNewRecord do not count as changes, so a new record left untouched is
  // cancelled.
  modified_ = false;
  DataEvent(deDataSetChange);
  DoAfterInsert();
  DoAfterScroll();
}

void TDataSet::Insert() {
  BeginInsertAppend();
  // The new record takes as bookmark that of the record it stands before.
  const bool has_neighbour = BookmarkAvailable();
  // The bookmark has to be copied before MoveBuffer, after which ActiveBuffer is the new record's
  // slot.
  if (has_neighbour) {
    bookmark_scratch_.resize(static_cast<std::size_t>(bookmark_size_));
    GetBookmarkData(ActiveBuffer(), bookmark_scratch_.data());
  }
  // With three records and slot 1 active, buffer 3 moves to slot 1 and the old slots 1 and 2
  // become 2 and 3. In a full window the buffer taken is the spare, and the last record's buffer
  // becomes the new spare.
  MoveBuffer(window_count_, active_record_);
  // The slots behind the new one moved; the cursor is found again by flag.
  CursorPosChanged();
  TRecordBuffer buffer = ActiveBuffer();
  InitRecord(buffer);
  if (window_count_ == 0) {
    SetBookmarkFlag(buffer, bfBOF);
  } else if (has_neighbour) {
    SetBookmarkData(buffer, bookmark_scratch_.data());
    // A record follows the new one: the dataset is no longer at its end,
    // even when it got there by Last.
    eof_ = false;
  }
  // A full window keeps its count; its last record has dropped out of view.
  if (window_count_ < buffer_count_) ++window_count_;
  InternalInsert();
  EndInsertAppend();
}

void TDataSet::Append() {
  BeginInsertAppend();
  ClearBuffers();
  TRecordBuffer buffer = buffers_[0];
  InitRecord(buffer);
  SetBookmarkFlag(buffer, bfEOF);
  window_count_ = 1;
  bof_ = false;
  // Fills the window with the records before the new one, which starts out as its only record.
  GetPriorRecords();
  InternalLast();
  // The cursor now stands after the last record, on no slot.
  CursorPosChanged();
  InternalInsert();
  EndInsertAppend();
}

void TDataSet::Post() {
  UpdateRecord();
  switch (state_) {
    case dsEdit:
    case dsInsert:
      DataEvent(deCheckBrowseMode);
      DoBeforePost();
      CheckRequiredFields();
      UpdateCursorPos();
      // An exception here leaves the state and modified_ alone, so the user can correct the record
      // and post again.
      InternalPost();
      FreeFieldBuffers();
      SetState(dsBrowse);
      Resync({});
      DoAfterPost();
      break;
    case dsSetKey:
      SetState(dsBrowse);
      break;
    default:
      break;
  }
}

void TDataSet::Cancel() {
  if (state_ != dsEdit && state_ != dsInsert) return;
  DataEvent(deCheckBrowseMode);
  DoBeforeCancel();
  // Noted now because SetState below changes the state; only giving up an inserted record counts
  // as a scroll.
  const bool scroll_events = state_ == dsInsert;
  if (scroll_events) DoBeforeScroll();
  UpdateCursorPos();
  InternalCancel();
  FreeFieldBuffers();
  SetState(dsBrowse);
  Resync({});
  DoAfterCancel();
  if (scroll_events) DoAfterScroll();
}

void TDataSet::Delete() {
  CheckActive();
  // An inserted record is not stored yet, so there is nothing to delete.
  if (state_ == dsInsert || state_ == dsSetKey) {
    Cancel();
    return;
  }
  if (window_count_ == 0) DatabaseError("Cannot perform this operation on an empty dataset");
  DataEvent(deCheckBrowseMode);
  DoBeforeDelete();
  DoBeforeScroll();
  // The dataset deletes the record its cursor stands on.
  UpdateCursorPos();
  InternalDelete();
  FreeFieldBuffers();
  SetState(dsBrowse);
  Resync({});
  DoAfterDelete();
  DoAfterScroll();
}

void TDataSet::SetFields(const std::vector<plat::TVariant>& values) {
  for (std::size_t i = 0; i < values.size(); ++i) {
    TField* field = fields_.Items(static_cast<int>(i));
    // Null is not Empty: it is passed on and clears the field.
    if (!values[i].IsEmpty()) field->SetAsVariant(values[i]);
  }
}

void TDataSet::AddRecord(const std::vector<plat::TVariant>& values, bool append) {
  if (append)
    Append();
  else
    Insert();
  try {
    SetFields(values);
    UpdateRecord();
    DataEvent(deCheckBrowseMode);
    DoBeforePost();
    CheckRequiredFields();
    UpdateCursorPos();
    InternalAddRecord(ActiveBuffer(), append);
  } catch (...) {
    // Covers everything from filling the fields to InternalAddRecord, so a failure does not leave
    // the dataset in dsInsert.
    Cancel();
    throw;
  }
  FreeFieldBuffers();
  SetState(dsBrowse);
  Resync({});
  DoAfterPost();
}

void TDataSet::InsertRecord(const std::vector<plat::TVariant>& values) { AddRecord(values, false); }

void TDataSet::AppendRecord(const std::vector<plat::TVariant>& values) { AddRecord(values, true); }

void TDataSet::Refresh() {
  CheckBrowseMode();
  // InternalRefresh starts from the active record, and Resync then rebuilds the window around it.
  UpdateCursorPos();
  InternalRefresh();
  Resync({});
}

}  // namespace ds
