// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "platform/DateTime.h"

namespace plat {
namespace {

// Checks calendar arithmetic on two scales: whole day numbers, where 1 is 1 January of year 1, and
// TDateTime values, which count days from day number 693594 (30 December 1899) and hold the time
// of day in the fraction. Known dates and a walk over the calendar pin down the day numbers; later
// tests convert between TDateTime, TTimeStamp (day number plus milliseconds) and separate date and
// time parts. Refused input must leave an encoder's output alone, while values without a day
// number decode to zeros.
struct DayCase {
  int year, month, day;
  std::int32_t number;
};

TEST(DateTimeTest, DayNumbersOfKnownDates) {
  const DayCase cases[] = {
      {1, 1, 1, 1},           {1, 12, 31, 365},     {2, 1, 1, 366},
      {1899, 12, 30, 693594}, {1900, 1, 1, 693596}, {1900, 3, 1, 693655},
      {2000, 2, 29, 730179},  {2000, 3, 1, 730180}, {9999, 12, 31, 3652059},
  };
  for (const DayCase& c : cases) {
    std::int32_t number = 0;
    ASSERT_TRUE(TryEncodeDayNumber(c.year, c.month, c.day, number)) << c.year << "-" << c.month;
    EXPECT_EQ(number, c.number) << c.year << "-" << c.month << "-" << c.day;
    int y = 0, m = 0, d = 0;
    DecodeDayNumber(c.number, y, m, d);
    // Packs the date into one number, 29 February 2000 as 20000229, so a single comparison covers
    // all three parts.
    EXPECT_EQ(y * 10000 + m * 100 + d, c.year * 10000 + c.month * 100 + c.day) << c.number;
  }
}

TEST(DateTimeTest, EveryDayNumberDecodesAndEncodesBack) {
  // Walks the whole calendar, so the 4-, 100- and 400-year boundaries and
  // every month end are crossed; each day must follow the one before.
  int prev_y = 1, prev_m = 1, prev_d = 0;
  // The previous day starts as a made-up 0 January of year 1, so day number 1 passes as an
  // ordinary next day. The last number is 31 December 9999.
  for (std::int32_t n = 1; n <= 3652059; ++n) {
    int y = 0, m = 0, d = 0;
    DecodeDayNumber(n, y, m, d);
    std::int32_t back = 0;
    // ASSERT ends the walk at the first bad day; EXPECT could print millions of failures.
    ASSERT_TRUE(TryEncodeDayNumber(y, m, d, back)) << n;
    ASSERT_EQ(back, n);
    const bool next_day = y == prev_y && m == prev_m && d == prev_d + 1;
    const bool next_month =
        y == prev_y && m == prev_m + 1 && d == 1 && prev_d == DaysInMonth(prev_y, prev_m);
    const bool next_year = y == prev_y + 1 && m == 1 && d == 1 && prev_m == 12 && prev_d == 31;
    ASSERT_TRUE(next_day || next_month || next_year) << n << ": " << y << "-" << m << "-" << d;
    prev_y = y, prev_m = m, prev_d = d;
  }
}

TEST(DateTimeTest, LeapYearsFollowTheGregorianRule) {
  EXPECT_TRUE(IsLeapYear(2000));
  EXPECT_TRUE(IsLeapYear(2024));
  EXPECT_TRUE(IsLeapYear(4));
  EXPECT_FALSE(IsLeapYear(1900));
  EXPECT_FALSE(IsLeapYear(2100));
  EXPECT_FALSE(IsLeapYear(2023));
  TDateTime out = 0;
  EXPECT_TRUE(TryEncodeDate(2000, 2, 29, out));
  EXPECT_FALSE(TryEncodeDate(1900, 2, 29, out));
  EXPECT_FALSE(TryEncodeDate(2023, 2, 29, out));
}

TEST(DateTimeTest, EncodeRefusesDatesAndTimesThatDoNotExist) {
  TDateTime out = 42;
  EXPECT_FALSE(TryEncodeDate(0, 1, 1, out));
  EXPECT_FALSE(TryEncodeDate(10000, 1, 1, out));
  EXPECT_FALSE(TryEncodeDate(2020, 0, 1, out));
  EXPECT_FALSE(TryEncodeDate(2020, 13, 1, out));
  EXPECT_FALSE(TryEncodeDate(2020, 4, 31, out));
  EXPECT_FALSE(TryEncodeDate(2020, 4, 0, out));
  EXPECT_FALSE(TryEncodeTime(24, 0, 0, 0, out));
  EXPECT_FALSE(TryEncodeTime(0, 60, 0, 0, out));
  EXPECT_FALSE(TryEncodeTime(0, 0, 60, 0, out));
  EXPECT_FALSE(TryEncodeTime(0, 0, 0, 1000, out));
  EXPECT_FALSE(TryEncodeTime(-1, 0, 0, 0, out));
  // The 42 set at the start must have survived all the refused calls above.
  EXPECT_EQ(out, 42);
  ASSERT_TRUE(TryEncodeTime(23, 59, 59, 999, out));
  // 23:59:59.999 is 86399999 of the day's 86400000 milliseconds.
  EXPECT_DOUBLE_EQ(out, 86399999.0 / 86400000.0);
}

TEST(DateTimeTest, DateTimeAndTimeStampConvertBothWays) {
  struct Case {
    TDateTime value;
    std::int32_t date, time;
  } cases[] = {
      {0.0, 693594, 0},
      {1.5, 693595, 43200000},
      {-1.25, 693593, 21600000},     // the fraction is the time even before 1899
      {-693593.0, 1, 0},             // 1 January of year 1
      {36526.75, 730120, 64800000},  // 1.1.2000 18:00
  };
  for (const Case& c : cases) {
    // The whole part moves the date and the size of the fraction is the time: -1.25 gives 693594 -
    // 1 = 693593 and 0.25 * 86400000 = 21600000, which is 06:00.
    const TTimeStamp stamp = DateTimeToTimeStamp(c.value);
    EXPECT_EQ(stamp.Date, c.date) << c.value;
    EXPECT_EQ(stamp.Time, c.time) << c.value;
    EXPECT_DOUBLE_EQ(TimeStampToDateTime(stamp), c.value);
  }
}

TEST(DateTimeTest, MillisecondRoundingNeverGivesHour24) {
  // A hair below midnight rounds to the next day, not to 24:00:00.
  const TDateTime value = 10.0 - 1e-10;
  // 1e-10 of a day is 0.00864 ms, so the time rounds up to a full 86400000 ms and must carry into
  // day 10, 9 January 1900.
  const TTimeStamp stamp = DateTimeToTimeStamp(value);
  EXPECT_EQ(stamp.Date, kDateDelta + 10);
  EXPECT_EQ(stamp.Time, 0);
  int h = -1, n = -1, s = -1, z = -1;
  DecodeTime(value, h, n, s, z);
  EXPECT_EQ(h * 1000000 + n * 10000 + s * 100 + z, 0);
  int y = 0, m = 0, d = 0;
  DecodeDate(value, y, m, d);
  EXPECT_EQ(y * 10000 + m * 100 + d, 19000109);
}

TEST(DateTimeTest, DecodeTimeAndDatePartsOfAMoment) {
  TDateTime date = 0, time = 0;
  ASSERT_TRUE(TryEncodeDate(2005, 12, 31, date));
  ASSERT_TRUE(TryEncodeTime(14, 30, 25, 123, time));
  // Plain adding works because the date lies after 30 December 1899; for a negative date the time
  // would have to be subtracted.
  const TDateTime moment = date + time;
  int h = 0, n = 0, s = 0, z = 0;
  DecodeTime(moment, h, n, s, z);
  EXPECT_EQ(h, 14);
  EXPECT_EQ(n, 30);
  EXPECT_EQ(s, 25);
  EXPECT_EQ(z, 123);
  EXPECT_DOUBLE_EQ(DateOf(moment), date);
  // The sum is rounded to a double, so the fraction may come back slightly changed.
  EXPECT_NEAR(TimeOf(moment), time, 1e-12);
}

TEST(DateTimeTest, ValuesWithoutADayNumberGiveTheEmptyStamp) {
  for (double bad : {std::numeric_limits<double>::quiet_NaN(),
                     std::numeric_limits<double>::infinity(), 1e300, -1e300}) {
    const TTimeStamp stamp = DateTimeToTimeStamp(bad);
    EXPECT_EQ(stamp.Date, 0) << bad;
    EXPECT_EQ(stamp.Time, 0) << bad;
  }
  // Starting from 1 shows that the zeros are really written.
  int y = 1, m = 1, d = 1;
  DecodeDayNumber(0, y, m, d);
  EXPECT_EQ(y + m + d, 0);
  DecodeDate(-693594.0, y, m, d);  // day number 0
  EXPECT_EQ(y + m + d, 0);
}

TEST(DateTimeTest, SlotMillisecondsRoundTrip) {
  // Time comes first in TTimeStamp, then Date.
  const TTimeStamp stamp{45296789, 730120};  // 1.1.2000 12:34:56.789
  const double msecs = TimeStampToMSecs(stamp);
  EXPECT_DOUBLE_EQ(msecs, 730120.0 * 86400000.0 + 45296789.0);
  const TTimeStamp back = MSecsToTimeStamp(msecs);
  EXPECT_EQ(back.Date, 730120);
  EXPECT_EQ(back.Time, 45296789);
  const TTimeStamp empty = MSecsToTimeStamp(0.0);
  EXPECT_EQ(empty.Date, 0);
  EXPECT_EQ(empty.Time, 0);
  const TTimeStamp nan = MSecsToTimeStamp(std::nan(""));
  EXPECT_EQ(nan.Date, 0);
}

}  // namespace
}  // namespace plat
