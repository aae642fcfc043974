// SPDX-License-Identifier: MIT
#include "platform/Format.h"

#include <charconv>
#include <cmath>
#include <limits>
#include <vector>

#include "platform/Clock.h"
#include "platform/Errors.h"
#include "platform/FloatText.h"

namespace plat {

namespace {

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

char LowerAscii(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c; }

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  const char lower = LowerAscii(c);
  if (lower >= 'a' && lower <= 'f') return lower - 'a' + 10;
  return -1;
}

[[noreturn]] void ConvertError(const char* format, const std::string& text) {
  throw EConvertError(Format(format, text.c_str()));
}

// Reads the digits of an integer text into an unsigned magnitude. `max`
// bounds a decimal magnitude; a hexadecimal one may use every bit of 64 and
// is read as the two's complement of its width by the caller.
bool ScanInteger(const std::string& text, bool& negative, bool& hex, std::uint64_t& magnitude) {
  std::size_t i = 0;
  const std::size_t n = text.size();
  while (i < n && text[i] == ' ') ++i;
  negative = false;
  if (i < n && (text[i] == '+' || text[i] == '-')) {
    negative = text[i] == '-';
    ++i;
  }
  hex = false;
  if (i < n && text[i] == '$') {
    hex = true;
    ++i;
  } else if (i + 1 < n && text[i] == '0' && (text[i + 1] == 'x' || text[i + 1] == 'X')) {
    hex = true;
    i += 2;
  }
  if (i == n) return false;
  magnitude = 0;
  for (; i < n; ++i) {
    if (hex) {
      const int digit = HexValue(text[i]);
      if (digit < 0 || magnitude > (std::numeric_limits<std::uint64_t>::max() >> 4)) return false;
      magnitude = (magnitude << 4) | static_cast<std::uint64_t>(digit);
    } else {
      if (!IsDigit(text[i])) return false;
      const auto digit = static_cast<std::uint64_t>(text[i] - '0');
      if (magnitude > (std::numeric_limits<std::uint64_t>::max() - digit) / 10) return false;
      magnitude = magnitude * 10 + digit;
    }
  }
  return true;
}

// A signed integer of `bits` bits (32 or 64). Decimal texts must lie in the
// range; a hexadecimal text may fill the width and then reads as negative, as
// "$FFFFFFFF" is -1 for 32 bits.
bool TryStrToSigned(const std::string& text, int bits, std::int64_t& out) {
  bool negative = false, hex = false;
  std::uint64_t magnitude = 0;
  if (!ScanInteger(text, negative, hex, magnitude)) return false;
  const std::uint64_t max_positive = (std::uint64_t{1} << (bits - 1)) - 1;
  std::int64_t value = 0;
  if (hex) {
    const std::uint64_t width_mask =
        bits == 64 ? std::numeric_limits<std::uint64_t>::max() : (std::uint64_t{1} << bits) - 1;
    if (magnitude > width_mask) return false;
    if (magnitude > max_positive) {
      // Two's complement of the width.
      value = static_cast<std::int64_t>(magnitude - width_mask - 1);
    } else {
      value = static_cast<std::int64_t>(magnitude);
    }
    if (negative) {
      if (value == std::numeric_limits<std::int64_t>::min() ||
          (bits == 32 && value == std::numeric_limits<std::int32_t>::min())) {
        return false;
      }
      value = -value;
    }
  } else {
    if (magnitude > max_positive + (negative ? 1 : 0)) return false;
    if (negative) {
      value = magnitude == max_positive + 1
                  ? (bits == 64 ? std::numeric_limits<std::int64_t>::min()
                                : std::numeric_limits<std::int32_t>::min())
                  : -static_cast<std::int64_t>(magnitude);
    } else {
      value = static_cast<std::int64_t>(magnitude);
    }
  }
  out = value;
  return true;
}

// Inserts the thousand separator into a run of integer digits.
std::string GroupDigits(const std::string& digits, char separator) {
  std::string out;
  out.reserve(digits.size() + digits.size() / 3);
  const std::size_t n = digits.size();
  for (std::size_t i = 0; i < n; ++i) {
    out += digits[i];
    const std::size_t left = n - 1 - i;
    if (left > 0 && left % 3 == 0) out += separator;
  }
  return out;
}

// ---- Display formats of numbers ----

struct TFloatToken {
  enum Kind : std::uint8_t { tkLiteral, tkIntDigit, tkPoint, tkFracDigit, tkExponent };
  Kind kind = tkLiteral;
  std::string text;        // tkLiteral
  char placeholder = '0';  // tkIntDigit, tkFracDigit
  char exponent_letter = 'E';
  bool exponent_plus = false;  // "E+" shows the sign always, "E-" only for negatives
  int exponent_digits = 0;
};

struct TFloatSection {
  std::vector<TFloatToken> tokens;
  int int_digits = 0;  // placeholders before the point
  int min_int = 0;     // from the first "0" before the point to the point
  int max_dec = 0;     // placeholders after the point
  int min_dec = 0;     // up to the last "0" after the point
  bool thousands = false;
  bool scientific = false;
};

// Splits a format into its sections at ";" outside quotes.
std::vector<std::string> SplitSections(const std::string& format) {
  std::vector<std::string> sections(1);
  char quote = 0;
  for (char c : format) {
    if (quote != 0) {
      if (c == quote) quote = 0;
    } else if (c == '\'' || c == '"') {
      quote = c;
    } else if (c == ';') {
      sections.emplace_back();
      continue;
    }
    sections.back() += c;
  }
  return sections;
}

TFloatSection ParseSection(const std::string& format) {
  TFloatSection s;
  bool after_point = false;
  bool after_exponent = false;
  int first_int_zero = -1;
  const auto literal = [&s](char c) {
    if (s.tokens.empty() || s.tokens.back().kind != TFloatToken::tkLiteral) {
      s.tokens.push_back(TFloatToken{});
    }
    s.tokens.back().text += c;
  };
  const std::size_t n = format.size();
  for (std::size_t i = 0; i < n; ++i) {
    const char c = format[i];
    if (c == '\'' || c == '"') {
      std::size_t j = i + 1;
      while (j < n && format[j] != c) literal(format[j++]);
      i = j;
      continue;
    }
    if (after_exponent) {
      // The exponent takes the "0" placeholders that follow it.
      if (c == '0' && s.tokens.back().kind == TFloatToken::tkExponent) {
        ++s.tokens.back().exponent_digits;
        continue;
      }
      literal(c);
      continue;
    }
    if (c == '0' || c == '#') {
      TFloatToken t;
      t.placeholder = c;
      if (after_point) {
        t.kind = TFloatToken::tkFracDigit;
        ++s.max_dec;
        if (c == '0') s.min_dec = s.max_dec;
      } else {
        t.kind = TFloatToken::tkIntDigit;
        if (c == '0' && first_int_zero < 0) first_int_zero = s.int_digits;
        ++s.int_digits;
      }
      s.tokens.push_back(t);
    } else if (c == '.' && !after_point) {
      after_point = true;
      TFloatToken t;
      t.kind = TFloatToken::tkPoint;
      s.tokens.push_back(t);
    } else if (c == ',') {
      if (!after_point) s.thousands = true;
    } else if ((c == 'E' || c == 'e') && i + 1 < n &&
               (format[i + 1] == '+' || format[i + 1] == '-')) {
      TFloatToken t;
      t.kind = TFloatToken::tkExponent;
      t.exponent_letter = c;
      t.exponent_plus = format[i + 1] == '+';
      s.tokens.push_back(t);
      s.scientific = true;
      after_exponent = true;
      ++i;
    } else {
      literal(c);
    }
  }
  s.min_int = first_int_zero < 0 ? 0 : s.int_digits - first_int_zero;
  return s;
}

// The significant digits of a finite magnitude, value = 0.d1d2... * 10^exp10,
// taken from the 18-digit general form; trailing zeros dropped.
void DecimalDigits(long double magnitude, std::string& digits, int& exp10) {
  digits.clear();
  exp10 = 0;
  if (magnitude == 0) return;
  const std::string text = FormatExtendedGeneral(magnitude, '.', 18);
  int exponent = 0;
  int point = -1;
  int count = 0;
  bool leading = true;
  int leading_zeros_after_point = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c == 'E') {
      exponent = std::atoi(text.c_str() + i + 1);
      break;
    }
    if (c == '.') {
      point = count;
      continue;
    }
    if (leading && c == '0') {
      if (point >= 0) ++leading_zeros_after_point;
      continue;
    }
    leading = false;
    digits += c;
    ++count;
  }
  const int int_digits = point >= 0 ? point : count;
  exp10 = (int_digits > 0 ? int_digits : -leading_zeros_after_point) + exponent;
  while (!digits.empty() && digits.back() == '0') digits.pop_back();
}

// Rounds a digit string to `keep` digits, halves away from zero; a carry out
// of the first digit raises exp10.
void RoundDigitString(std::string& digits, int keep, int& exp10) {
  if (keep < 0) {
    digits.clear();
    return;
  }
  if (static_cast<int>(digits.size()) <= keep) return;
  const bool up = digits[static_cast<std::size_t>(keep)] >= '5';
  digits.resize(static_cast<std::size_t>(keep));
  if (!up) return;
  int i = keep - 1;
  while (i >= 0 && digits[static_cast<std::size_t>(i)] == '9')
    digits[static_cast<std::size_t>(i--)] = '0';
  if (i >= 0) {
    ++digits[static_cast<std::size_t>(i)];
  } else {
    // Every kept digit turned to zero: 1 followed by them, one place higher.
    if (digits.empty()) {
      digits.push_back('1');
    } else {
      digits[0] = '1';
    }
    ++exp10;
  }
}

bool AnyNonZero(const std::string& digits) {
  for (char c : digits) {
    if (c >= '1' && c <= '9') return true;
  }
  return false;
}

// Formats |value| by one section; `nonzero` tells whether any shown digit is
// not zero (the sign and the zero section depend on it).
std::string ApplySection(const TFloatSection& s, long double magnitude,
                         const TFormatSettings& settings, bool& nonzero) {
  std::string int_part;
  std::string frac_part;
  std::string exponent_text;
  int exponent = 0;
  if (s.scientific) {
    std::string digits;
    int exp10 = 0;
    DecimalDigits(magnitude, digits, exp10);
    const int int_count = s.int_digits > 0 ? s.int_digits : 1;
    RoundDigitString(digits, int_count + s.max_dec, exp10);
    while (!digits.empty() && digits.back() == '0') digits.pop_back();
    if (!digits.empty()) exponent = exp10 - int_count;
    digits.resize(static_cast<std::size_t>(int_count + s.max_dec), '0');
    int_part = digits.substr(0, static_cast<std::size_t>(int_count));
    frac_part = digits.substr(static_cast<std::size_t>(int_count));
  } else {
    const std::string fixed = FormatExtendedFixed(magnitude, s.max_dec, '.');
    const std::size_t point = fixed.find('.');
    int_part = fixed.substr(0, point);
    if (point != std::string::npos) frac_part = fixed.substr(point + 1);
  }
  nonzero = AnyNonZero(int_part) || AnyNonZero(frac_part);
  std::size_t first = 0;
  while (first < int_part.size() && int_part[first] == '0') ++first;
  int_part.erase(0, first);
  if (static_cast<int>(int_part.size()) < s.min_int) {
    int_part.insert(0, static_cast<std::size_t>(s.min_int) - int_part.size(), '0');
  }
  while (static_cast<int>(frac_part.size()) > s.min_dec && frac_part.back() == '0')
    frac_part.pop_back();

  const int length = static_cast<int>(int_part.size());
  const bool group = s.thousands && !s.scientific;
  std::string out;
  const auto emit_int_digit = [&](int index) {
    out += int_part[static_cast<std::size_t>(index)];
    const int left = length - 1 - index;
    if (group && left > 0 && left % 3 == 0) out += settings.ThousandSeparator;
  };
  int int_seen = 0;
  int frac_seen = 0;
  bool int_written = s.int_digits > 0;
  for (const TFloatToken& t : s.tokens) {
    switch (t.kind) {
      case TFloatToken::tkLiteral:
        out += t.text;
        break;
      case TFloatToken::tkIntDigit: {
        const int k = int_seen++;
        const int shift = length - s.int_digits;  // digits beyond the placeholders
        if (shift > 0) {
          if (k == 0) {
            for (int j = 0; j <= shift; ++j) emit_int_digit(j);
          } else {
            emit_int_digit(k + shift);
          }
        } else if (k + shift >= 0) {
          emit_int_digit(k + shift);
        }
        break;
      }
      case TFloatToken::tkPoint:
        if (!int_written) {
          // No placeholder before the point: the integer digits still show.
          for (int j = 0; j < length; ++j) emit_int_digit(j);
          int_written = true;
        }
        if (!frac_part.empty()) out += settings.DecimalSeparator;
        break;
      case TFloatToken::tkFracDigit:
        if (frac_seen < static_cast<int>(frac_part.size()))
          out += frac_part[static_cast<std::size_t>(frac_seen)];
        ++frac_seen;
        break;
      case TFloatToken::tkExponent: {
        out += t.exponent_letter;
        if (exponent < 0) {
          out += '-';
        } else if (t.exponent_plus) {
          out += '+';
        }
        exponent_text = std::to_string(exponent < 0 ? -exponent : exponent);
        if (static_cast<int>(exponent_text.size()) < t.exponent_digits) {
          exponent_text.insert(
              0, static_cast<std::size_t>(t.exponent_digits) - exponent_text.size(), '0');
        }
        out += exponent_text;
        break;
      }
    }
  }
  return out;
}

// ---- Dates and times ----

enum TDateOrder : std::uint8_t { doDMY, doMDY, doYMD };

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

void SkipBlanks(const std::string& text, std::size_t& pos) {
  while (pos < text.size() && text[pos] == ' ') ++pos;
}

// One to `max_digits` decimal digits.
bool ScanNumber(const std::string& text, std::size_t& pos, int max_digits, int& value,
                int& digits) {
  value = 0;
  digits = 0;
  while (pos < text.size() && digits < max_digits && IsDigit(text[pos])) {
    value = value * 10 + (text[pos++] - '0');
    ++digits;
  }
  return digits > 0;
}

bool ScanChar(const std::string& text, std::size_t& pos, char c) {
  if (pos < text.size() && text[pos] == c) {
    ++pos;
    return true;
  }
  return false;
}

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
    DecodeDate(Now(), year, current_month, current_day);
    if (order == doDMY) {
      day = n[0];
      month = n[1];
    } else {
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
    if (year_digits <= 2) {
      // A two-digit year falls in the window of years that starts
      // TwoDigitYearCenturyWindow years before the current one.
      int current_year = 0, current_month = 0, current_day = 0;
      DecodeDate(Now(), current_year, current_month, current_day);
      const int window_start = current_year - settings.TwoDigitYearCenturyWindow;
      year += window_start / 100 * 100;
      if (settings.TwoDigitYearCenturyWindow > 0 && year < window_start) year += 100;
    }
  }
  return TryEncodeDayNumber(year, month, day, day_number);
}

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
  if (!ScanChar(text, pos, settings.TimeSeparator)) return false;
  if (!ScanNumber(text, pos, 2, minute, digits)) return false;
  if (ScanChar(text, pos, settings.TimeSeparator)) {
    if (!ScanNumber(text, pos, 2, second, digits)) return false;
    // Milliseconds follow the decimal separator, or the point that
    // "hh:nn:ss.zzz" writes; the digits are a fraction of the second.
    if (ScanChar(text, pos, settings.DecimalSeparator) || ScanChar(text, pos, '.')) {
      if (!ScanNumber(text, pos, 3, msec, digits)) return false;
      for (int i = digits; i < 3; ++i) msec *= 10;
    }
  }
  std::size_t look = pos;
  SkipBlanks(text, look);
  const bool am = MatchWord(text, look, "am");
  const bool pm = !am && MatchWord(text, look, "pm");
  if (am || pm) {
    if (hour < 1 || hour > 12) return false;
    if (am && hour == 12) hour = 0;
    if (pm && hour < 12) hour += 12;
    pos = look + 2;
  }
  TDateTime time = 0;
  if (!TryEncodeTime(hour, minute, second, msec, time)) return false;
  msecs = ((hour * 60 + minute) * 60 + second) * 1000 + msec;
  return true;
}

bool AtEnd(const std::string& text, std::size_t pos) {
  SkipBlanks(text, pos);
  return pos == text.size();
}

void AppendPadded(std::string& out, int value, int width) {
  char buffer[16];
  const int length = std::snprintf(buffer, sizeof buffer, "%0*d", width, value);
  out.append(buffer, static_cast<std::size_t>(length));
}

}  // namespace

TFormatSettings& FormatSettings() {
  static TFormatSettings settings;
  return settings;
}

// ---- Integers ----

bool TryStrToInt64(const std::string& text, std::int64_t& out) {
  return TryStrToSigned(text, 64, out);
}

bool TryStrToInt(const std::string& text, std::int32_t& out) {
  std::int64_t value = 0;
  if (!TryStrToSigned(text, 32, value)) return false;
  out = static_cast<std::int32_t>(value);
  return true;
}

std::int64_t StrToInt64(const std::string& text) {
  std::int64_t value = 0;
  if (!TryStrToInt64(text, value)) ConvertError("'%s' is not a valid integer value", text);
  return value;
}

std::int32_t StrToInt(const std::string& text) {
  std::int32_t value = 0;
  if (!TryStrToInt(text, value)) ConvertError("'%s' is not a valid integer value", text);
  return value;
}

std::string IntToStr(std::int64_t value) {
  char buffer[24];
  const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
  return std::string(buffer, result.ptr);
}

// ---- Booleans ----

bool TryStrToBool(const std::string& text, bool& out) {
  std::string trimmed = text;
  while (!trimmed.empty() && trimmed.back() == ' ') trimmed.pop_back();
  std::size_t begin = 0;
  while (begin < trimmed.size() && trimmed[begin] == ' ') ++begin;
  trimmed.erase(0, begin);
  std::string lower;
  for (char c : trimmed) lower += LowerAscii(c);
  if (lower == "true") {
    out = true;
    return true;
  }
  if (lower == "false") {
    out = false;
    return true;
  }
  long double number = 0;
  if (TryStrToFloat(text, number)) {
    out = number != 0;
    return true;
  }
  return false;
}

std::string BoolToStr(bool value) { return value ? "True" : "False"; }

// ---- Floating point ----

bool TryStrToFloat(const std::string& text, long double& out, const TFormatSettings& settings) {
  return TryParseExtended(text, settings.DecimalSeparator, out);
}

double StrToFloat(const std::string& text, const TFormatSettings& settings) {
  long double value = 0;
  // A value beyond the range of a double is no number of that type. The
  // range ends half a unit above the largest double: what lies below that
  // still rounds to it, the half itself rounds to even, which is infinity.
  const long double beyond_double =
      static_cast<long double>(std::numeric_limits<double>::max()) + std::ldexp(1.0L, 970);
  if (!TryStrToFloat(text, value, settings) || std::fabs(value) >= beyond_double) {
    ConvertError("'%s' is not a valid floating point value", text);
  }
  return static_cast<double>(value);
}

std::string FloatToStr(long double value, const TFormatSettings& settings) {
  return FormatExtendedGeneral(value, settings.DecimalSeparator, 15);
}

std::string FloatToStrFixed(long double value, int decimals, const TFormatSettings& settings) {
  return FormatExtendedFixed(value, decimals, settings.DecimalSeparator);
}

std::string FormatFloat(const std::string& format, long double value,
                        const TFormatSettings& settings) {
  if (!std::isfinite(value)) return FloatToStr(value, settings);
  const std::vector<std::string> sections = SplitSections(format);
  // The negative and zero sections apply when they are given and not empty.
  const bool has_negative = sections.size() > 1 && !sections[1].empty();
  const bool has_zero = sections.size() > 2 && !sections[2].empty();
  const std::string& chosen = value < 0 && has_negative ? sections[1] : sections[0];
  if (chosen.empty()) return FloatToStr(value, settings);
  bool nonzero = false;
  std::string out = ApplySection(ParseSection(chosen), std::fabs(value), settings, nonzero);
  if (!nonzero && has_zero) return ApplySection(ParseSection(sections[2]), 0, settings, nonzero);
  // A minus only where the first section serves a negative value that does
  // not round to zero.
  if (value < 0 && !has_negative && nonzero) out.insert(0, 1, '-');
  return out;
}

std::string CurrToStr(double value, const TFormatSettings& settings) {
  std::string fixed = FormatExtendedFixed(std::fabs(static_cast<long double>(value)),
                                          settings.CurrencyDecimals, '.');
  const std::size_t point = fixed.find('.');
  std::string out;
  bool nonzero = AnyNonZero(fixed);
  if (value < 0 && nonzero) out += '-';
  out += GroupDigits(fixed.substr(0, point), settings.ThousandSeparator);
  if (point != std::string::npos) {
    out += settings.DecimalSeparator;
    out += fixed.substr(point + 1);
  }
  if (!settings.CurrencyString.empty()) {
    out += ' ';
    out += settings.CurrencyString;
  }
  return out;
}

// ---- Dates and times ----

bool TryStrToDate(const std::string& text, TDateTime& out, const TFormatSettings& settings) {
  std::size_t pos = 0;
  std::int32_t day_number = 0;
  if (!ScanDate(text, pos, settings, day_number) || !AtEnd(text, pos)) return false;
  out = TimeStampToDateTime(TTimeStamp{0, day_number});
  return true;
}

bool TryStrToTime(const std::string& text, TDateTime& out, const TFormatSettings& settings) {
  std::size_t pos = 0;
  std::int32_t msecs = 0;
  if (!ScanTime(text, pos, settings, msecs) || !AtEnd(text, pos)) return false;
  out = static_cast<double>(msecs) / kMSecsPerDay;
  return true;
}

bool TryStrToDateTime(const std::string& text, TDateTime& out, const TFormatSettings& settings) {
  std::size_t pos = 0;
  std::int32_t day_number = 0;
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
  if (!TryStrToDateTime(text, value, settings))
    ConvertError("'%s' is not a valid date and time", text);
  return value;
}

std::string DateToStr(TDateTime value, const TFormatSettings& settings) {
  return FormatDateTime(settings.ShortDateFormat, value, settings);
}

std::string TimeToStr(TDateTime value, const TFormatSettings& settings) {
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
  bool after_hour = false;
  const std::size_t n = format.size();
  for (std::size_t i = 0; i < n;) {
    const char c = format[i];
    if (c == '\'' || c == '"') {
      std::size_t j = i + 1;
      while (j < n && format[j] != c) out += format[j++];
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
        out += c;
        break;
    }
    i += run;
  }
  return out;
}

}  // namespace plat
