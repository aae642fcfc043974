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
  std::string CurrencyString = "р.";  // Windows-1251 bytes
  int CurrencyDecimals = 2;
};

// The process-wide settings (a test may change them and put them back).
TFormatSettings& FormatSettings();

// Integers: optional blanks, sign, decimal digits or "$"/"0x" hexadecimal.
// Failures raise EConvertError "'%s' is not a valid integer value".
bool TryStrToInt64(const std::string& text, std::int64_t& out);
std::int64_t StrToInt64(const std::string& text);
std::int32_t StrToInt(const std::string& text);  // also fails outside 32 bits
std::string IntToStr(std::int64_t value);

// Floating-point: blanks, sign, digits with the decimal separator, exponent.
// Failures raise EConvertError "'%s' is not a valid floating point value".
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
std::string FormatFloat(const std::string& format, long double value,
                        const TFormatSettings& settings = FormatSettings());
// The currency form: fixed with CurrencyDecimals and the currency string.
std::string CurrToStr(double value, const TFormatSettings& settings = FormatSettings());

// Dates and times in the short date and long time formats. Failures raise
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
