// SPDX-License-Identifier: MIT
#include "dataset/TDataSet.h"

#include <algorithm>
#include <cassert>

#include "dataset/TDataSource.h"
#include "platform/Errors.h"
#include "platform/Messages.h"
#include "platform/Stream.h"

namespace ds {

// Carries a dataset through opening and closing, passes its events on to the attached data
// sources, and binds and computes its fields. SetActive drives the derived class's InternalOpen
// and InternalClose and changes the state only once they have succeeded. DataEvent is the common
// path for notifications: it updates the modified flag and the calculated fields first, then
// informs the sources unless disable_count_ holds them back. That counter is shared by
// DisableControls and by the temporary states used during calculation, so each raise needs its
// matching release.
TDataSet::TDataSet() : field_defs_(*this), fields_(*this) {}

// The loop ends only because detaching a source takes it off data_sources_; the list holds plain
// pointers and does not own the sources.
TDataSet::~TDataSet() {
  // The buffers belong to the derived class's hooks, gone by now.
  assert(!Active() && buffers_.empty() && "a derived dataset closes itself in its destructor");
  while (!data_sources_.empty()) data_sources_.back()->SetDataSet(nullptr);
}

void TDataSet::DatabaseError(const std::string& message) const {
  plat::DatabaseError(message, name_);
}

void TDataSet::CheckActive() const {
  if (!Active()) DatabaseError("Cannot perform this operation on a closed dataset");
}

// ---- Opening and closing

void TDataSet::SetActive(bool value) {
  if (Active() == value) return;
  if (value) {
    // Runs outside the try block, so a handler that throws here stops the open before anything has
    // to be undone.
    DoBeforeOpen();
    try {
      OpenCursor();
    } catch (...) {
      // The open's own error is the one to report; a failure while undoing
      // a half-done open would only hide it, and must not keep the window.
      try {
        InternalClose();
      } catch (...) {
      }
      ResetCursor();
      FreeBuffers();
      state_ = dsInactive;
      throw;
    }
    // From here on the dataset counts as open: an exception from AfterOpen or AfterScroll does not
    // close it again.
    SetState(dsBrowse);
    DoAfterOpen();
    if (!IsEmpty()) DoAfterScroll();
  } else {
    DoBeforeClose();
    CloseCursor();
    SetState(dsInactive);
    // The buffers go last, after the sources have heard that the dataset is inactive.
    FreeBuffers();
    DoAfterClose();
  }
}

void TDataSet::OpenCursor() {
  // Must be settled before InternalOpen, which reads it to decide whether to create fields. Fields
  // added in advance make it false.
  default_fields_ = fields_.Count() == 0;
  InternalOpen();
  cursor_open_ = true;
  ClearBuffers();
  UpdateBufferCount();
  bof_ = true;
}

void TDataSet::CloseCursor() {
  // A refusal of InternalClose leaves everything as it was.
  InternalClose();
  ResetCursor();
}

void TDataSet::ResetCursor() {
  cursor_open_ = false;
  FreeFieldBuffers();
  ClearBuffers();
  calc_buffer_ = nullptr;
  // Cleared only after InternalClose has run, so that hook can still ask whether the fields were
  // made by default.
  default_fields_ = false;
}

void TDataSet::FreeBuffers() {
  SetBufListSize(0);
  buffer_count_ = 0;
}

// ---- Events

void TDataSet::DoBeforeOpen() {
  if (BeforeOpen) BeforeOpen(*this);
}
void TDataSet::DoAfterOpen() {
  if (AfterOpen) AfterOpen(*this);
}
void TDataSet::DoBeforeClose() {
  if (BeforeClose) BeforeClose(*this);
}
void TDataSet::DoAfterClose() {
  if (AfterClose) AfterClose(*this);
}
void TDataSet::DoBeforeInsert() {
  if (BeforeInsert) BeforeInsert(*this);
}
void TDataSet::DoAfterInsert() {
  if (AfterInsert) AfterInsert(*this);
}
void TDataSet::DoBeforeEdit() {
  if (BeforeEdit) BeforeEdit(*this);
}
void TDataSet::DoAfterEdit() {
  if (AfterEdit) AfterEdit(*this);
}
void TDataSet::DoBeforePost() {
  if (BeforePost) BeforePost(*this);
}
void TDataSet::DoAfterPost() {
  if (AfterPost) AfterPost(*this);
}
void TDataSet::DoBeforeCancel() {
  if (BeforeCancel) BeforeCancel(*this);
}
void TDataSet::DoAfterCancel() {
  if (AfterCancel) AfterCancel(*this);
}
void TDataSet::DoBeforeDelete() {
  if (BeforeDelete) BeforeDelete(*this);
}
void TDataSet::DoAfterDelete() {
  if (AfterDelete) AfterDelete(*this);
}
void TDataSet::DoBeforeScroll() {
  if (BeforeScroll) BeforeScroll(*this);
}
void TDataSet::DoAfterScroll() {
  if (AfterScroll) AfterScroll(*this);
}
void TDataSet::DoOnNewRecord() {
  if (OnNewRecord) OnNewRecord(*this);
}
void TDataSet::DoOnCalcFields() {
  if (OnCalcFields) OnCalcFields(*this);
}

// ---- States and notifications

void TDataSet::SetState(TDataSetState state) {
  // Setting the present state again is no change: it sends no event and keeps modified_ as it is.
  if (state_ == state) return;
  state_ = state;
  modified_ = false;
  DataEvent(deUpdateState);
}

// Writes state_ directly, so modified_ survives and no deUpdateState goes out; the raised counter
// also mutes other events to the sources. The caller must hand the returned state to RestoreState
// on every path, including exceptions.
TDataSetState TDataSet::SetTempState(TDataSetState state) {
  const TDataSetState saved = state_;
  state_ = state;
  ++disable_count_;
  return saved;
}

void TDataSet::RestoreState(TDataSetState state) {
  state_ = state;
  // Unlike EnableControls, this sends no catch-up event when the counter reaches zero.
  if (disable_count_ > 0) --disable_count_;
}

void TDataSet::DataEvent(TDataEvent event, std::intptr_t info) {
  if (event == deFieldChange) {
    // For deFieldChange, info carries the TField pointer, which may be null.
    auto* field = reinterpret_cast<TField*>(info);
    // Only stored and internally calculated fields mark the record as modified; a change to
    // another kind gives nothing to post.
    if (field && (field->FieldKind() == fkData || field->FieldKind() == fkInternalCalc))
      modified_ = true;
    // Recalculates before OnChange and the sources are called, so that they see computed values
    // matching the new input.
    UpdateCalcFields();
    if (field && field->OnChange) field->OnChange(*field);
  } else if (event == dePropertyChange) {
    field_defs_.SetUpdated(false);
  }
  if (disable_count_ == 0) {
    // By index: a handler may attach or detach a data source.
    for (std::size_t i = 0; i < data_sources_.size(); ++i) data_sources_[i]->DataEvent(event, info);
  } else if ((event == deUpdateState && state_ == dsInactive) || event == deLayoutChange) {
    // Events are dropped while disabled, but a close or a layout change is remembered: the final
    // EnableControls then sends deLayoutChange instead of deDataSetChange, provided the dataset is
    // open.
    enable_event_ = deLayoutChange;
  }
}

void TDataSet::DisableControls() {
  // Only the outermost call notes the state and resets the pending event; nested calls just count.
  if (disable_count_ == 0) {
    disable_state_ = state_;
    enable_event_ = deDataSetChange;
  }
  ++disable_count_;
}

void TDataSet::EnableControls() {
  if (disable_count_ == 0) return;
  if (--disable_count_ != 0) return;
  // If the dataset went from dsBrowse to dsEdit while disabled, the sources get one deUpdateState
  // here and then the pending event.
  if (disable_state_ != state_) DataEvent(deUpdateState);
  // Also after an open while disabled: the links that just became active
  // have not seen the records yet.
  if (state_ != dsInactive) DataEvent(enable_event_);
}

void TDataSet::AddDataSource(TDataSource* source) {
  data_sources_.push_back(source);
  // The number of buffers depends on the attached links, so it is worked out anew whenever a
  // source comes or goes.
  UpdateBufferCount();
}

void TDataSet::RemoveDataSource(TDataSource* source) {
  data_sources_.erase(std::remove(data_sources_.begin(), data_sources_.end(), source),
                      data_sources_.end());
  UpdateBufferCount();
}

bool TDataSet::IsLinkedTo(const TDataSource* source) const {
  return source != nullptr && source->IsLinkedTo(this);
}

// ---- Fields

TField* TDataSet::AddField(std::unique_ptr<TField> field) { return fields_.Add(std::move(field)); }

TField* TDataSet::FieldByName(const std::string& name) const {
  TField* field = fields_.FindField(name);
  if (!field) DatabaseError(plat::Format("Field '%s' not found", name.c_str()));
  return field;
}

std::vector<TField*> TDataSet::GetFieldList(const std::string& names) const {
  std::vector<TField*> list;
  std::size_t pos = 0;
  // With "A; B" the passes start at 0 and 2, and the next start, 5, is beyond the length of 4.
  // Empty parts are skipped, so "A;;B" gives two fields and an empty string gives none.
  while (pos <= names.size()) {
    std::size_t end = names.find(';', pos);
    if (end == std::string::npos) end = names.size();
    std::size_t first = pos;
    std::size_t last = end;
    while (first < last && names[first] == ' ') ++first;
    while (last > first && names[last - 1] == ' ') --last;
    if (last > first) list.push_back(FieldByName(names.substr(first, last - first)));
    pos = end + 1;
  }
  return list;
}

plat::TVariant TDataSet::FieldValues(const std::string& names) const {
  const std::vector<TField*> list = GetFieldList(names);
  // One name gives the bare value, not an array of one; SetFieldValues makes the same distinction.
  if (list.size() == 1) return list[0]->AsVariant();
  std::vector<plat::TVariant> values;
  values.reserve(list.size());
  for (TField* field : list) values.push_back(field->AsVariant());
  return plat::TVariant(std::move(values));
}

void TDataSet::SetFieldValues(const std::string& names, const plat::TVariant& value) {
  const std::vector<TField*> list = GetFieldList(names);
  if (list.size() == 1) {
    list[0]->SetAsVariant(value);
    return;
  }
  // Values are matched to fields by position, in the order of the names.
  for (std::size_t i = 0; i < list.size(); ++i) list[i]->SetAsVariant(value[i]);
}

void TDataSet::CreateFields() {
  for (int i = 0; i < field_defs_.Count(); ++i) {
    std::unique_ptr<TField> field = field_defs_[i].CreateField();
    // A definition may yield no field object; it is then passed over.
    if (field) fields_.Add(std::move(field));
  }
}

void TDataSet::DestroyFields() { fields_.Clear(); }

void TDataSet::BindFields(bool binding) {
  // The calculated area is laid out from zero on every call, so binding again does not add to the
  // earlier size.
  calc_fields_size_ = 0;
  has_calc_fields_ = false;
  for (int i = 0; i < fields_.Count(); ++i) {
    TField* field = fields_[i];
    if (!binding) {
      field->field_no_ = 0;
      field->offset_ = 0;
      continue;
    }
    if (field->Calculated()) {
      field->field_no_ = -1;
      field->offset_ = calc_fields_size_;
      // Each field takes its data size plus one byte: sizes 4 and 2 give offsets 0 and 5 and an
      // area of 8 bytes.
      calc_fields_size_ += field->DataSize() + 1;
      has_calc_fields_ = true;
      continue;
    }
    const TFieldDef* def = field_defs_.Find(field->FieldName());
    if (!def) DatabaseError(plat::Format("Field '%s' not found", field->DisplayName().c_str()));
    // The two memo types may stand for each other; any other difference in type is an error.
    const bool memo_pair = (def->DataType() == ftMemo || def->DataType() == ftFmtMemo) &&
                           (field->DataType() == ftMemo || field->DataType() == ftFmtMemo);
    if (def->DataType() != field->DataType() && !memo_pair) {
      DatabaseError(plat::Format("Type mismatch for field '%s', expecting: %s actual: %s",
                                 field->DisplayName().c_str(), FieldTypeName(field->DataType()),
                                 FieldTypeName(def->DataType())));
    }
    field->field_no_ = def->FieldNo();
    // An internally calculated field keeps the number of its definition and takes no room in the
    // calculated area, yet it still switches calculation on.
    if (field->FieldKind() == fkInternalCalc) has_calc_fields_ = true;
  }
}

void TDataSet::FreeFieldBuffers() {
  for (int i = 0; i < fields_.Count(); ++i) fields_[i]->modified_ = false;
}

bool TDataSet::GetFieldData(int field_no, void* buffer) {
  TField* field = fields_.FieldByNumber(field_no);
  return field ? GetFieldData(field, buffer) : false;
}

std::unique_ptr<plat::TStream> TDataSet::CreateBlobStream(TField* /*field*/,
                                                          TBlobStreamMode /*mode*/) {
  return nullptr;
}

TUpdateStatus TDataSet::UpdateStatus() { return usUnmodified; }

bool TDataSet::Locate(const std::string& /*key_fields*/, const plat::TVariant& /*key_values*/,
                      TLocateOptions /*options*/) {
  return false;
}

plat::TVariant TDataSet::Lookup(const std::string& /*key_fields*/,
                                const plat::TVariant& /*key_values*/,
                                const std::string& /*result_fields*/) {
  return plat::TVariant::Null();
}

void TDataSet::InternalHandleException(const std::exception& error) { plat::ShowException(error); }

// ---- Calculated fields

void TDataSet::GetCalcFields(TRecordBuffer buffer) {
  if (has_calc_fields_) CalculateFields(buffer);
}

void TDataSet::CalculateFields(TRecordBuffer buffer) {
  // Set even when the state is dsInternalCalc and nothing is computed below. It keeps pointing at
  // this buffer after the calculation, until the next one or until the cursor is reset.
  calc_buffer_ = buffer;
  if (state_ == dsInternalCalc) return;
  const TDataSetState saved = SetTempState(dsCalcFields);
  try {
    ClearCalcFields(buffer);
    for (int i = 0; i < fields_.Count(); ++i) {
      TField* field = fields_[i];
      if (!field->Lookup()) continue;
      TDataSet* source = field->LookupDataSet();
      // A lookup field whose source is missing or closed, or that has no key fields, stays as
      // ClearCalcFields left it.
      if (!source || !source->Active() || field->KeyFields().empty()) continue;
      // Lookup fields are filled in field order, so one that uses another as its key must come
      // after it. Several key fields are passed as an array.
      field->SetAsVariant(source->Lookup(field->LookupKeyFields(), FieldValues(field->KeyFields()),
                                         field->LookupResultField()));
    }
    // Comes after the lookups, so the handler can read their results.
    DoOnCalcFields();
  } catch (...) {
    // Without this the dataset would stay in dsCalcFields with its events muted.
    RestoreState(saved);
    throw;
  }
  RestoreState(saved);
}

void TDataSet::UpdateCalcFields() {
  // Also stops recursion: a field set during CalculateFields raises deFieldChange, but the state
  // is then dsCalcFields and no second calculation starts.
  if (state_ != dsEdit && state_ != dsInsert) return;
  if (has_calc_fields_ && auto_calc_fields_) CalculateFields(ActiveBuffer());
}

}  // namespace ds
