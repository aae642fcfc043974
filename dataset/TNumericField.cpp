// SPDX-License-Identifier: MIT
// The number fields: integers of each width, large integers, floats and currency.
#include <cmath>
#include <limits>

#include "dataset/TDataSet.h"
#include "dataset/TField.h"
#include "platform/Errors.h"
#include "platform/FloatText.h"
#include "platform/Format.h"

namespace ds {

using plat::TVariant;

// ---- TNumericField

TNumericField::TNumericField(TFieldType data_type, std::string field_name)
    : TField(data_type, std::move(field_name), 0) {
  // The base class starts fields left-aligned, so the number fields have to change it here.
  SetAlignment(taRightJustify);
}

namespace {

// A float rounded to an integer for an integer field, ties to even; values
// that no 64-bit integer holds fail as out of range.
std::int64_t RoundForField(const TField& field, double value, std::int64_t min, std::int64_t max) {
  // Under the default rounding mode 2.5 becomes 2 and 3.5 becomes 4. The range is checked on the
  // rounded value, so with a maximum of 32767 the value 32767.4 passes, while 32767.5 becomes
  // 32768 and fails.
  const double rounded = std::nearbyint(value);
  // The negated form catches NaN too, since NaN makes both comparisons false. The largest 64-bit
  // integer turns into 2^63 as a double, so the comparison with max alone would let 2^63 through;
  // the separate bounds stop it, because casting it to int64_t is undefined.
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

// Reads into a variable of the type's own native width and widens the result, so the getters can
// all work with 64 bits. When the field has no value, value stays as it was; callers preset it to
// 0 and may ignore the result.
bool TIntegerField::ReadValue(std::int64_t& value) const {
  switch (DataType()) {
    case ftSmallint: {
      std::int16_t v = 0;
      if (!GetData(&v)) return false;
      value = v;
      return true;
    }
    case ftWord: {
      // Unsigned, so that a stored 40000 widens to 40000 and not to -25536.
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

// Integers, floats, non-empty texts and variants assigned to the field all end here, which keeps
// the limit check and the choice of native width in one place. The width used for a type must
// match the one in ReadValue.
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

// A field without a value gives an empty text whatever the format; a stored 0 still goes through
// the format.
std::string TIntegerField::GetText(bool display_text) const {
  std::int64_t v = 0;
  if (!ReadValue(v)) return {};
  const std::string& format = display_text ? DisplayFormat() : EditFormat();
  if (format.empty()) return plat::IntToStr(v);
  return plat::FormatFloat(format, static_cast<long double>(v));
}

void TIntegerField::SetAsStringImpl(const std::string& value) {
  // An empty text means no value, so it clears the field instead of failing in the conversion or
  // storing 0.
  if (value.empty()) {
    Clear();
    return;
  }
  WriteValue(plat::StrToInt(value));
}

std::int32_t TIntegerField::GetAsInteger() const {
  std::int64_t v = 0;
  // The result is ignored on purpose: a field without a value reads as 0, and IsNull tells the two
  // cases apart. The cast below loses nothing, since ReadValue yields at most a 32-bit signed
  // number.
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
  // The type's range is checked while rounding, and WriteValue then applies MinValue and MaxValue.
  // For a ftWord field 70000.0 already fails here, with 0 to 65535 in the message.
  WriteValue(RoundForField(*this, value, min_range_, max_range_));
}

TVariant TIntegerField::GetAsVariant() const {
  std::int64_t v = 0;
  if (!ReadValue(v)) return TVariant::Null();
  if (DataType() == ftSmallint) return TVariant(static_cast<std::int16_t>(v));
  // ftWord goes out as 32 bits as well, because a value such as 40000 does not fit the 16-bit
  // signed form used for ftSmallint.
  return TVariant(static_cast<std::int32_t>(v));
}

// Taking the variant at 64 bits lets a number such as 3000000000 reach the check in WriteValue
// whole, instead of being cut to 32 bits first.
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

// The native form is already 64 bits wide, so the getters of this class call GetData directly and
// need no widening step.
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

// Unlike in TIntegerField, reading can fail here: a stored 3000000000 raises the range error
// instead of losing its high bits. A field without a value passes the check as 0.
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
  // Both limits at 0 mean that none are set. With MinValue 0 and MaxValue 100, the value 100 is
  // stored and -1 fails.
  if ((min_value_ != 0 || max_value_ != 0) && (value < min_value_ || value > max_value_))
    RangeError(plat::IntToStr(value), plat::IntToStr(min_value_), plat::IntToStr(max_value_));
  SetData(&value);
}
// A double holds integers exactly up to 2^53; beyond that the result may be a neighbour, as
// 9007199254740993 reads as 9007199254740992.
double TLargeintField::GetAsFloat() const { return static_cast<double>(GetAsLargeInt()); }
void TLargeintField::SetAsFloatImpl(double value) {
  // Rounding comes first and fails for what 64 bits cannot hold: 1e18 goes on to the limit check,
  // 1e19 raises the error.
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

// This text depends on the value alone; DisplayFormat, Currency and Precision act in GetText.
std::string TFloatField::GetAsString() const {
  double v = 0;
  return GetData(&v) ? plat::FloatToStr(v) : std::string();
}

std::string TFloatField::GetText(bool display_text) const {
  double v = 0;
  if (!GetData(&v)) return {};
  const std::string& format = display_text ? DisplayFormat() : EditFormat();
  if (!format.empty()) return plat::FormatFloat(format, v);
  // The edit text skips the currency form and falls through to the general one, so an editor
  // starts from up to precision_ significant digits.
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
  // Rounds rather than truncates, so 2.7 reads as 3. A stored 1e10 raises the range error, and a
  // field without a value reads as 0.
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
// Integers, non-empty texts and variants are turned into a double first and pass through here, so
// the limits apply to them too.
void TFloatField::SetAsFloatImpl(double value) {
  if ((min_value_ != 0 || max_value_ != 0) && (value < min_value_ || value > max_value_))
    RangeError(plat::FloatToStr(value), plat::FloatToStr(min_value_), plat::FloatToStr(max_value_));
  SetData(&value);
}

TVariant TFloatField::GetAsVariant() const {
  double v = 0;
  if (!GetData(&v)) return TVariant::Null();
  // The test is on the data type, not on currency_: a ftFloat field with Currency set still gives
  // a plain double, and the flag changes its display text only.
  if (DataType() == ftCurrency) return TVariant::FromCurrency(v);
  return TVariant(v);
}

void TFloatField::SetVarValue(const TVariant& value) { SetAsFloatImpl(value.AsDouble()); }

TCurrencyField::TCurrencyField(std::string field_name)
    : TFloatField(ftCurrency, std::move(field_name)) {
  // The data type alone does not make GetText choose the currency form; without this flag the
  // display text would use the general form.
  SetCurrency(true);
}

}  // namespace ds
