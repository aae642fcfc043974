// SPDX-License-Identifier: MIT
#include "platform/DateTime.h"

#include <cmath>

namespace plat {

namespace {

// Converts between calendar dates, day numbers, fractional-day values and millisecond counts, with
// TTimeStamp as the common form. Reading a TDateTime goes through DateTimeToTimeStamp, which
// rounds to a whole millisecond before anything is split, so DecodeDate and DecodeTime agree on
// the day of a value just short of midnight. Encoding a date goes through TryEncodeDayNumber and
// then shifts by kDateDelta. The functions share no state.
constexpr int kDaysPer400Years = 146097;
constexpr int kDaysPer100Years = 36524;
constexpr int kDaysPer4Years = 1461;

constexpr int kDaysInMonth[2][12] = {
    {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31},
    {31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31},
};

// The largest day distance from 30.12.1899 whose day number still fits the
// stamp's 32-bit field.
constexpr double kMaxDays = 2147483647.0 - kDateDelta - 1;

}  // namespace

bool IsLeapYear(int year) { return year % 4 == 0 && (year % 100 != 0 || year % 400 == 0); }

int DaysInMonth(int year, int month) {
  if (month < 1 || month > 12) return 0;
  return kDaysInMonth[IsLeapYear(year) ? 1 : 0][month - 1];
}

// Leaves out untouched on failure. For 30.12.1899, y is 1898 and the sum is 692770 + 474 - 18 + 4
// + 364 = 693594, which is kDateDelta.
bool TryEncodeDayNumber(int year, int month, int day, std::int32_t& out) {
  if (year < 1 || year > 9999 || month < 1 || month > 12) return false;
  if (day < 1 || day > DaysInMonth(year, month)) return false;
  const int* table = kDaysInMonth[IsLeapYear(year) ? 1 : 0];
  int day_of_year = day;
  for (int i = 0; i < month - 1; ++i) day_of_year += table[i];
  const int y = year - 1;
  out = y * 365 + y / 4 - y / 100 + y / 400 + day_of_year;
  return true;
}

void DecodeDayNumber(std::int32_t day_number, int& year, int& month, int& day) {
  if (day_number <= 0) {
    year = month = day = 0;
    return;
  }
  int t = day_number - 1;  // days since 1 January of year 1
  int y = 1 + 400 * (t / kDaysPer400Years);
  t %= kDaysPer400Years;
  int centuries = t / kDaysPer100Years;
  // Day 146097 gives t = 146096, exactly four times 36524; without the cap it would decode as 1
  // January 401 instead of 31 December 400.
  if (centuries == 4) centuries = 3;  // the last day of a 400-year cycle
  t -= centuries * kDaysPer100Years;
  y += 100 * centuries;
  y += 4 * (t / kDaysPer4Years);
  t %= kDaysPer4Years;
  int years = t / 365;
  if (years == 4) years = 3;  // the last day of a leap year
  t -= years * 365;
  y += years;
  const int* table = kDaysInMonth[IsLeapYear(y) ? 1 : 0];
  // t is now the zero-based day within year y and less than that year's length, so the loop stops
  // before m reaches 12.
  int m = 0;
  while (t >= table[m]) t -= table[m++];
  year = y;
  month = m + 1;
  day = t + 1;
}

TTimeStamp DateTimeToTimeStamp(TDateTime value) {
  TTimeStamp stamp;
  if (!std::isfinite(value) || std::fabs(value) > kMaxDays) return stamp;
  // Rounding the whole value, not just its fraction, lets a time that rounds up to 24:00 carry
  // into the date.
  const long long msecs = std::llround(value * kMSecsPerDay);
  // The whole days count towards the sign, the time of day is the fraction's
  // magnitude: -1.25 is 29.12.1899 06:00.
  stamp.Date = static_cast<std::int32_t>(kDateDelta + msecs / kMSecsPerDay);
  // For -1.25, msecs is -108000000: the division truncates to -1 day and the remainder's magnitude
  // is 21600000, or 06:00.
  stamp.Time = static_cast<std::int32_t>((msecs < 0 ? -msecs : msecs) % kMSecsPerDay);
  return stamp;
}

TDateTime TimeStampToDateTime(const TTimeStamp& stamp) {
  const double days = static_cast<double>(stamp.Date) - kDateDelta;
  const double fraction = static_cast<double>(stamp.Time) / kMSecsPerDay;
  // Mirrors the split above. A value between -1 and 0 has day distance 0, so -0.25 comes back as
  // 0.25.
  return days < 0 ? days - fraction : days + fraction;
}

double TimeStampToMSecs(const TTimeStamp& stamp) {
  return static_cast<double>(stamp.Date) * kMSecsPerDay + stamp.Time;
}

TTimeStamp MSecsToTimeStamp(double msecs) {
  TTimeStamp stamp;
  if (!std::isfinite(msecs) || std::fabs(msecs) > 2147483647.0 * kMSecsPerDay) return stamp;
  const long long whole = std::llround(msecs);
  long long date = whole / kMSecsPerDay;
  long long time = whole % kMSecsPerDay;
  // Here time runs forward from midnight even below zero, so the truncated division is turned into
  // a floor: -1 becomes day -1, time 86399999.
  if (time < 0) {
    time += kMSecsPerDay;
    --date;
  }
  stamp.Date = static_cast<std::int32_t>(date);
  stamp.Time = static_cast<std::int32_t>(time);
  return stamp;
}

bool TryEncodeDate(int year, int month, int day, TDateTime& out) {
  std::int32_t number = 0;
  if (!TryEncodeDayNumber(year, month, day, number)) return false;
  out = static_cast<double>(number - kDateDelta);
  return true;
}

bool TryEncodeTime(int hour, int minute, int second, int msec, TDateTime& out) {
  if (hour < 0 || hour > 23 || minute < 0 || minute > 59 || second < 0 || second > 59 || msec < 0 ||
      msec > 999) {
    return false;
  }
  const int total = ((hour * 60 + minute) * 60 + second) * 1000 + msec;
  out = static_cast<double>(total) / kMSecsPerDay;
  return true;
}

// A value that gives the empty stamp has day number 0 and so decodes as year, month and day 0.
void DecodeDate(TDateTime value, int& year, int& month, int& day) {
  DecodeDayNumber(DateTimeToTimeStamp(value).Date, year, month, day);
}

void DecodeTime(TDateTime value, int& hour, int& minute, int& second, int& msec) {
  int t = DateTimeToTimeStamp(value).Time;
  msec = t % 1000;
  t /= 1000;
  second = t % 60;
  t /= 60;
  minute = t % 60;
  hour = t / 60;
}

TDateTime DateOf(TDateTime value) {
  TTimeStamp stamp = DateTimeToTimeStamp(value);
  stamp.Time = 0;
  return TimeStampToDateTime(stamp);
}

TDateTime TimeOf(TDateTime value) {
  return static_cast<double>(DateTimeToTimeStamp(value).Time) / kMSecsPerDay;
}

}  // namespace plat
