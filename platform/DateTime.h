// SPDX-License-Identifier: MIT
#pragma once

#include <cstdint>

namespace plat {

// A moment as days since 30 December 1899 with the time of day as the
// fraction; negative values lie before that day, their fraction still the
// time of day (-1.25 is 29.12.1899 06:00).
using TDateTime = double;

// The engine's own form: day number (day 1 is 1 January of year 1, so
// 30 December 1899 is 693594) and milliseconds since midnight.
struct TTimeStamp {
  std::int32_t Time = 0;  // milliseconds since midnight
  std::int32_t Date = 0;  // day number
};

constexpr std::int32_t kDateDelta = 693594;  // day number of 30.12.1899
constexpr std::int32_t kMSecsPerDay = 86400000;

// Rounded to whole milliseconds. A value that is not finite or whose day
// number would not fit 32 bits gives the empty stamp {0, 0}.
TTimeStamp DateTimeToTimeStamp(TDateTime value);
TDateTime TimeStampToDateTime(const TTimeStamp& stamp);

// Calendar conversions (proleptic Gregorian). Encode returns false for a date
// or time that does not exist.
bool TryEncodeDate(int year, int month, int day, TDateTime& out);
bool TryEncodeTime(int hour, int minute, int second, int msec, TDateTime& out);
void DecodeDate(TDateTime value, int& year, int& month, int& day);
void DecodeTime(TDateTime value, int& hour, int& minute, int& second, int& msec);
bool IsLeapYear(int year);
// Days in a month of a year; 0 for a month outside 1..12.
int DaysInMonth(int year, int month);

// The same calendar on day numbers; a day number of 0 or below decodes as
// year, month and day 0 (no date). Years run from 1 to 9999.
bool TryEncodeDayNumber(int year, int month, int day, std::int32_t& out);
void DecodeDayNumber(std::int32_t day_number, int& year, int& month, int& day);

// The engine's date-time slot: day number * 86400000 + milliseconds. The way
// back rounds to whole milliseconds; a value that is not finite or does not
// fit gives the empty stamp {0, 0}.
double TimeStampToMSecs(const TTimeStamp& stamp);
TTimeStamp MSecsToTimeStamp(double msecs);

// The date alone (midnight of that day) and the time of day alone.
TDateTime DateOf(TDateTime value);
TDateTime TimeOf(TDateTime value);

}  // namespace plat
