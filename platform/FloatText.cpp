#include "platform/FloatText.h"

#include <locale.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace plat {

namespace {

constexpr int kMaxDigits = 18;

// The first 18 significant decimal digits of a finite non-zero magnitude,
// with the magnitude equal to 0.d1d2...d18 times 10^exp10.
struct TDecimalDigits {
  char digits[kMaxDigits];
  int count;
  int exp10;
};

// printf's "%.17Le" gives the 18 digits of the extended value correctly
// rounded; everything after that is decimal rounding on these digits, so
// the decision on a half is the one those 18 digits show.
TDecimalDigits TakeDigits(long double magnitude) {
  char buffer[48];
  std::snprintf(buffer, sizeof buffer, "%.17Le", magnitude);
  TDecimalDigits out{};
  out.digits[0] = buffer[0];
  for (int i = 1; i < kMaxDigits; ++i) out.digits[i] = buffer[i + 1];
  out.count = kMaxDigits;
  // buffer[19] is 'e', followed by the sign and the exponent.
  const char* exp_text = buffer + kMaxDigits + 2;
  const bool exp_negative = *exp_text == '-';
  int exp = 0;
  for (const char* p = exp_text + 1; *p >= '0' && *p <= '9'; ++p) exp = exp * 10 + (*p - '0');
  out.exp10 = (exp_negative ? -exp : exp) + 1;
  return out;
}

// Keeps `keep` digits (0 <= keep < count); a dropped digit of 5 or more
// raises the kept ones by one, with carry. Keeping no digits leaves either
// nothing or a single "1" one place higher.
void RoundDigits(TDecimalDigits& d, int keep) {
  const bool up = d.digits[keep] >= '5';
  d.count = keep;
  if (!up) return;
  int i = keep - 1;
  while (i >= 0 && d.digits[i] == '9') {
    d.digits[i] = '0';
    --i;
  }
  if (i >= 0) {
    ++d.digits[i];
    return;
  }
  // All kept digits were nines (or there were none): the value becomes
  // 1 followed by zeros, one decimal place higher.
  d.digits[0] = '1';
  d.count = keep > 0 ? keep : 1;
  for (int j = 1; j < d.count; ++j) d.digits[j] = '0';
  ++d.exp10;
}

bool AppendNonFinite(long double value, std::string& out) {
  if (std::isnan(value)) {
    out = "NAN";
    return true;
  }
  if (std::isinf(value)) {
    out = value < 0 ? "-INF" : "INF";
    return true;
  }
  return false;
}

void AppendExponent(int exponent, std::string& out) {
  if (exponent < 0) out += '-';
  char buffer[12];
  const int length =
      std::snprintf(buffer, sizeof buffer, "%d", exponent < 0 ? -exponent : exponent);
  out.append(buffer, static_cast<std::size_t>(length));
}

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

locale_t CLocale() {
  static const locale_t locale = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(0));
  return locale;
}

}  // namespace

bool TryParseExtended(std::string_view text, char decimal_separator, long double& out) {
  std::size_t i = 0;
  const std::size_t n = text.size();
  while (i < n && text[i] == ' ') ++i;
  bool negative = false;
  if (i < n && (text[i] == '+' || text[i] == '-')) {
    negative = text[i] == '-';
    ++i;
  }
  const std::size_t int_begin = i;
  while (i < n && IsDigit(text[i])) ++i;
  const std::size_t int_end = i;
  std::size_t frac_begin = i;
  std::size_t frac_end = i;
  bool has_separator = false;
  if (i < n && text[i] == decimal_separator) {
    has_separator = true;
    ++i;
    frac_begin = i;
    while (i < n && IsDigit(text[i])) ++i;
    frac_end = i;
  }
  if (int_end == int_begin && !has_separator) return false;
  std::size_t exp_begin = i;
  std::size_t exp_end = i;
  if (i < n && (text[i] == 'E' || text[i] == 'e')) {
    std::size_t j = i + 1;
    if (j < n && (text[j] == '+' || text[j] == '-')) ++j;
    const std::size_t digits_begin = j;
    while (j < n && IsDigit(text[j])) ++j;
    // An "E" without digits is not an exponent: it stays and fails below.
    if (j > digits_begin) {
      exp_begin = i + 1;
      exp_end = j;
      i = j;
    }
  }
  while (i < n && text[i] == ' ') ++i;
  if (i != n) return false;

  // The C library reads the canonical form in the C locale, so neither the
  // separator nor the process's locale matters to it.
  std::string canonical;
  canonical.reserve(n + 4);
  if (negative) canonical += '-';
  if (int_end > int_begin) {
    canonical.append(text.substr(int_begin, int_end - int_begin));
  } else {
    canonical += '0';
  }
  if (frac_end > frac_begin) {
    canonical += '.';
    canonical.append(text.substr(frac_begin, frac_end - frac_begin));
  }
  if (exp_end > exp_begin) {
    canonical += 'e';
    canonical.append(text.substr(exp_begin, exp_end - exp_begin));
  }
  char* end = nullptr;
  const long double value = strtold_l(canonical.c_str(), &end, CLocale());
  if (end != canonical.c_str() + canonical.size()) return false;
  if (std::isinf(value)) return false;
  out = value;
  return true;
}

std::string FormatExtendedFixed(long double value, int decimals, char decimal_separator) {
  std::string out;
  if (AppendNonFinite(value, out)) return out;
  if (decimals < 0) decimals = 0;
  if (decimals > kMaxDigits) decimals = kMaxDigits;
  TDecimalDigits d{};
  d.count = 0;
  d.exp10 = 0;
  if (value != 0) {
    d = TakeDigits(std::fabs(value));
    // Digits up to the last decimal kept; below zero the value is far under
    // half of the last decimal and rounds to nothing.
    const int keep = d.exp10 + decimals;
    if (keep < 0) {
      d.count = 0;
    } else if (keep < d.count) {
      RoundDigits(d, keep);
    }
  }
  bool any_nonzero = false;
  for (int i = 0; i < d.count; ++i) any_nonzero = any_nonzero || d.digits[i] != '0';
  const auto digit_at = [&d](int position) {
    return position >= 0 && position < d.count ? d.digits[position] : '0';
  };
  out.reserve(static_cast<std::size_t>(24 + decimals + (d.exp10 > 0 ? d.exp10 : 0)));
  if (value < 0 && any_nonzero) out += '-';
  if (d.count == 0 || d.exp10 <= 0) {
    out += '0';
  } else {
    for (int i = 0; i < d.exp10; ++i) out += digit_at(i);
  }
  if (decimals > 0) {
    out += decimal_separator;
    for (int j = 0; j < decimals; ++j) out += d.count == 0 ? '0' : digit_at(d.exp10 + j);
  }
  return out;
}

std::string FormatExtendedGeneral(long double value, char decimal_separator, int precision) {
  std::string out;
  if (AppendNonFinite(value, out)) return out;
  if (value == 0) return "0";
  if (precision < 1) precision = 1;
  if (precision > kMaxDigits) precision = kMaxDigits;
  TDecimalDigits d = TakeDigits(std::fabs(value));
  if (precision < d.count) RoundDigits(d, precision);
  while (d.count > 1 && d.digits[d.count - 1] == '0') --d.count;
  const int e = d.exp10;
  out.reserve(32);
  if (value < 0) out += '-';
  if (e >= -3 && e <= precision) {
    if (e <= 0) {
      out += '0';
      out += decimal_separator;
      out.append(static_cast<std::size_t>(-e), '0');
      out.append(d.digits, static_cast<std::size_t>(d.count));
    } else {
      for (int i = 0; i < e; ++i) out += i < d.count ? d.digits[i] : '0';
      if (d.count > e) {
        out += decimal_separator;
        out.append(d.digits + e, static_cast<std::size_t>(d.count - e));
      }
    }
    return out;
  }
  out += d.digits[0];
  if (d.count > 1) {
    out += decimal_separator;
    out.append(d.digits + 1, static_cast<std::size_t>(d.count - 1));
  }
  out += 'E';
  AppendExponent(e - 1, out);
  return out;
}

}  // namespace plat
