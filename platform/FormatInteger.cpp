// SPDX-License-Identifier: MIT
// Integers and booleans as text.
#include <charconv>
#include <limits>

#include "platform/Format.h"
#include "platform/FormatDetail.h"

namespace plat {

using namespace format_detail;

namespace {

// Yields 0 to 15 for a digit of either case, or -1, on which ScanInteger rejects the whole text.
int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  const char lower = LowerAscii(c);
  if (lower >= 'a' && lower <= 'f') return lower - 'a' + 10;
  return -1;
}

// Reads the digits of an integer text into an unsigned magnitude. `max`
// bounds a decimal magnitude; a hexadecimal one may use every bit of 64 and
// is read as the two's complement of its width by the caller.
bool ScanInteger(const std::string& text, bool& negative, bool& hex, std::uint64_t& magnitude) {
  // Only leading spaces are skipped: " 12" reads as 12, while "12 " fails at the digit test below.
  std::size_t i = 0;
  const std::size_t n = text.size();
  while (i < n && text[i] == ' ') ++i;
  negative = false;
  if (i < n && (text[i] == '+' || text[i] == '-')) {
    negative = text[i] == '-';
    ++i;
  }
  hex = false;
  // The prefix is looked for after the sign, so "-$10" is -16 and "$-10" is rejected.
  if (i < n && text[i] == '$') {
    hex = true;
    ++i;
  } else if (i + 1 < n && text[i] == '0' && (text[i + 1] == 'x' || text[i + 1] == 'X')) {
    hex = true;
    i += 2;
  }
  // Nothing left means an empty text, only spaces, a lone sign or a bare prefix such as "0x".
  if (i == n) return false;
  magnitude = 0;
  for (; i < n; ++i) {
    if (hex) {
      const int digit = HexValue(text[i]);
      // The top four bits must be clear before the shift, or they would be lost. Leading zeros
      // therefore don't count towards the width.
      if (digit < 0 || magnitude > (std::numeric_limits<std::uint64_t>::max() >> 4)) return false;
      magnitude = (magnitude << 4) | static_cast<std::uint64_t>(digit);
    } else {
      if (!IsDigit(text[i])) return false;
      const auto digit = static_cast<std::uint64_t>(text[i] - '0');
      // Tests magnitude * 10 + digit against the 64-bit maximum without computing it, since the
      // product itself could wrap.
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
    // Shifting a 64-bit one by 64 is undefined, so the full width gets its mask separately.
    const std::uint64_t width_mask =
        bits == 64 ? std::numeric_limits<std::uint64_t>::max() : (std::uint64_t{1} << bits) - 1;
    if (magnitude > width_mask) return false;
    // For 32 bits, "$80000000" gives 2147483648 - 4294967295 - 1, which wraps in unsigned
    // arithmetic and converts to -2147483648.
    if (magnitude > max_positive) {
      // Two's complement of the width.
      value = static_cast<std::int64_t>(magnitude - width_mask - 1);
    } else {
      value = static_cast<std::int64_t>(magnitude);
    }
    if (negative) {
      // The lowest value has no positive counterpart in its width, so "-$80000000" fails for 32
      // bits, whereas "-$FFFFFFFF" gives 1.
      if (value == std::numeric_limits<std::int64_t>::min() ||
          (bits == 32 && value == std::numeric_limits<std::int32_t>::min())) {
        return false;
      }
      value = -value;
    }
  } else {
    // The negative side reaches one further: for 32 bits "-2147483648" passes and "2147483648"
    // does not.
    if (magnitude > max_positive + (negative ? 1 : 0)) return false;
    if (negative) {
      // At 64 bits this magnitude doesn't fit a positive std::int64_t, so the minimum is taken
      // directly instead of by negation.
      value = magnitude == max_positive + 1
                  ? (bits == 64 ? std::numeric_limits<std::int64_t>::min()
                                : std::numeric_limits<std::int32_t>::min())
                  : -static_cast<std::int64_t>(magnitude);
    } else {
      value = static_cast<std::int64_t>(magnitude);
    }
  }
  // Assigned only on success; a rejected text leaves the caller's variable untouched.
  out = value;
  return true;
}

}  // namespace

// ---- Integers ----

bool TryStrToInt64(const std::string& text, std::int64_t& out) {
  return TryStrToSigned(text, 64, out);
}

bool TryStrToInt(const std::string& text, std::int32_t& out) {
  std::int64_t value = 0;
  if (!TryStrToSigned(text, 32, value)) return false;
  // The 32-bit range was already checked, so the narrowing loses nothing.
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
  // The longest result, the 64-bit minimum, takes 20 characters, so std::to_chars cannot run out
  // of room. It writes no terminator, hence the pointer pair below.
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
  // Gets the original text, not the trimmed one, so spaces around a number are left to
  // TryStrToFloat.
  if (TryStrToFloat(text, number)) {
    out = number != 0;
    return true;
  }
  return false;
}

// TryStrToBool ignores case, so both spellings read back.
std::string BoolToStr(bool value) { return value ? "True" : "False"; }

}  // namespace plat
