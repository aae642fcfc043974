// SPDX-License-Identifier: MIT
#include "platform/FloatText.h"

#include <locale.h>

#include <array>
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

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
// rounded (ties to even); everything after that is decimal rounding on these
// digits, so the decision on a half is the one those 18 digits show.
TDecimalDigits TakeDigitsByPrintf(long double magnitude) {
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

#if LDBL_MANT_DIG == 64 && defined(__SIZEOF_INT128__)

// printf costs most of a microsecond per value, which a list of a hundred
// thousand pipes feels. For the magnitudes the calculator meets, the same
// correctly rounded 18 digits come from exact integer arithmetic on the
// 64-bit mantissa; the rest still goes through printf.
__extension__ typedef unsigned __int128 TUint128;

constexpr std::uint64_t kTen17 = 100000000000000000ULL;
constexpr std::uint64_t kTen18 = 1000000000000000000ULL;

// 10^k for 0 <= k <= 38, the powers that fit 128 bits.
TUint128 PowerOfTen(int k) {
  static constexpr auto powers = [] {
    std::array<TUint128, 39> p{};
    p[0] = 1;
    for (std::size_t i = 1; i < p.size(); ++i) p[i] = p[i - 1] * 10;
    return p;
  }();
  return powers[static_cast<std::size_t>(k)];
}

// Bit `bit` of the 192-bit number w[0] (lowest) .. w[2].
bool BitAt(const std::uint64_t (&w)[3], int bit) { return (w[bit / 64] >> (bit % 64)) & 1; }

// Whether any bit below `bit` is set.
bool AnyBelow(const std::uint64_t (&w)[3], int bit) {
  for (int i = 0; i < bit / 64; ++i) {
    if (w[i] != 0) return true;
  }
  const int rest = bit % 64;
  return rest != 0 && (w[bit / 64] & ((std::uint64_t{1} << rest) - 1)) != 0;
}

// w >> s, for 0 <= s < 192.
void ShiftRight(const std::uint64_t (&w)[3], int s, std::uint64_t (&r)[3]) {
  const int limbs = s / 64;
  const int bits = s % 64;
  for (int i = 0; i < 3; ++i) {
    const int src = i + limbs;
    std::uint64_t v = src < 3 ? w[src] >> bits : 0;
    if (bits != 0 && src + 1 < 3) v |= w[src + 1] << (64 - bits);
    r[i] = v;
  }
}

// floor(m * 2^e * 10^k) and how the dropped part compares to a half:
// -1 below, 0 exactly, 1 above. False when the numbers do not fit.
bool ScaleExactly(std::uint64_t m, int e, int k, std::uint64_t& floor_out, int& half) {
  if (k >= 0) {
    if (e >= 0 || k > 38) return false;
    const TUint128 p = PowerOfTen(k);
    const TUint128 lo = static_cast<TUint128>(m) * static_cast<std::uint64_t>(p);
    const TUint128 hi = static_cast<TUint128>(m) * static_cast<std::uint64_t>(p >> 64);
    const TUint128 mid = (lo >> 64) + static_cast<std::uint64_t>(hi);
    const std::uint64_t w[3] = {static_cast<std::uint64_t>(lo), static_cast<std::uint64_t>(mid),
                                static_cast<std::uint64_t>((hi >> 64) + (mid >> 64))};
    const int s = -e;
    if (s >= 192) return false;
    std::uint64_t shifted[3];
    ShiftRight(w, s, shifted);
    // The quotient must fit 64 bits.
    if (shifted[1] != 0 || shifted[2] != 0) return false;
    const std::uint64_t q = shifted[0];
    floor_out = q;
    const bool half_bit = BitAt(w, s - 1);
    const bool below = AnyBelow(w, s - 1);
    half = !half_bit ? -1 : (below ? 1 : 0);
    return true;
  }
  // A large magnitude: integer division by a power of ten.
  if (-k > 38 || e > 64 || e < -64) return false;
  TUint128 num = m;
  TUint128 den = PowerOfTen(-k);
  if (e >= 0) {
    if (e > 0 && (num >> (128 - e)) != 0) return false;
    num <<= e;
  } else {
    if ((den >> (128 + e)) != 0) return false;
    den <<= -e;
  }
  const TUint128 q = num / den;
  if ((q >> 64) != 0) return false;
  const TUint128 r = num % den;
  floor_out = static_cast<std::uint64_t>(q);
  // r against den - r rather than 2r against den: 2r may not fit.
  const TUint128 other = den - r;
  half = r < other ? -1 : (r == other ? 0 : 1);
  return true;
}

bool TakeDigitsExactly(long double magnitude, TDecimalDigits& out) {
  std::uint64_t m = 0;
  std::uint16_t biased = 0;
  static_assert(sizeof(long double) >= 10);
  std::memcpy(&m, &magnitude, sizeof m);
  std::memcpy(&biased, reinterpret_cast<const unsigned char*>(&magnitude) + 8, sizeof biased);
  biased &= 0x7FFF;
  // Denormals, infinities and malformed encodings are left to printf.
  if (biased == 0 || biased == 0x7FFF || (m >> 63) == 0) return false;
  const int e2 = biased - 16383;  // magnitude lies in [2^e2, 2^(e2+1))
  const int e = e2 - 63;          // magnitude = m * 2^e
  // floor(log10(magnitude)) is this or one more.
  const int decimal = static_cast<int>(std::floor(e2 * 0.30102999566398119521));
  int k = 17 - decimal;
  std::uint64_t n = 0;
  int half = 0;
  for (int attempt = 0; attempt < 3; ++attempt) {
    if (!ScaleExactly(m, e, k, n, half)) return false;
    if (n >= kTen18) {
      --k;
    } else if (n < kTen17) {
      ++k;
    } else {
      break;
    }
  }
  if (n < kTen17 || n >= kTen18) return false;
  if (half > 0 || (half == 0 && (n & 1) != 0)) ++n;
  int exp10 = kMaxDigits - k;
  if (n == kTen18) {
    n = kTen17;
    ++exp10;
  }
  for (int i = kMaxDigits - 1; i >= 0; --i) {
    out.digits[i] = static_cast<char>('0' + n % 10);
    n /= 10;
  }
  out.count = kMaxDigits;
  out.exp10 = exp10;
  return true;
}

#else

bool TakeDigitsExactly(long double, TDecimalDigits&) { return false; }

#endif

TDecimalDigits TakeDigits(long double magnitude) {
  TDecimalDigits out{};
  if (TakeDigitsExactly(magnitude, out)) return out;
  return TakeDigitsByPrintf(magnitude);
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

// Exact powers of ten: 10^27 = 2^27 * 5^27 with 5^27 below 2^64.
constexpr int kMaxExactPower = 27;

long double ExactPowerOfTen(int k) {
  static constexpr auto powers = [] {
    std::array<long double, kMaxExactPower + 1> p{};
    p[0] = 1;
    for (std::size_t i = 1; i < p.size(); ++i) p[i] = p[i - 1] * 10;
    return p;
  }();
  return powers[static_cast<std::size_t>(k)];
}

// Most number texts have at most 19 significant digits and a small exponent.
// Their digits then form an exact 64-bit integer and the power of ten is
// exact too, so one correctly rounded multiplication or division gives the
// nearest extended value, as the C library would, at a fraction of the cost.
// False when the text needs the general reader.
bool ParseShort(std::string_view int_digits, std::string_view frac_digits,
                std::string_view exp_text, bool negative, long double& out) {
  std::uint64_t mantissa = 0;
  int significant = 0;
  for (std::string_view part : {int_digits, frac_digits}) {
    for (char c : part) {
      if (significant == 0 && c == '0') continue;
      if (++significant > 19) return false;
      mantissa = mantissa * 10 + static_cast<std::uint64_t>(c - '0');
    }
  }
  int exponent = 0;
  if (!exp_text.empty()) {
    std::size_t i = 0;
    const bool exp_negative = exp_text[0] == '-';
    if (exp_text[0] == '-' || exp_text[0] == '+') ++i;
    if (exp_text.size() - i > 4) return false;
    for (; i < exp_text.size(); ++i) exponent = exponent * 10 + (exp_text[i] - '0');
    if (exp_negative) exponent = -exponent;
  }
  exponent -= static_cast<int>(frac_digits.size());
  long double value = static_cast<long double>(mantissa);
  if (mantissa != 0) {
    if (exponent < -kMaxExactPower || exponent > kMaxExactPower) return false;
    value = exponent < 0 ? value / ExactPowerOfTen(-exponent) : value * ExactPowerOfTen(exponent);
  }
  out = negative ? -value : value;
  return true;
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

  if (ParseShort(text.substr(int_begin, int_end - int_begin),
                 text.substr(frac_begin, frac_end - frac_begin),
                 text.substr(exp_begin, exp_end - exp_begin), negative, out)) {
    return true;
  }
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
