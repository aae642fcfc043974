// SPDX-License-Identifier: MIT
#include "dataset/TField.h"

#include <cstring>

#include "dataset/TDataSet.h"
#include "platform/Errors.h"
#include "platform/Format.h"
#include "platform/LocaleText.h"

namespace ds {

using plat::TVariant;

TField::TField(TFieldType data_type, std::string field_name, int size)
    : field_name_(std::move(field_name)), data_type_(data_type), size_(size) {}

TField::~TField() = default;

const std::string& TField::DisplayName() const {
  return display_label_.empty() ? field_name_ : display_label_;
}

// The number of bytes a buffer given to GetData or SetData must hold. A string field of size 20
// needs 21. Types without a fixed-size value give 0, and GetData then copies nothing during
// validation.
int TField::DataSize() const {
  switch (data_type_) {
    case ftString:
      return size_ + 1;
    case ftSmallint:
    case ftWord:
    case ftBoolean:
      return 2;
    case ftInteger:
    case ftAutoInc:
    case ftDate:
    case ftTime:
      return 4;
    case ftLargeint:
    case ftFloat:
    case ftCurrency:
    case ftDateTime:
      return 8;
    default:
      return 0;
  }
}

// Works without a dataset by passing an empty name, which CheckDataSet relies on to report exactly
// that case.
void TField::DatabaseError(const std::string& message) const {
  plat::DatabaseError(message, dataset_ ? dataset_->Name() : std::string());
}

void TField::CheckDataSet() const {
  if (!dataset_) DatabaseError(plat::Format("Field '%s' has no dataset", DisplayName().c_str()));
}

void TField::RangeError(const std::string& value, const std::string& min,
                        const std::string& max) const {
  DatabaseError(
      plat::Format("%s is not a valid value for field '%s'. The allowed range is %s to %s",
                   value.c_str(), DisplayName().c_str(), min.c_str(), max.c_str()));
}

// Returns whether there is a value; a null buffer asks only that, as IsNull does. During
// validation the answer comes from the pending value and the dataset is not asked, with a null
// validate_buffer_ standing for a null value.
bool TField::GetData(void* buffer) const {
  if (validating_) {
    if (validate_buffer_ && buffer && DataSize() > 0)
      std::memcpy(buffer, validate_buffer_, static_cast<std::size_t>(DataSize()));
    return validate_buffer_ != nullptr;
  }
  CheckDataSet();
  return dataset_->GetFieldData(const_cast<TField*>(this), buffer);
}

// A null buffer sets the field to null, which is how Clear works.
void TField::SetData(const void* buffer) {
  CheckDataSet();
  dataset_->SetFieldData(this, buffer);
}

void TField::Validate(const void* buffer) {
  if (!OnValidate) return;
  // While the handler runs, reading the field gives the value under test.
  validating_ = true;
  // The buffer is borrowed for the length of the handler call. Both ways out reset it, because
  // later reads would otherwise go through a pointer the caller may have released. An exception
  // from the handler goes on to the caller, which is how a value is refused.
  validate_buffer_ = buffer;
  try {
    OnValidate(*this);
  } catch (...) {
    validating_ = false;
    validate_buffer_ = nullptr;
    throw;
  }
  validating_ = false;
  validate_buffer_ = nullptr;
}

void TField::FocusControl() {
  // The field travels as an integer in the event's info, and TDataLink::DataEvent casts it back to
  // a TField pointer.
  if (dataset_) dataset_->DataEvent(deFocusControl, reinterpret_cast<std::intptr_t>(this));
}

bool TField::IsNull() const { return !GetData(nullptr); }

void TField::Clear() { SetData(nullptr); }

TVariant TField::AsVariant() const { return GetAsVariant(); }

void TField::SetAsVariant(const TVariant& value) {
  // Null is sorted out here, so SetVarValue gets only real values from this path.
  if (value.IsNull())
    Clear();
  else
    SetVarValue(value);
}

TVariant TField::OldValue() const {
  CheckDataSet();
  // The value is read by the usual getter while the dataset is briefly in dsOldValue. The saved
  // state has to come back on a throw as well, or every later read would still run in that state.
  const TDataSetState saved = dataset_->SetTempState(dsOldValue);
  TVariant value;
  try {
    value = AsVariant();
  } catch (...) {
    dataset_->RestoreState(saved);
    throw;
  }
  dataset_->RestoreState(saved);
  return value;
}

TVariant TField::NewValue() const {
  CheckDataSet();
  // Same pattern as OldValue, with dsNewValue as the temporary state.
  const TDataSetState saved = dataset_->SetTempState(dsNewValue);
  TVariant value;
  try {
    value = AsVariant();
  } catch (...) {
    dataset_->RestoreState(saved);
    throw;
  }
  dataset_->RestoreState(saved);
  return value;
}

std::string TField::Text() const {
  // The handler replaces GetText entirely. Its text starts empty, so a handler that assigns
  // nothing yields an empty string, not the field's value. DisplayText differs only in the flag it
  // passes.
  if (OnGetText) {
    std::string text;
    OnGetText(const_cast<TField&>(*this), text, false);
    return text;
  }
  return GetText(false);
}

std::string TField::DisplayText() const {
  if (OnGetText) {
    std::string text;
    OnGetText(const_cast<TField&>(*this), text, true);
    return text;
  }
  return GetText(true);
}

void TField::SetText(const std::string& text) {
  if (OnSetText)
    OnSetText(*this, text);
  else
    SetAsString(text);
}

// The base has no separate display form and ignores the flag; a field type with a display format
// overrides this, as TDateTimeField does.
std::string TField::GetText(bool /*display_text*/) const { return GetAsString(); }

// These defaults convert through the variant, so a field type that supplies GetAsVariant and
// SetVarValue gets the other conversions from them. A type overrides one when it has a more direct
// way, as TDateTimeField does for floats and dates.
std::int32_t TField::GetAsInteger() const { return GetAsVariant().AsInteger(); }
void TField::SetAsIntegerImpl(std::int32_t value) { SetVarValue(TVariant(value)); }
std::int64_t TField::GetAsLargeInt() const { return GetAsVariant().AsInt64(); }
void TField::SetAsLargeIntImpl(std::int64_t value) { SetVarValue(TVariant(value)); }
double TField::GetAsFloat() const { return GetAsVariant().AsDouble(); }
void TField::SetAsFloatImpl(double value) { SetVarValue(TVariant(value)); }
bool TField::GetAsBoolean() const { return GetAsVariant().AsBoolean(); }
void TField::SetAsBooleanImpl(bool value) { SetVarValue(TVariant(value)); }
plat::TDateTime TField::GetAsDateTime() const { return GetAsVariant().AsDateTime(); }
void TField::SetAsDateTimeImpl(plat::TDateTime value) {
  SetVarValue(TVariant::FromDateTime(value));
}

// ---- Factory and list

std::unique_ptr<TField> CreateFieldOfType(TFieldType type, const std::string& name, int size) {
  // size matters only for ftString; the other types ignore it. Callers must be ready for nullptr,
  // which ftUnknown gives.
  switch (type) {
    case ftString:
      return std::make_unique<TStringField>(name, size);
    case ftSmallint:
      return std::make_unique<TSmallintField>(name);
    case ftInteger:
      return std::make_unique<TIntegerField>(name);
    case ftWord:
      return std::make_unique<TWordField>(name);
    case ftAutoInc:
      return std::make_unique<TAutoIncField>(name);
    case ftLargeint:
      return std::make_unique<TLargeintField>(name);
    case ftBoolean:
      return std::make_unique<TBooleanField>(name);
    case ftFloat:
      return std::make_unique<TFloatField>(name);
    case ftCurrency:
      return std::make_unique<TCurrencyField>(name);
    case ftDate:
      return std::make_unique<TDateField>(name);
    case ftTime:
      return std::make_unique<TTimeField>(name);
    case ftDateTime:
      return std::make_unique<TDateTimeField>(name);
    case ftBlob:
      return std::make_unique<TBlobField>(name);
    case ftMemo:
      return std::make_unique<TMemoField>(name, ftMemo);
    case ftFmtMemo:
      return std::make_unique<TMemoField>(name, ftFmtMemo);
    case ftGraphic:
      return std::make_unique<TGraphicField>(name);
    case ftUnknown:
      return nullptr;
  }
  // Reached only by a value that is none of the listed types.
  return nullptr;
}

TField* TFields::Items(int index) const {
  // With 3 fields, 0 to 2 are valid; -1 and 3 are reported through the dataset, so the message can
  // carry its name.
  if (index < 0 || index >= Count())
    dataset_.DatabaseError(plat::Format("List index out of bounds (%d)", index));
  return items_[static_cast<std::size_t>(index)].get();
}

TField* TFields::FindField(const std::string& name) const {
  for (const auto& field : items_) {
    if (plat::AnsiSameName(field->FieldName(), name)) return field.get();
  }
  return nullptr;
}

TField* TFields::FieldByNumber(int field_no) const {
  // If several fields share a number, the first in list order wins; FindField treats names the
  // same way.
  for (const auto& field : items_) {
    if (field->FieldNo() == field_no) return field.get();
  }
  return nullptr;
}

int TFields::IndexOf(const TField* field) const {
  // Compares addresses, not names, so another field with the same name is not found.
  for (std::size_t i = 0; i < items_.size(); ++i) {
    if (items_[i].get() == field) return static_cast<int>(i);
  }
  return -1;
}

// The list takes ownership, and field must not be null. The returned pointer is good until the
// field is destroyed, for instance by Clear; growth of the list moves only the owning pointers,
// not the fields.
TField* TFields::Add(std::unique_ptr<TField> field) {
  field->dataset_ = &dataset_;
  items_.push_back(std::move(field));
  return items_.back().get();
}

std::unique_ptr<TField> TFields::Remove(TField* field) {
  const int index = IndexOf(field);
  if (index < 0) return nullptr;
  // Ownership moves out before the erase, which would otherwise destroy the field. The caller then
  // owns it, and with dataset_ null its reads and writes fail in CheckDataSet. A field that is not
  // in the list gives nullptr.
  std::unique_ptr<TField> owned = std::move(items_[static_cast<std::size_t>(index)]);
  items_.erase(items_.begin() + index);
  owned->dataset_ = nullptr;
  return owned;
}

// Destroys the fields, so pointers handed out by Add, Items or the find methods dangle afterwards.
void TFields::Clear() { items_.clear(); }

}  // namespace ds
