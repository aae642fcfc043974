// SPDX-License-Identifier: MIT
// The date, time and date-time fields.
#include "dataset/TField.h"
#include "platform/FloatText.h"
#include "platform/Format.h"

namespace ds {

using plat::TVariant;

// ---- TDateTimeField

TDateTimeField::TDateTimeField(std::string field_name)
    : TDateTimeField(ftDateTime, std::move(field_name)) {}

TDateTimeField::TDateTimeField(TFieldType data_type, std::string field_name)
    : TField(data_type, std::move(field_name), 0) {}

TDateField::TDateField(std::string field_name) : TDateTimeField(ftDate, std::move(field_name)) {}

TTimeField::TTimeField(std::string field_name) : TDateTimeField(ftTime, std::move(field_name)) {}

// Each type has its own stored form: days or milliseconds as 32-bit integers, or milliseconds as a
// double. All become a time stamp first, so one conversion serves them. On null it returns false
// and leaves value untouched.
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

// Null reads as 0 here; callers that must tell the two apart need IsNull or GetAsVariant.
plat::TDateTime TDateTimeField::GetAsDateTime() const {
  plat::TDateTime v = 0;
  return ReadValue(v) ? v : 0;
}

void TDateTimeField::SetAsDateTimeImpl(plat::TDateTime value) {
  const plat::TTimeStamp stamp = plat::DateTimeToTimeStamp(value);
  // Day 0 and before would read back as no value or as nonsense.
  if (DataType() != ftTime && stamp.Date <= 0) {
    // The two limits serve only the error text, written in the same date format the user sees
    // elsewhere.
    plat::TDateTime first = 0;
    plat::TDateTime last = 0;
    plat::TryEncodeDate(1, 1, 1, first);
    plat::TryEncodeDate(9999, 12, 31, last);
    RangeError(plat::FloatToStr(value), plat::DateToStr(first), plat::DateToStr(last));
  }
  switch (DataType()) {
    case ftDate: {
      // Only the day is kept; a time of day in value is dropped.
      const std::int32_t days = stamp.Date;
      SetData(&days);
      break;
    }
    case ftTime: {
      // Only the milliseconds within the day are kept, which is why the day test above leaves
      // ftTime out.
      const std::int32_t msecs = stamp.Time;
      SetData(&msecs);
      break;
    }
    default: {
      // Day 2 at 500 ms is stored as 2 * kMSecsPerDay + 500. The cast comes first so that the
      // product is a double; in 32 bits it would overflow after 24 days.
      const double raw = static_cast<double>(stamp.Date) * plat::kMSecsPerDay + stamp.Time;
      SetData(&raw);
      break;
    }
  }
}

std::string TDateTimeField::GetText(bool display_text) const {
  plat::TDateTime v = 0;
  // Null gives empty text whatever the format, and SetAsStringImpl turns empty text back into
  // null.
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

// Passing false keeps display_format_ out of the string, so it stays in the default form that
// matches the parsers in SetAsStringImpl.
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
  // Unlike GetAsDateTime, this keeps null distinct from the moment 0.
  if (!ReadValue(v)) return TVariant::Null();
  return TVariant::FromDateTime(v);
}

// A null variant set through SetAsVariant does not get here, because that method calls Clear
// instead.
void TDateTimeField::SetVarValue(const TVariant& value) { SetAsDateTimeImpl(value.AsDateTime()); }

}  // namespace ds
