// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "platform/Clock.h"
#include "platform/Errors.h"
#include "platform/Format.h"

namespace plat {
namespace {

// Checks the conversion of integers, booleans, floats, currency, dates and times to text and back,
// mostly under the default settings. Tests that need other settings pass a local TFormatSettings
// and leave the shared one alone. Expected date-times are built here by joining a day number and
// milliseconds in a TTimeStamp, which is also right before 30 December 1899, where adding the time
// to the date would give a wrong value. Date parsing runs in a fixture with a pinned clock,
// because missing and two-digit years are filled in from the current date.
TDateTime Moment(int y, int m, int d, int h = 0, int n = 0, int s = 0, int z = 0) {
  TDateTime date = 0, time = 0;
  EXPECT_TRUE(TryEncodeDate(y, m, d, date));
  EXPECT_TRUE(TryEncodeTime(h, n, s, z, time));
  return TimeStampToDateTime(
      TTimeStamp{DateTimeToTimeStamp(time).Time, DateTimeToTimeStamp(date).Date});
}

// Runs a conversion that should fail and returns its message. A plain function pointer is taken,
// so the lambdas passed in cannot capture. Another type of exception goes through to the test
// framework and fails the test, and "no error" makes a missing exception show up in the
// comparison.
std::string ConvertMessage(void (*call)()) {
  try {
    call();
  } catch (const EConvertError& e) {
    return e.Message();
  }
  return "no error";
}

TEST(FormatTest, DefaultsAreTheRussianSettings) {
  // The expected texts of the tests below rest on these defaults, the comma in "7,85" for one.
  const TFormatSettings& s = FormatSettings();
  EXPECT_EQ(s.DecimalSeparator, ',');
  EXPECT_EQ(s.DateSeparator, '.');
  EXPECT_EQ(s.TimeSeparator, ':');
  EXPECT_EQ(s.ShortDateFormat, "dd.mm.yyyy");
  EXPECT_EQ(s.LongTimeFormat, "hh:mm:ss");
}

TEST(FormatTest, IntegerTextsThatParse) {
  // Leading spaces and a sign are allowed, and "$" or "0x" starts a hexadecimal number. Sixteen
  // hex digits are taken as the bit pattern, so $FFFFFFFFFFFFFFFF is -1 and not an overflow.
  const struct {
    const char* text;
    std::int64_t value;
  } cases[] = {
      {"123", 123},
      {"  -45", -45},
      {"+7", 7},
      {"007", 7},
      {"$FF", 255},
      {"0x1a", 26},
      {"-$10", -16},
      {"9223372036854775807", INT64_MAX},
      {"-9223372036854775808", INT64_MIN},
      {"$FFFFFFFFFFFFFFFF", -1},
  };
  for (const auto& c : cases) {
    std::int64_t value = 0;
    EXPECT_TRUE(TryStrToInt64(c.text, value)) << c.text;
    EXPECT_EQ(value, c.value) << c.text;
  }
}

TEST(FormatTest, IntegerTextsThatDoNotParse) {
  // Unlike leading spaces, a trailing one is refused. The last three texts are one step outside
  // the range: one above INT64_MAX, one below INT64_MIN, and a hex number that needs 65 bits.
  for (const char* text : {"", " ", "12a", "12 ", "1,5", "$", "0x", "--1", "+", "$G",
                           "9223372036854775808", "-9223372036854775809", "$10000000000000000"}) {
    std::int64_t value = 99;
    EXPECT_FALSE(TryStrToInt64(text, value)) << text;
    EXPECT_EQ(value, 99) << text;
  }
  EXPECT_EQ(ConvertMessage([] { StrToInt64("12a"); }), "'12a' is not a valid integer value");
}

TEST(FormatTest, ThirtyTwoBitIntegersKeepTheirRange) {
  EXPECT_EQ(StrToInt("-2147483648"), INT32_MIN);
  EXPECT_EQ(StrToInt("2147483647"), INT32_MAX);
  // Eight hex digits fill the 32 bits as a pattern, hence -1, although the decimal 2147483648 is
  // refused below. $100000000 needs a 33rd bit and fails.
  EXPECT_EQ(StrToInt("$FFFFFFFF"), -1);
  EXPECT_EQ(StrToInt("$7FFFFFFF"), INT32_MAX);
  EXPECT_EQ(ConvertMessage([] { StrToInt("2147483648"); }),
            "'2147483648' is not a valid integer value");
  EXPECT_EQ(ConvertMessage([] { StrToInt("$100000000"); }),
            "'$100000000' is not a valid integer value");
  EXPECT_EQ(IntToStr(INT64_MIN), "-9223372036854775808");
  EXPECT_EQ(IntToStr(0), "0");
}

TEST(FormatTest, BooleanTexts) {
  // The accepted texts alternate between true and false, so each success has to write the
  // variable; an untouched one would hold the wrong value.
  bool value = false;
  EXPECT_TRUE(TryStrToBool(" tRUe ", value));
  EXPECT_TRUE(value);
  EXPECT_TRUE(TryStrToBool("FALSE", value));
  EXPECT_FALSE(value);
  EXPECT_TRUE(TryStrToBool("-1", value));
  EXPECT_TRUE(value);
  EXPECT_TRUE(TryStrToBool("0", value));
  EXPECT_FALSE(value);
  EXPECT_FALSE(TryStrToBool("yes", value));
  EXPECT_FALSE(TryStrToBool("", value));
  EXPECT_EQ(BoolToStr(true), "True");
  EXPECT_EQ(BoolToStr(false), "False");
}

TEST(FormatTest, FloatTextsUseTheDecimalSeparator) {
  EXPECT_DOUBLE_EQ(StrToFloat("7,85"), 7.85);
  EXPECT_DOUBLE_EQ(StrToFloat(" -1,5E3 "), -1500.0);
  EXPECT_EQ(ConvertMessage([] { StrToFloat("7.85"); }),
            "'7.85' is not a valid floating point value");
  EXPECT_EQ(ConvertMessage([] { StrToFloat(""); }), "'' is not a valid floating point value");
  // Beyond a double, though an extended would hold it.
  EXPECT_EQ(ConvertMessage([] { StrToFloat("1E400"); }),
            "'1E400' is not a valid floating point value");
  // A copy with only the separator changed; the full stop refused above is now the accepted one.
  TFormatSettings dot;
  dot.DecimalSeparator = '.';
  EXPECT_DOUBLE_EQ(StrToFloat("7.85", dot), 7.85);
  EXPECT_EQ(FloatToStr(7.85, dot), "7.85");
}

TEST(FormatTest, FloatTextsAtTheEndOfTheDoubleRange) {
  // Still rounds to the largest double; one digit more does not.
  EXPECT_EQ(StrToFloat("1,7976931348623158E308"), std::numeric_limits<double>::max());
  EXPECT_EQ(StrToFloat("-1,7976931348623158E308"), -std::numeric_limits<double>::max());
  EXPECT_EQ(ConvertMessage([] { StrToFloat("1,7976931348623159E308"); }),
            "'1,7976931348623159E308' is not a valid floating point value");
  EXPECT_EQ(ConvertMessage([] { StrToFloat("-1,797693134862316E308"); }),
            "'-1,797693134862316E308' is not a valid floating point value");
}

TEST(FormatTest, GeneralFloatTextHasFifteenDigits) {
  EXPECT_EQ(FloatToStr(7.85), "7,85");
  // The sum is stored as about 0.30000000000000004; at 15 digits the error disappears.
  EXPECT_EQ(FloatToStr(0.1 + 0.2), "0,3");
  EXPECT_EQ(FloatToStr(7850.0), "7850");
  EXPECT_EQ(FloatToStr(1e15), "1E15");
  EXPECT_EQ(FloatToStr(-1e-5), "-1E-5");
  EXPECT_EQ(FloatToStrFixed(2.5, 0), "3");
  EXPECT_EQ(FloatToStrFixed(-1.005, 1), "-1,0");
}

TEST(FormatTest, DisplayFormats) {
  // "0" forces a digit and "#" shows one only if it is needed, so "#" prints nothing for 0 and
  // "#.##" gives ",5" for 0.5. Whole digits are never cut: "00" still prints 12345. The comma and
  // the point in a format are symbols, and the characters printed come from the settings. Quoted
  // text is copied as it stands, even a "#".
  const struct {
    const char* format;
    double value;
    const char* text;
  } cases[] = {
      {"0.######", 7.85, "7,85"},
      {"0.######", 7850, "7850"},
      {"0.######", 0.0000004, "0"},
      {"0.######", -0.1234567, "-0,123457"},
      {"#,##0.00", 1234567.891, "1 234 567,89"},
      {"#,##0.00", 0.5, "0,50"},
      {"#,##0", 999, "999"},
      {"#,##0", 1000, "1 000"},
      {"#,##0", -1234567, "-1 234 567"},
      {"0.00", 0.125, "0,13"},  // an exact half goes away from zero
      {"0", 2.5, "3"},
      {"0", -2.5, "-3"},
      {"0.00", -0.001, "0,00"},  // rounds to zero: no minus
      {"0.00", 2.675, "2,67"},   // 2.675 is stored a little below the half
      {"#", 0, ""},
      {"#.##", 0.5, ",5"},
      {"000", 7, "007"},
      {"00", 12345, "12345"},
      {".00", 12.5, "12,50"},
      {"0 \"kg\"", 5, "5 kg"},
      {"'#'0", 5, "#5"},
      {"0.00;(0.00)", -1.5, "(1,50)"},
      {"0.00;(0.00)", 1.5, "1,50"},
      {"0.00;(0.00);'zero'", 0, "zero"},
      {"0.00;;'zero'", 0.001, "zero"},
      {"0.00E+00", 1234.5, "1,23E+03"},
      {"0.0E-0", 0.00012, "1,2E-4"},
      {"0.##E+0", 1000, "1E+3"},
      {"0.00E+00", 0, "0,00E+00"},
      {"0.0E+00", 9.96, "1,0E+01"},
      {"", 7.85, "7,85"},
  };
  // Sections split by semicolons serve positive, negative and zero values. The negative one brings
  // its own marks, so -1.5 prints as (1,50) without a minus. The zero section is also chosen when
  // rounding gives zero, as for 0.001 at two decimals. With an exponent the number is scaled again
  // after rounding: 9.96 at one decimal becomes 10.0 and so 1,0E+01.
  for (const auto& c : cases) {
    EXPECT_EQ(FormatFloat(c.format, c.value), c.text) << c.format << " " << c.value;
  }
}

TEST(FormatTest, DisplayFormatsFollowTheSettings) {
  TFormatSettings s;
  s.DecimalSeparator = '.';
  s.ThousandSeparator = ',';
  // The format is the same as under the defaults; only the printed separators change.
  EXPECT_EQ(FormatFloat("#,##0.00", 1234.5, s), "1,234.50");
  EXPECT_EQ(FormatFloat("0.00", NAN, s), "NAN");
}

TEST(FormatTest, CurrencyText) {
  // The hex escape ends at the full stop, which is no hex digit, so the suffix is one byte and a
  // stop.
  EXPECT_EQ(CurrToStr(1234.5), "1 234,50 \xF0.");
  // 7.125 is exact in binary, a true half, and goes away from zero.
  EXPECT_EQ(CurrToStr(-7.125), "-7,13 \xF0.");
  EXPECT_EQ(CurrToStr(-0.004), "0,00 \xF0.");
  TFormatSettings s;
  s.CurrencyString = "";
  s.CurrencyDecimals = 0;
  // The half rounds up to 568, and with no decimals the separator is left out too.
  EXPECT_EQ(CurrToStr(1234567.5, s), "1 234 568");
}

TEST(FormatTest, DateAndTimeTexts) {
  EXPECT_EQ(DateToStr(Moment(2005, 12, 31)), "31.12.2005");
  EXPECT_EQ(DateToStr(Moment(1, 1, 1)), "01.01.0001");
  // The 999 milliseconds are cut off, not rounded up to the next second.
  EXPECT_EQ(TimeToStr(Moment(2005, 12, 31, 14, 30, 25, 999)), "14:30:25");
  // At midnight the time is left out, so the text is the date alone.
  EXPECT_EQ(DateTimeToStr(Moment(2005, 12, 31)), "31.12.2005");
  EXPECT_EQ(DateTimeToStr(Moment(2005, 12, 31, 14, 30, 25)), "31.12.2005 14:30:25");
  EXPECT_EQ(DateTimeToStr(Moment(1800, 1, 1, 6)), "01.01.1800 06:00:00");
  EXPECT_EQ(DateTimeToStr(0.5), "30.12.1899 12:00:00");
}

TEST(FormatTest, FormatDateTimeTokens) {
  const TDateTime v = Moment(2007, 3, 5, 9, 5, 7, 42);
  // "mm" means minutes when it follows an hour and months otherwise: here it gives 03, in "hh:mm"
  // it gives 05, and before the "h" of a later format it is the month again. "nn" is for minutes.
  // The "/" stands for the date separator and prints as a full stop under the defaults.
  EXPECT_EQ(FormatDateTime("yyyy-mm-dd hh:nn:ss.zzz", v), "2007-03-05 09:05:07.042");
  EXPECT_EQ(FormatDateTime("d/m/yy h:mm", v), "5.3.07 9:05");
  EXPECT_EQ(FormatDateTime("hh:mm", v), "09:05");
  EXPECT_EQ(FormatDateTime("mm 'at' h\"h\"", v), "03 at 9h");
  EXPECT_EQ(FormatDateTime("s z", v), "7 42");
}

// Pins the current time to 15 June 2025 for each test, so the years filled in while parsing do not
// depend on the day of the run.
class DateParseTest : public ::testing::Test {
 protected:
  void SetUp() override {
    SetClockForTesting([] { return Moment(2025, 6, 15, 10, 0); });
  }
  // Withdraws the pinned clock, so it does not carry over into tests outside this fixture.
  void TearDown() override { SetClockForTesting({}); }
};

TEST_F(DateParseTest, DatesInTheShortDateOrder) {
  // A two-digit year falls into the hundred years that start 50 before the current one, here 1975
  // to 2074, so 74 gives 2074 and 75 gives 1975. Four digits are taken as written, which makes
  // 0005 the year 5. Without a year the clock's 2025 is used.
  const struct {
    const char* text;
    int y, m, d;
  } cases[] = {
      {"31.12.2005", 2005, 12, 31}, {" 1.2.2005 ", 2005, 2, 1}, {"29.02.2000", 2000, 2, 29},
      {"1.2.05", 2005, 2, 1},       {"1.2.74", 2074, 2, 1},     {"1.2.75", 1975, 2, 1},
      {"1.2.0005", 5, 2, 1},        {"1.2", 2025, 2, 1},        {"01.01.0001", 1, 1, 1},
  };
  for (const auto& c : cases) {
    TDateTime value = 0;
    ASSERT_TRUE(TryStrToDate(c.text, value)) << c.text;
    EXPECT_DOUBLE_EQ(value, Moment(c.y, c.m, c.d)) << c.text;
  }
}

TEST_F(DateParseTest, TextsThatAreNoDate) {
  for (const char* text :
       {"", "29.02.2001", "32.01.2005", "1.13.2005", "31/12/2005", "31.12.2005 10:00", "31..2005",
        "31.12.", "a.1.2005", "1.1.10000", "0.1.2005", "12345.1.2005"}) {
    // A refused text must leave this 42 in place.
    TDateTime value = 42;
    EXPECT_FALSE(TryStrToDate(text, value)) << text;
    EXPECT_EQ(value, 42) << text;
  }
  EXPECT_EQ(ConvertMessage([] { StrToDate("29.02.2001"); }), "'29.02.2001' is not a valid date");
}

TEST_F(DateParseTest, Times) {
  // Digits after the seconds are a decimal fraction, not a count: "25,5" means 500 ms. Both the
  // comma and the full stop are accepted there. With AM or PM, 12 am is hour 0 and 12 PM stays 12.
  const struct {
    const char* text;
    int h, n, s, z;
  } cases[] = {
      {"14:30", 14, 30, 0, 0},         {"14:30:25", 14, 30, 25, 0},
      {"14:30:25,5", 14, 30, 25, 500}, {"14:30:25.123", 14, 30, 25, 123},
      {" 2:05 PM", 14, 5, 0, 0},       {"12:00 am", 0, 0, 0, 0},
      {"12:15 PM", 12, 15, 0, 0},      {"0:0:0", 0, 0, 0, 0},
  };
  for (const auto& c : cases) {
    TDateTime value = 0;
    ASSERT_TRUE(TryStrToTime(c.text, value)) << c.text;
    // Whole milliseconds are compared rather than fractions of a day: 14:30:25,5 is 52225 * 1000 +
    // 500 = 52225500.
    EXPECT_EQ(DateTimeToTimeStamp(value).Time, ((c.h * 60 + c.n) * 60 + c.s) * 1000 + c.z)
        << c.text;
  }
  // With AM or PM the hour must be 1 to 12, which rules out both 13:00 PM and 0:30 AM. A fourth
  // digit after the seconds is refused, not rounded away.
  for (const char* text :
       {"", "14", "25:00", "14:60", "14:30:", "13:00 PM", "0:30 AM", "14:30:25,1234", "14-30"}) {
    TDateTime value = 0;
    EXPECT_FALSE(TryStrToTime(text, value)) << text;
  }
  EXPECT_EQ(ConvertMessage([] { StrToTime("25:00"); }), "'25:00' is not a valid time");
}

TEST_F(DateParseTest, DateTimesTakeADateATimeOrBoth) {
  EXPECT_DOUBLE_EQ(StrToDateTime("31.12.2005 14:30:25"), Moment(2005, 12, 31, 14, 30, 25));
  EXPECT_DOUBLE_EQ(StrToDateTime("31.12.2005"), Moment(2005, 12, 31));
  // A time alone falls on day zero, so 06:00 is just the quarter of a day.
  EXPECT_DOUBLE_EQ(StrToDateTime("06:00"), 0.25);
  EXPECT_DOUBLE_EQ(StrToDateTime("01.01.1800 06:00"), Moment(1800, 1, 1, 6));
  EXPECT_EQ(ConvertMessage([] { StrToDateTime("31.12.2005x"); }),
            "'31.12.2005x' is not a valid date and time");
  // A space must part the date from the time; without it the digits of the hour run into the year.
  EXPECT_EQ(ConvertMessage([] { StrToDateTime("31.12.200514:30"); }),
            "'31.12.200514:30' is not a valid date and time");
  EXPECT_EQ(ConvertMessage([] { StrToDateTime("31.12.2005 25:00"); }),
            "'31.12.2005 25:00' is not a valid date and time");
}

TEST_F(DateParseTest, DateTimeTextsRoundTrip) {
  // Whole seconds only, because the text holds no milliseconds. 29 December 1899 18:00 is -1.75,
  // with the fraction counting away from zero, and a slip in that sign would show up here.
  for (TDateTime v :
       {Moment(2005, 12, 31, 14, 30, 25), Moment(1800, 1, 1, 6, 0, 1), Moment(1, 1, 1),
        Moment(9999, 12, 31, 23, 59, 59), Moment(1899, 12, 29, 18)}) {
    EXPECT_DOUBLE_EQ(StrToDateTime(DateTimeToStr(v)), v) << DateTimeToStr(v);
  }
}

TEST_F(DateParseTest, OtherDateOrdersAndSeparators) {
  TFormatSettings us;
  us.DateSeparator = '/';
  us.ShortDateFormat = "mm/dd/yyyy";
  EXPECT_DOUBLE_EQ(StrToDate("12/31/2005", us), Moment(2005, 12, 31));
  EXPECT_EQ(DateToStr(Moment(2005, 12, 31), us), "12/31/2005");
  TFormatSettings iso;
  iso.DateSeparator = '-';
  iso.ShortDateFormat = "yyyy-mm-dd";
  EXPECT_DOUBLE_EQ(StrToDate("2005-12-31", iso), Moment(2005, 12, 31));
  // The order comes from the format even when the year is missing, so 12 is the month, and the
  // clock supplies 2025.
  EXPECT_DOUBLE_EQ(StrToDate("12-31", iso), Moment(2025, 12, 31));
}

}  // namespace
}  // namespace plat
