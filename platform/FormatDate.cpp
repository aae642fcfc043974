// SPDX-License-Identifier: MIT
// Dates and times as text.
#include <cstdio>

#include "platform/Clock.h"
#include "platform/Format.h"
#include "platform/FormatDetail.h"

namespace plat {

using namespace format_detail;

namespace {

// ---- Dates and times ----

enum TDateOrder : std::uint8_t { doDMY, doMDY, doYMD };

// The first d, m or y of the format, in either letter case, settles the order: "dd.mm.yyyy" gives
// doDMY at its first character. A format with none of the three, an empty one included, also
// counts as doDMY.
TDateOrder DateOrderOf(const std::string& format) {
  for (char c : format) {
    switch (LowerAscii(c)) {
      case 'd':
        return doDMY;
      case 'm':
        return doMDY;
      case 'y':
        return doYMD;
      default:
        break;
    }
  }
  return doDMY;
}

// Spaces alone are passed over; a tab stops the scan and makes the callers fail.
void SkipBlanks(const std::string& text, std::size_t& pos) {
  while (pos < text.size() && text[pos] == ' ') ++pos;
}

// One to `max_digits` decimal digits.
bool ScanNumber(const std::string& text, std::size_t& pos, int max_digits, int& value,
                int& digits) {
  // The count in `digits` tells "25" from "0025", which have the same value but are different
  // years to ScanDate. Digits past `max_digits` stay unread, so with a limit of 4 "12345" leaves
  // the "5", where ScanDate then finds no separator. The limit also keeps the value far from
  // overflow.
  value = 0;
  digits = 0;
  while (pos < text.size() && digits < max_digits && IsDigit(text[pos])) {
    value = value * 10 + (text[pos++] - '0');
    ++digits;
  }
  return digits > 0;
}

// The position moves only on a match, so callers can test for an optional separator and go on from
// the same place.
bool ScanChar(const std::string& text, std::size_t& pos, char c) {
  if (pos < text.size() && text[pos] == c) {
    ++pos;
    return true;
  }
  return false;
}

// Reads two or three numbers first and gives them their meaning afterwards from the order of the
// short date format. After a failure `pos` may have moved, so a caller that wants to try another
// reading must start from its own position.
bool ScanDate(const std::string& text, std::size_t& pos, const TFormatSettings& settings,
              std::int32_t& day_number) {
  SkipBlanks(text, pos);
  int n[3] = {0, 0, 0};
  int digits[3] = {0, 0, 0};
  if (!ScanNumber(text, pos, 4, n[0], digits[0])) return false;
  if (!ScanChar(text, pos, settings.DateSeparator)) return false;
  if (!ScanNumber(text, pos, 4, n[1], digits[1])) return false;
  int count = 2;
  if (ScanChar(text, pos, settings.DateSeparator)) {
    if (!ScanNumber(text, pos, 4, n[2], digits[2])) return false;
    count = 3;
  }
  const TDateOrder order = DateOrderOf(settings.ShortDateFormat);
  int year = 0, month = 0, day = 0, year_digits = 4;
  if (count == 2) {
    int current_month = 0, current_day = 0;
    // Only the year is wanted from the clock; the current month and day go to throwaway variables.
    DecodeDate(Now(), year, current_month, current_day);
    if (order == doDMY) {
      day = n[0];
      month = n[1];
    } else {
      // Without a year, doYMD leaves month then day, the same as doMDY.
      month = n[0];
      day = n[1];
    }
  } else {
    switch (order) {
      case doDMY:
        day = n[0], month = n[1], year = n[2], year_digits = digits[2];
        break;
      case doMDY:
        month = n[0], day = n[1], year = n[2], year_digits = digits[2];
        break;
      case doYMD:
        year = n[0], month = n[1], day = n[2], year_digits = digits[0];
        break;
    }
    // The digits typed count, not the value: "0025" stays the year 25, while "25" is moved into
    // the window.
    if (year_digits <= 2) {
      // A two-digit year falls in the window of years that starts
      // TwoDigitYearCenturyWindow years before the current one.
      int current_year = 0, current_month = 0, current_day = 0;
      DecodeDate(Now(), current_year, current_month, current_day);
      const int window_start = current_year - settings.TwoDigitYearCenturyWindow;
      // With 2025 as the current year and a window of 50, the window starts at 1975 and 1900 is
      // added first. "80" gives 1980 and stays; "74" gives 1974, lies before the start and becomes
      // 2074. A window of 0 puts the year in the current century.
      year += window_start / 100 * 100;
      if (settings.TwoDigitYearCenturyWindow > 0 && year < window_start) year += 100;
    }
  }
  // Nothing above checks the month or the day, so the answer is whatever TryEncodeDayNumber
  // decides.
  return TryEncodeDayNumber(year, month, day, day_number);
}

// Only the text is lowered, so `word` must be given in lower case. What follows the word is not
// looked at: "amx" matches here and fails at the caller's AtEnd.
bool MatchWord(const std::string& text, std::size_t pos, const char* word) {
  std::size_t i = 0;
  for (; word[i] != 0; ++i) {
    if (pos + i >= text.size() || LowerAscii(text[pos + i]) != word[i]) return false;
  }
  return true;
}

bool ScanTime(const std::string& text, std::size_t& pos, const TFormatSettings& settings,
              std::int32_t& msecs) {
  SkipBlanks(text, pos);
  int hour = 0, minute = 0, second = 0, msec = 0, digits = 0;
  if (!ScanNumber(text, pos, 2, hour, digits)) return false;
  // The separator is required, so a lone "12" is not a time.
  if (!ScanChar(text, pos, settings.TimeSeparator)) return false;
  if (!ScanNumber(text, pos, 2, minute, digits)) return false;
  if (ScanChar(text, pos, settings.TimeSeparator)) {
    if (!ScanNumber(text, pos, 2, second, digits)) return false;
    // Milliseconds follow the decimal separator, or the point that
    // "hh:nn:ss.zzz" writes; the digits are a fraction of the second.
    if (ScanChar(text, pos, settings.DecimalSeparator) || ScanChar(text, pos, '.')) {
      if (!ScanNumber(text, pos, 3, msec, digits)) return false;
      // Scales the fraction to thousandths: ".5" is 500 ms, ".05" is 50 ms.
      for (int i = digits; i < 3; ++i) msec *= 10;
    }
  }
  // Looks ahead on a copy, so that `pos` stays right after the digits unless "am" or "pm" is
  // found.
  std::size_t look = pos;
  SkipBlanks(text, look);
  const bool am = MatchWord(text, look, "am");
  const bool pm = !am && MatchWord(text, look, "pm");
  if (am || pm) {
    // With a marker the hour is on the 12-hour clock: "12:30 am" becomes 0:30, "12:30 pm" stays
    // 12:30 and "1:30 pm" becomes 13:30. "0:30 am" and "13:30 pm" fail.
    if (hour < 1 || hour > 12) return false;
    if (am && hour == 12) hour = 0;
    if (pm && hour < 12) hour += 12;
    pos = look + 2;
  }
  TDateTime time = 0;
  // Called just for its verdict on the ranges, after the hour is on the 24-hour clock; `time` is
  // not used. The result is computed in integers instead: 1:02:03.5 gives 3723500.
  if (!TryEncodeTime(hour, minute, second, msec, time)) return false;
  msecs = ((hour * 60 + minute) * 60 + second) * 1000 + msec;
  return true;
}

// `pos` is a copy, so the caller still stands before the blanks; TryStrToDateTime relies on this
// when it then looks for the blank before a time.
bool AtEnd(const std::string& text, std::size_t pos) {
  SkipBlanks(text, pos);
  return pos == text.size();
}

// The width is a minimum: 12 at width 1 is still "12", and 5 at width 2 is "05".
void AppendPadded(std::string& out, int value, int width) {
  char buffer[16];
  const int length = std::snprintf(buffer, sizeof buffer, "%0*d", width, value);
  out.append(buffer, static_cast<std::size_t>(length));
}

}  // namespace

// ---- Dates and times ----

bool TryStrToDate(const std::string& text, TDateTime& out, const TFormatSettings& settings) {
  std::size_t pos = 0;
  std::int32_t day_number = 0;
  // `out` is written only after the whole text has been accepted, so a failure leaves it as it
  // was.
  if (!ScanDate(text, pos, settings, day_number) || !AtEnd(text, pos)) return false;
  out = TimeStampToDateTime(TTimeStamp{0, day_number});
  return true;
}

bool TryStrToTime(const std::string& text, TDateTime& out, const TFormatSettings& settings) {
  std::size_t pos = 0;
  std::int32_t msecs = 0;
  if (!ScanTime(text, pos, settings, msecs) || !AtEnd(text, pos)) return false;
  // The cast makes this a floating-point division; 6:00 is 21600000 ms and gives 0.25.
  out = static_cast<double>(msecs) / kMSecsPerDay;
  return true;
}

bool TryStrToDateTime(const std::string& text, TDateTime& out, const TFormatSettings& settings) {
  std::size_t pos = 0;
  std::int32_t day_number = 0;
  // The date is tried first. With the default separators "10:30" fails at the ":" and is read
  // again below, from its start, as a time alone.
  if (ScanDate(text, pos, settings, day_number)) {
    std::int32_t msecs = 0;
    bool ok = AtEnd(text, pos);
    // The time must be set off from the date by a blank.
    if (!ok && pos < text.size() && text[pos] == ' ')
      ok = ScanTime(text, pos, settings, msecs) && AtEnd(text, pos);
    if (ok) {
      out = TimeStampToDateTime(TTimeStamp{msecs, day_number});
      return true;
    }
  }
  return TryStrToTime(text, out, settings);
}

TDateTime StrToDate(const std::string& text, const TFormatSettings& settings) {
  TDateTime value = 0;
  if (!TryStrToDate(text, value, settings)) ConvertError("'%s' is not a valid date", text);
  return value;
}

TDateTime StrToTime(const std::string& text, const TFormatSettings& settings) {
  TDateTime value = 0;
  if (!TryStrToTime(text, value, settings)) ConvertError("'%s' is not a valid time", text);
  return value;
}

TDateTime StrToDateTime(const std::string& text, const TFormatSettings& settings) {
  TDateTime value = 0;
  // The message is the same whichever part was wrong, as the scan reports only success or failure.
  if (!TryStrToDateTime(text, value, settings))
    ConvertError("'%s' is not a valid date and time", text);
  return value;
}

std::string DateToStr(TDateTime value, const TFormatSettings& settings) {
  return FormatDateTime(settings.ShortDateFormat, value, settings);
}

std::string TimeToStr(TDateTime value, const TFormatSettings& settings) {
  // The default "hh:mm:ss" shows seconds but no milliseconds.
  return FormatDateTime(settings.LongTimeFormat, value, settings);
}

std::string DateTimeToStr(TDateTime value, const TFormatSettings& settings) {
  return FormatDateTime("c", value, settings);
}

std::string FormatDateTime(const std::string& format, TDateTime value,
                           const TFormatSettings& settings) {
  int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0, msec = 0;
  DecodeDate(value, year, month, day);
  DecodeTime(value, hour, minute, second, msec);
  std::string out;
  // Set by an hour token and cleared by the other date and time letters, but kept across
  // separators, quoted texts and plain characters. So in "dd.mm.yyyy hh:mm" the first "mm" is the
  // month and the second the minutes.
  bool after_hour = false;
  const std::size_t n = format.size();
  for (std::size_t i = 0; i < n;) {
    const char c = format[i];
    if (c == '\'' || c == '"') {
      std::size_t j = i + 1;
      while (j < n && format[j] != c) out += format[j++];
      // Steps over the closing quote; a quote that is never closed takes the rest of the format as
      // text.
      i = j < n ? j + 1 : j;
      continue;
    }
    const char lower = LowerAscii(c);
    std::size_t run = 1;
    while (i + run < n && LowerAscii(format[i + run]) == lower) ++run;
    switch (lower) {
      case 'd':
        run = run > 2 ? 2 : run;
        AppendPadded(out, day, static_cast<int>(run));
        after_hour = false;
        break;
      case 'm':
        run = run > 2 ? 2 : run;
        AppendPadded(out, after_hour ? minute : month, static_cast<int>(run));
        after_hour = false;
        break;
      case 'y':
        if (run <= 2) {
          // One or two letters give two digits, 2005 as "05"; three or four give the full year.
          AppendPadded(out, year % 100, 2);
        } else {
          run = run > 4 ? 4 : run;
          AppendPadded(out, year, 4);
        }
        after_hour = false;
        break;
      case 'h':
        run = run > 2 ? 2 : run;
        AppendPadded(out, hour, static_cast<int>(run));
        after_hour = true;
        break;
      case 'n':
        run = run > 2 ? 2 : run;
        AppendPadded(out, minute, static_cast<int>(run));
        after_hour = false;
        break;
      case 's':
        run = run > 2 ? 2 : run;
        AppendPadded(out, second, static_cast<int>(run));
        after_hour = false;
        break;
      case 'z':
        run = run >= 3 ? 3 : 1;
        AppendPadded(out, msec, static_cast<int>(run));
        after_hour = false;
        break;
      case 'c':
        run = 1;
        out += FormatDateTime(settings.ShortDateFormat, value, settings);
        // Milliseconds alone are enough to bring in the time: half a second past midnight adds
        // "00:00:00" under the default format.
        if (hour != 0 || minute != 0 || second != 0 || msec != 0) {
          out += ' ';
          out += FormatDateTime(settings.LongTimeFormat, value, settings);
        }
        break;
      case '/':
        run = 1;
        out += settings.DateSeparator;
        break;
      case ':':
        run = 1;
        out += settings.TimeSeparator;
        break;
      default:
        run = 1;
        // Copies `c`, not `lower`, so a plain letter keeps its case.
        out += c;
        break;
    }
    // `run` now holds the format characters used up, at least one in each branch, so the loop
    // always advances.
    i += run;
  }
  return out;
}

}  // namespace plat
