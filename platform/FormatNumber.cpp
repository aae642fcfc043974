// SPDX-License-Identifier: MIT
// Floating-point numbers as text: the general and fixed forms, display formats, currency.
#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "platform/FloatText.h"
#include "platform/Format.h"
#include "platform/FormatDetail.h"

namespace plat {

using namespace format_detail;

namespace {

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

}  // namespace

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

}  // namespace plat
