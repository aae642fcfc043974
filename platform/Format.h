// SPDX-License-Identifier: MIT
#pragma once

#include <cstdint>
#include <string>

#include "platform/DateTime.h"

namespace plat {

// The settings that number and date texts follow. The defaults are those of
// the Russian setting.
struct TFormatSettings {
  char DecimalSeparator = ',';
  char ThousandSeparator = ' ';
  char DateSeparator = '.';
  char TimeSeparator = ':';
  std::string ShortDateFormat = "dd.mm.yyyy";
  std::string LongTimeFormat = "hh:mm:ss";
  std::string ShortTimeFormat = "hh:mm";
  std::string CurrencyString = "\xF0.";  // "р." in Windows-1251
  int CurrencyDecimals = 2;
  // A two-digit year in a date text falls within the hundred years that
  // start this many years before the current one (with 50 in 2025: 1975-2074).
  int TwoDigitYearCenturyWindow = 50;
};

// The process-wide settings (a test may change them and put them back).
TFormatSettings& FormatSettings();

// Integers: optional blanks, sign, decimal digits or "$"/"0x" hexadecimal.
// Failures raise EConvertError "'%s' is not a valid integer value".
// Nothing may follow the digits. A decimal text must lie in the range; a
// hexadecimal one may fill the width and then reads as negative ("$FFFFFFFF"
// is -1 for 32 bits).
bool TryStrToInt64(const std::string& text, std::int64_t& out);
bool TryStrToInt(const std::string& text, std::int32_t& out);
std::int64_t StrToInt64(const std::string& text);
std::int32_t StrToInt(const std::string& text);  // also fails outside 32 bits
std::string IntToStr(std::int64_t value);

// Booleans: "True" / "False" in any letter case (blanks around allowed), or a
// number, true when not zero. False when the text is neither.
bool TryStrToBool(const std::string& text, bool& out);
std::string BoolToStr(bool value);  // "True" or "False"

// Floating-point: blanks, sign, digits with the decimal separator, exponent.
// Failures raise EConvertError "'%s' is not a valid floating point value";
// StrToFloat also fails for a number beyond the range of a double.
bool TryStrToFloat(const std::string& text, long double& out,
                   const TFormatSettings& settings = FormatSettings());
double StrToFloat(const std::string& text, const TFormatSettings& settings = FormatSettings());
// The general form with up to 15 significant digits ("7,85", "1E-5", "1E15").
std::string FloatToStr(long double value, const TFormatSettings& settings = FormatSettings());
// A text with exactly `decimals` decimals, halves away from zero.
std::string FloatToStrFixed(long double value, int decimals,
                            const TFormatSettings& settings = FormatSettings());
// A display format of the "0.######", "#,##0.00" kind; "." and "," in the
// format stand for the decimal and thousand separators of the settings.
// "0" is a digit always shown, "#" one shown when significant, "E+00" /
// "E-00" an exponent, quoted texts are copied; up to three sections
// "positive;negative;zero". An empty format gives the general form.
// Halves round away from zero; a value that rounds to zero shows no minus.
std::string FormatFloat(const std::string& format, long double value,
                        const TFormatSettings& settings = FormatSettings());
// The currency form: fixed with CurrencyDecimals, thousands grouped, then a
// blank and the currency string ("-1 234,50 р.").
std::string CurrToStr(double value, const TFormatSettings& settings = FormatSettings());

// Dates and times in the short date and long time formats. A date is two or
// three numbers separated by the date separator, in the order of the short
// date format (two numbers take the current year); a time is hours and
// minutes, optionally seconds and milliseconds after the decimal separator
// or ".", optionally "AM"/"PM"; a date-time is a date, a date, a blank and a
// time, or a time alone. Blanks around are allowed. Failures raise
// EConvertError "'%s' is not a valid date", "'%s' is not a valid time" and
// "'%s' is not a valid date and time".
bool TryStrToDate(const std::string& text, TDateTime& out,
                  const TFormatSettings& settings = FormatSettings());
bool TryStrToTime(const std::string& text, TDateTime& out,
                  const TFormatSettings& settings = FormatSettings());
bool TryStrToDateTime(const std::string& text, TDateTime& out,
                      const TFormatSettings& settings = FormatSettings());
TDateTime StrToDate(const std::string& text, const TFormatSettings& settings = FormatSettings());
TDateTime StrToTime(const std::string& text, const TFormatSettings& settings = FormatSettings());
TDateTime StrToDateTime(const std::string& text,
                        const TFormatSettings& settings = FormatSettings());
std::string DateToStr(TDateTime value, const TFormatSettings& settings = FormatSettings());
std::string TimeToStr(TDateTime value, const TFormatSettings& settings = FormatSettings());
// Date, then the time when it is not midnight.
std::string DateTimeToStr(TDateTime value, const TFormatSettings& settings = FormatSettings());
// Formats with the tokens d, dd, m, mm, yy, yyyy, h, hh, n, nn, s, ss, z, zzz
// ("m"/"mm" right after an hour token mean minutes)
// and the separators "/" and ":" taken from the settings.
std::string FormatDateTime(const std::string& format, TDateTime value,
                           const TFormatSettings& settings = FormatSettings());

}  // namespace plat
