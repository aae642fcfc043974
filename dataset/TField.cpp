// SPDX-License-Identifier: MIT
#include "dataset/TField.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

#include "dataset/TDataSet.h"
#include "platform/Errors.h"
#include "platform/FloatText.h"
#include "platform/Format.h"
#include "platform/LocaleText.h"
#include "platform/Stream.h"

namespace ds {

using plat::TVariant;

TField::TField(TFieldType data_type, std::string field_name, int size)
    : field_name_(std::move(field_name)), data_type_(data_type), size_(size) {}

TField::~TField() = default;

const std::string& TField::DisplayName() const {
  return display_label_.empty() ? field_name_ : display_label_;
}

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

bool TField::GetData(void* buffer) const {
  if (validating_) {
    if (validate_buffer_ && buffer && DataSize() > 0)
      std::memcpy(buffer, validate_buffer_, static_cast<std::size_t>(DataSize()));
    return validate_buffer_ != nullptr;
  }
  CheckDataSet();
  return dataset_->GetFieldData(const_cast<TField*>(this), buffer);
}

void TField::SetData(const void* buffer) {
  CheckDataSet();
  dataset_->SetFieldData(this, buffer);
}

void TField::Validate(const void* buffer) {
  if (!OnValidate) return;
  // While the handler runs, reading the field gives the value under test.
  validating_ = true;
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
  if (dataset_) dataset_->DataEvent(deFocusControl, reinterpret_cast<std::intptr_t>(this));
}

bool TField::IsNull() const { return !GetData(nullptr); }

void TField::Clear() { SetData(nullptr); }

TVariant TField::AsVariant() const { return GetAsVariant(); }

void TField::SetAsVariant(const TVariant& value) {
  if (value.IsNull())
    Clear();
  else
    SetVarValue(value);
}

TVariant TField::OldValue() const {
  CheckDataSet();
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

std::string TField::GetText(bool /*display_text*/) const { return GetAsString(); }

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

// ---- TStringField

TStringField::TStringField(std::string field_name, int size)
    : TField(ftString, std::move(field_name), size) {
  SetDisplayWidth(size);
}

std::string TStringField::GetAsString() const {
  // Short texts are read on the stack: a grid reads every visible cell.
  char small[256];
  std::string large;
  char* buffer = small;
  const std::size_t bytes = static_cast<std::size_t>(DataSize());
  if (bytes > sizeof small) {
    large.assign(bytes, '\0');
    buffer = large.data();
  } else {
    std::memset(small, 0, bytes);
  }
  if (!GetData(buffer)) return {};
  return std::string(buffer, strnlen(buffer, static_cast<std::size_t>(Size())));
}

void TStringField::SetAsStringImpl(const std::string& value) {
  std::string buffer(static_cast<std::size_t>(DataSize()), '\0');
  const std::size_t n = std::min(value.size(), static_cast<std::size_t>(Size()));
  std::memcpy(buffer.data(), value.data(), n);
  SetData(buffer.data());
}

std::int32_t TStringField::GetAsInteger() const { return plat::StrToInt(GetAsString()); }
std::int64_t TStringField::GetAsLargeInt() const { return plat::StrToInt64(GetAsString()); }
double TStringField::GetAsFloat() const { return plat::StrToFloat(GetAsString()); }
bool TStringField::GetAsBoolean() const {
  const std::string text = GetAsString();
  return !text.empty() && (text[0] == 'T' || text[0] == 't' || text[0] == 'Y' || text[0] == 'y');
}
plat::TDateTime TStringField::GetAsDateTime() const { return plat::StrToDateTime(GetAsString()); }
void TStringField::SetAsIntegerImpl(std::int32_t value) { SetAsString(plat::IntToStr(value)); }
void TStringField::SetAsLargeIntImpl(std::int64_t value) { SetAsString(plat::IntToStr(value)); }
void TStringField::SetAsFloatImpl(double value) { SetAsString(plat::FloatToStr(value)); }
void TStringField::SetAsBooleanImpl(bool value) { SetAsString(value ? "T" : "F"); }
void TStringField::SetAsDateTimeImpl(plat::TDateTime value) {
  SetAsString(plat::DateTimeToStr(value));
}

TVariant TStringField::GetAsVariant() const {
  if (IsNull()) return TVariant::Null();
  return TVariant(GetAsString());
}

void TStringField::SetVarValue(const TVariant& value) { SetAsString(value.AsString()); }

// ---- TNumericField

TNumericField::TNumericField(TFieldType data_type, std::string field_name)
    : TField(data_type, std::move(field_name), 0) {
  SetAlignment(taRightJustify);
}

namespace {

// A float rounded to an integer for an integer field, ties to even; values
// that no 64-bit integer holds fail as out of range.
std::int64_t RoundForField(const TField& field, double value, std::int64_t min, std::int64_t max) {
  const double rounded = std::nearbyint(value);
  if (!(rounded >= static_cast<double>(min) && rounded <= static_cast<double>(max)) ||
      rounded >= 9.2233720368547758e18 || rounded < -9.2233720368547758e18) {
    plat::DatabaseError(
        plat::Format("%s is not a valid value for field '%s'. The allowed range is %s to %s",
                     plat::FloatToStr(value).c_str(), field.DisplayName().c_str(),
                     plat::IntToStr(min).c_str(), plat::IntToStr(max).c_str()),
        field.DataSet() ? field.DataSet()->Name() : std::string());
  }
  return static_cast<std::int64_t>(rounded);
}

}  // namespace

// ---- TIntegerField

TIntegerField::TIntegerField(std::string field_name)
    : TIntegerField(ftInteger, std::move(field_name), std::numeric_limits<std::int32_t>::min(),
                    std::numeric_limits<std::int32_t>::max()) {}

TIntegerField::TIntegerField(TFieldType data_type, std::string field_name, std::int64_t min_range,
                             std::int64_t max_range)
    : TNumericField(data_type, std::move(field_name)),
      min_range_(min_range),
      max_range_(max_range) {}

bool TIntegerField::ReadValue(std::int64_t& value) const {
  switch (DataType()) {
    case ftSmallint: {
      std::int16_t v = 0;
      if (!GetData(&v)) return false;
      value = v;
      return true;
    }
    case ftWord: {
      std::uint16_t v = 0;
      if (!GetData(&v)) return false;
      value = v;
      return true;
    }
    default: {
      std::int32_t v = 0;
      if (!GetData(&v)) return false;
      value = v;
      return true;
    }
  }
}

void TIntegerField::WriteValue(std::int64_t value) {
  std::int64_t min = min_range_;
  std::int64_t max = max_range_;
  if (min_value_ != 0 || max_value_ != 0) {
    min = min_value_;
    max = max_value_;
  }
  if (value < min || value > max)
    RangeError(plat::IntToStr(value), plat::IntToStr(min), plat::IntToStr(max));
  switch (DataType()) {
    case ftSmallint: {
      const auto v = static_cast<std::int16_t>(value);
      SetData(&v);
      break;
    }
    case ftWord: {
      const auto v = static_cast<std::uint16_t>(value);
      SetData(&v);
      break;
    }
    default: {
      const auto v = static_cast<std::int32_t>(value);
      SetData(&v);
      break;
    }
  }
}

std::string TIntegerField::GetAsString() const {
  std::int64_t v = 0;
  return ReadValue(v) ? plat::IntToStr(v) : std::string();
}

std::string TIntegerField::GetText(bool display_text) const {
  std::int64_t v = 0;
  if (!ReadValue(v)) return {};
  const std::string& format = display_text ? DisplayFormat() : EditFormat();
  if (format.empty()) return plat::IntToStr(v);
  return plat::FormatFloat(format, static_cast<long double>(v));
}

void TIntegerField::SetAsStringImpl(const std::string& value) {
  if (value.empty()) {
    Clear();
    return;
  }
  WriteValue(plat::StrToInt(value));
}

std::int32_t TIntegerField::GetAsInteger() const {
  std::int64_t v = 0;
  ReadValue(v);
  return static_cast<std::int32_t>(v);
}
void TIntegerField::SetAsIntegerImpl(std::int32_t value) { WriteValue(value); }
std::int64_t TIntegerField::GetAsLargeInt() const {
  std::int64_t v = 0;
  ReadValue(v);
  return v;
}
void TIntegerField::SetAsLargeIntImpl(std::int64_t value) { WriteValue(value); }
double TIntegerField::GetAsFloat() const { return static_cast<double>(GetAsLargeInt()); }
void TIntegerField::SetAsFloatImpl(double value) {
  WriteValue(RoundForField(*this, value, min_range_, max_range_));
}

TVariant TIntegerField::GetAsVariant() const {
  std::int64_t v = 0;
  if (!ReadValue(v)) return TVariant::Null();
  if (DataType() == ftSmallint) return TVariant(static_cast<std::int16_t>(v));
  return TVariant(static_cast<std::int32_t>(v));
}

void TIntegerField::SetVarValue(const TVariant& value) { WriteValue(value.AsInt64()); }

TSmallintField::TSmallintField(std::string field_name)
    : TIntegerField(ftSmallint, std::move(field_name), -32768, 32767) {}

TWordField::TWordField(std::string field_name)
    : TIntegerField(ftWord, std::move(field_name), 0, 65535) {}

TAutoIncField::TAutoIncField(std::string field_name)
    : TIntegerField(ftAutoInc, std::move(field_name), std::numeric_limits<std::int32_t>::min(),
                    std::numeric_limits<std::int32_t>::max()) {}

// ---- TLargeintField

TLargeintField::TLargeintField(std::string field_name)
    : TNumericField(ftLargeint, std::move(field_name)) {}

std::string TLargeintField::GetAsString() const {
  std::int64_t v = 0;
  return GetData(&v) ? plat::IntToStr(v) : std::string();
}

std::string TLargeintField::GetText(bool display_text) const {
  std::int64_t v = 0;
  if (!GetData(&v)) return {};
  const std::string& format = display_text ? DisplayFormat() : EditFormat();
  if (format.empty()) return plat::IntToStr(v);
  return plat::FormatFloat(format, static_cast<long double>(v));
}

void TLargeintField::SetAsStringImpl(const std::string& value) {
  if (value.empty()) {
    Clear();
    return;
  }
  SetAsLargeIntImpl(plat::StrToInt64(value));
}

std::int32_t TLargeintField::GetAsInteger() const {
  const std::int64_t v = GetAsLargeInt();
  if (v < std::numeric_limits<std::int32_t>::min() || v > std::numeric_limits<std::int32_t>::max())
    RangeError(plat::IntToStr(v), plat::IntToStr(std::numeric_limits<std::int32_t>::min()),
               plat::IntToStr(std::numeric_limits<std::int32_t>::max()));
  return static_cast<std::int32_t>(v);
}
void TLargeintField::SetAsIntegerImpl(std::int32_t value) { SetAsLargeIntImpl(value); }
std::int64_t TLargeintField::GetAsLargeInt() const {
  std::int64_t v = 0;
  GetData(&v);
  return v;
}
void TLargeintField::SetAsLargeIntImpl(std::int64_t value) {
  if ((min_value_ != 0 || max_value_ != 0) && (value < min_value_ || value > max_value_))
    RangeError(plat::IntToStr(value), plat::IntToStr(min_value_), plat::IntToStr(max_value_));
  SetData(&value);
}
double TLargeintField::GetAsFloat() const { return static_cast<double>(GetAsLargeInt()); }
void TLargeintField::SetAsFloatImpl(double value) {
  SetAsLargeIntImpl(RoundForField(*this, value, std::numeric_limits<std::int64_t>::min(),
                                  std::numeric_limits<std::int64_t>::max()));
}

TVariant TLargeintField::GetAsVariant() const {
  std::int64_t v = 0;
  if (!GetData(&v)) return TVariant::Null();
  return TVariant(v);
}

void TLargeintField::SetVarValue(const TVariant& value) { SetAsLargeIntImpl(value.AsInt64()); }

// ---- TFloatField

TFloatField::TFloatField(std::string field_name) : TFloatField(ftFloat, std::move(field_name)) {}

TFloatField::TFloatField(TFieldType data_type, std::string field_name)
    : TNumericField(data_type, std::move(field_name)) {}

std::string TFloatField::GetAsString() const {
  double v = 0;
  return GetData(&v) ? plat::FloatToStr(v) : std::string();
}

std::string TFloatField::GetText(bool display_text) const {
  double v = 0;
  if (!GetData(&v)) return {};
  const std::string& format = display_text ? DisplayFormat() : EditFormat();
  if (!format.empty()) return plat::FormatFloat(format, v);
  if (display_text && currency_) return plat::CurrToStr(v);
  return plat::FormatExtendedGeneral(v, plat::FormatSettings().DecimalSeparator, precision_);
}

void TFloatField::SetAsStringImpl(const std::string& value) {
  if (value.empty()) {
    Clear();
    return;
  }
  SetAsFloatImpl(plat::StrToFloat(value));
}

std::int32_t TFloatField::GetAsInteger() const {
  return static_cast<std::int32_t>(RoundForField(*this, GetAsFloat(),
                                                 std::numeric_limits<std::int32_t>::min(),
                                                 std::numeric_limits<std::int32_t>::max()));
}
void TFloatField::SetAsIntegerImpl(std::int32_t value) { SetAsFloatImpl(value); }
std::int64_t TFloatField::GetAsLargeInt() const {
  return RoundForField(*this, GetAsFloat(), std::numeric_limits<std::int64_t>::min(),
                       std::numeric_limits<std::int64_t>::max());
}
void TFloatField::SetAsLargeIntImpl(std::int64_t value) {
  SetAsFloatImpl(static_cast<double>(value));
}
double TFloatField::GetAsFloat() const {
  double v = 0;
  GetData(&v);
  return v;
}
void TFloatField::SetAsFloatImpl(double value) {
  if ((min_value_ != 0 || max_value_ != 0) && (value < min_value_ || value > max_value_))
    RangeError(plat::FloatToStr(value), plat::FloatToStr(min_value_), plat::FloatToStr(max_value_));
  SetData(&value);
}

TVariant TFloatField::GetAsVariant() const {
  double v = 0;
  if (!GetData(&v)) return TVariant::Null();
  if (DataType() == ftCurrency) return TVariant::FromCurrency(v);
  return TVariant(v);
}

void TFloatField::SetVarValue(const TVariant& value) { SetAsFloatImpl(value.AsDouble()); }

TCurrencyField::TCurrencyField(std::string field_name)
    : TFloatField(ftCurrency, std::move(field_name)) {
  SetCurrency(true);
}

// ---- TBooleanField

TBooleanField::TBooleanField(std::string field_name)
    : TField(ftBoolean, std::move(field_name), 0) {}

void TBooleanField::SetDisplayValues(std::string values) {
  display_values_ = std::move(values);
  const std::size_t semicolon = display_values_.find(';');
  if (semicolon == std::string::npos) {
    true_text_ = display_values_;
    false_text_.clear();
  } else {
    true_text_ = display_values_.substr(0, semicolon);
    false_text_ = display_values_.substr(semicolon + 1);
  }
}

std::string TBooleanField::GetAsString() const {
  std::int16_t v = 0;
  if (!GetData(&v)) return {};
  return v != 0 ? true_text_ : false_text_;
}

void TBooleanField::SetAsStringImpl(const std::string& value) {
  if (value.empty()) {
    Clear();
    return;
  }
  // A word or its beginning, the false word tried first.
  const std::string_view text(value);
  if (!false_text_.empty() &&
      plat::AnsiSameName(text, std::string_view(false_text_).substr(0, text.size()))) {
    SetAsBooleanImpl(false);
  } else if (!true_text_.empty() &&
             plat::AnsiSameName(text, std::string_view(true_text_).substr(0, text.size()))) {
    SetAsBooleanImpl(true);
  } else {
    DatabaseError(plat::Format("'%s' is not a valid boolean value", value.c_str()));
  }
}

bool TBooleanField::GetAsBoolean() const {
  std::int16_t v = 0;
  return GetData(&v) && v != 0;
}

void TBooleanField::SetAsBooleanImpl(bool value) {
  const std::int16_t v = value ? -1 : 0;
  SetData(&v);
}

TVariant TBooleanField::GetAsVariant() const {
  std::int16_t v = 0;
  if (!GetData(&v)) return TVariant::Null();
  return TVariant(v != 0);
}

void TBooleanField::SetVarValue(const TVariant& value) { SetAsBooleanImpl(value.AsBoolean()); }

// ---- TDateTimeField

TDateTimeField::TDateTimeField(std::string field_name)
    : TDateTimeField(ftDateTime, std::move(field_name)) {}

TDateTimeField::TDateTimeField(TFieldType data_type, std::string field_name)
    : TField(data_type, std::move(field_name), 0) {}

TDateField::TDateField(std::string field_name) : TDateTimeField(ftDate, std::move(field_name)) {}

TTimeField::TTimeField(std::string field_name) : TDateTimeField(ftTime, std::move(field_name)) {}

bool TDateTimeField::ReadValue(plat::TDateTime& value) const {
  plat::TTimeStamp stamp;
  switch (DataType()) {
    case ftDate: {
      std::int32_t days = 0;
      if (!GetData(&days)) return false;
      stamp.Date = days;
      break;
    }
    case ftTime: {
      std::int32_t msecs = 0;
      if (!GetData(&msecs)) return false;
      stamp.Date = plat::kDateDelta;
      stamp.Time = msecs;
      break;
    }
    default: {
      double raw = 0;
      if (!GetData(&raw)) return false;
      // The slot may hold any bytes a file gave it; a value beyond the
      // calendar reads as the empty moment.
      stamp = plat::MSecsToTimeStamp(raw);
      break;
    }
  }
  value = plat::TimeStampToDateTime(stamp);
  return true;
}

plat::TDateTime TDateTimeField::GetAsDateTime() const {
  plat::TDateTime v = 0;
  return ReadValue(v) ? v : 0;
}

void TDateTimeField::SetAsDateTimeImpl(plat::TDateTime value) {
  const plat::TTimeStamp stamp = plat::DateTimeToTimeStamp(value);
  // Day 0 and before would read back as no value or as nonsense.
  if (DataType() != ftTime && stamp.Date <= 0) {
    plat::TDateTime first = 0;
    plat::TDateTime last = 0;
    plat::TryEncodeDate(1, 1, 1, first);
    plat::TryEncodeDate(9999, 12, 31, last);
    RangeError(plat::FloatToStr(value), plat::DateToStr(first), plat::DateToStr(last));
  }
  switch (DataType()) {
    case ftDate: {
      const std::int32_t days = stamp.Date;
      SetData(&days);
      break;
    }
    case ftTime: {
      const std::int32_t msecs = stamp.Time;
      SetData(&msecs);
      break;
    }
    default: {
      const double raw = static_cast<double>(stamp.Date) * plat::kMSecsPerDay + stamp.Time;
      SetData(&raw);
      break;
    }
  }
}

std::string TDateTimeField::GetText(bool display_text) const {
  plat::TDateTime v = 0;
  if (!ReadValue(v)) return {};
  if (display_text && !display_format_.empty()) return plat::FormatDateTime(display_format_, v);
  switch (DataType()) {
    case ftDate:
      return plat::DateToStr(v);
    case ftTime:
      return plat::TimeToStr(v);
    default:
      return plat::DateTimeToStr(v);
  }
}

std::string TDateTimeField::GetAsString() const { return GetText(false); }

void TDateTimeField::SetAsStringImpl(const std::string& value) {
  if (value.empty()) {
    Clear();
    return;
  }
  switch (DataType()) {
    case ftDate:
      SetAsDateTimeImpl(plat::StrToDate(value));
      break;
    case ftTime:
      SetAsDateTimeImpl(plat::StrToTime(value));
      break;
    default:
      SetAsDateTimeImpl(plat::StrToDateTime(value));
      break;
  }
}

double TDateTimeField::GetAsFloat() const { return GetAsDateTime(); }
void TDateTimeField::SetAsFloatImpl(double value) { SetAsDateTimeImpl(value); }

TVariant TDateTimeField::GetAsVariant() const {
  plat::TDateTime v = 0;
  if (!ReadValue(v)) return TVariant::Null();
  return TVariant::FromDateTime(v);
}

void TDateTimeField::SetVarValue(const TVariant& value) { SetAsDateTimeImpl(value.AsDateTime()); }

// ---- TBlobField

TBlobField::TBlobField(std::string field_name) : TBlobField(ftBlob, std::move(field_name)) {}

TBlobField::TBlobField(TFieldType data_type, std::string field_name)
    : TField(data_type, std::move(field_name), 0) {}

TMemoField::TMemoField(std::string field_name, TFieldType data_type)
    : TBlobField(data_type, std::move(field_name)) {}

TGraphicField::TGraphicField(std::string field_name)
    : TBlobField(ftGraphic, std::move(field_name)) {}

namespace {

std::unique_ptr<plat::TStream> OpenBlob(const TField& field, TBlobStreamMode mode) {
  return field.DataSet()->CreateBlobStream(const_cast<TField*>(&field), mode);
}

}  // namespace

std::string TBlobField::GetAsString() const {
  CheckDataSet();
  std::unique_ptr<plat::TStream> stream = OpenBlob(*this, bmRead);
  if (!stream) return {};
  std::string bytes(static_cast<std::size_t>(stream->Size()), '\0');
  stream->SetPosition(0);
  stream->ReadBuffer(bytes.data(), static_cast<std::int64_t>(bytes.size()));
  return bytes;
}

void TBlobField::SetAsStringImpl(const std::string& value) {
  CheckDataSet();
  std::unique_ptr<plat::TStream> stream = OpenBlob(*this, bmWrite);
  if (!stream) DatabaseError(plat::Format("Field '%s' cannot be modified", DisplayName().c_str()));
  stream->WriteBuffer(value.data(), static_cast<std::int64_t>(value.size()));
  // Destroying the stream writes the value into the record.
  stream.reset();
}

void TBlobField::Clear() {
  CheckDataSet();
  std::unique_ptr<plat::TStream> stream = OpenBlob(*this, bmWrite);
  if (!stream) DatabaseError(plat::Format("Field '%s' cannot be modified", DisplayName().c_str()));
}

void TBlobField::LoadFromStream(plat::TStream& source) {
  CheckDataSet();
  std::unique_ptr<plat::TStream> stream = OpenBlob(*this, bmWrite);
  if (!stream) DatabaseError(plat::Format("Field '%s' cannot be modified", DisplayName().c_str()));
  stream->CopyFrom(source, 0);
}

void TBlobField::SaveToStream(plat::TStream& target) const {
  CheckDataSet();
  std::unique_ptr<plat::TStream> stream = OpenBlob(*this, bmRead);
  if (stream && stream->Size() > 0) target.CopyFrom(*stream, 0);
}

std::int64_t TBlobField::BlobSize() const {
  CheckDataSet();
  std::unique_ptr<plat::TStream> stream = OpenBlob(*this, bmRead);
  return stream ? stream->Size() : 0;
}

TVariant TBlobField::GetAsVariant() const {
  if (IsNull()) return TVariant::Null();
  return TVariant(GetAsString());
}

void TBlobField::SetVarValue(const TVariant& value) { SetAsString(value.AsString()); }

std::string TBlobField::GetText(bool /*display_text*/) const {
  std::string name;
  switch (DataType()) {
    case ftMemo:
      name = "MEMO";
      break;
    case ftFmtMemo:
      name = "FMTMEMO";
      break;
    case ftGraphic:
      name = "GRAPHIC";
      break;
    default:
      name = "BLOB";
      break;
  }
  if (IsNull()) {
    for (std::size_t i = 1; i < name.size(); ++i) name[i] = static_cast<char>(name[i] - 'A' + 'a');
  }
  return "(" + name + ")";
}

std::string TMemoField::GetText(bool display_text) const {
  return display_text ? TBlobField::GetText(true) : GetAsString();
}

// ---- Factory and list

std::unique_ptr<TField> CreateFieldOfType(TFieldType type, const std::string& name, int size) {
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
  return nullptr;
}

TField* TFields::Items(int index) const {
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
  for (const auto& field : items_) {
    if (field->FieldNo() == field_no) return field.get();
  }
  return nullptr;
}

int TFields::IndexOf(const TField* field) const {
  for (std::size_t i = 0; i < items_.size(); ++i) {
    if (items_[i].get() == field) return static_cast<int>(i);
  }
  return -1;
}

TField* TFields::Add(std::unique_ptr<TField> field) {
  field->dataset_ = &dataset_;
  items_.push_back(std::move(field));
  return items_.back().get();
}

std::unique_ptr<TField> TFields::Remove(TField* field) {
  const int index = IndexOf(field);
  if (index < 0) return nullptr;
  std::unique_ptr<TField> owned = std::move(items_[static_cast<std::size_t>(index)]);
  items_.erase(items_.begin() + index);
  owned->dataset_ = nullptr;
  return owned;
}

void TFields::Clear() { items_.clear(); }

}  // namespace ds
