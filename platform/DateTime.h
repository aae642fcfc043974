#pragma once

#include <cstdint>

namespace plat {

// A moment as days since 30 December 1899 with the time of day as the
// fraction; negative values lie before that day.
using TDateTime = double;

// The engine's own form: day number (day 1 is 1 January of year 1, so
// 30 December 1899 is 693594) and milliseconds since midnight.
struct TTimeStamp {
  std::int32_t Time = 0;  // milliseconds since midnight
  std::int32_t Date = 0;  // day number
};

constexpr std::int32_t kDateDelta = 693594;  // day number of 30.12.1899
constexpr std::int32_t kMSecsPerDay = 86400000;

TTimeStamp DateTimeToTimeStamp(TDateTime value);
TDateTime TimeStampToDateTime(const TTimeStamp& stamp);

// Calendar conversions (proleptic Gregorian). Encode returns false for a date
// or time that does not exist.
bool TryEncodeDate(int year, int month, int day, TDateTime& out);
bool TryEncodeTime(int hour, int minute, int second, int msec, TDateTime& out);
void DecodeDate(TDateTime value, int& year, int& month, int& day);
void DecodeTime(TDateTime value, int& hour, int& minute, int& second, int& msec);
bool IsLeapYear(int year);

}  // namespace plat
