// SPDX-License-Identifier: MIT
#include "engine/UniqueCode.h"

#include "platform/Clock.h"
#include "platform/DateTime.h"

namespace ilvar {

namespace {

// Builds eight-character codes by joining three fixed-width base-62 numbers: hours, seconds within
// the hour, and centiseconds mixed with a counter. One clock reading feeds all three, while the
// counter lives in a function static and persists between calls, so successive codes taken within
// one centisecond still differ. EncodeBase62 pads or wraps each number to its width, which keeps
// the length constant.
constexpr char kBase62Digits[] = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";
// The counter shares the last three digits with the centisecond times 1922:
// 99 * 1922 + 3843 still fits them.
constexpr std::int32_t kCounterLimit = 62 * 62;
constexpr std::int32_t kCentisecondFactor = 1922;

struct TUniqueCodeCounter {
  std::int32_t Value = 0;
  bool Started = false;
};

TUniqueCodeCounter& Counter() {
  static TUniqueCodeCounter counter;
  return counter;
}

}  // namespace

std::string EncodeBase62(std::int32_t value, int digits) {
  if (digits <= 0) return {};
  std::int64_t modulus = 1;
  // Growth stops at 62^7, the first power above 2^40, so a large digit count cannot overflow the
  // product.
  for (int i = 0; i < digits && modulus <= (std::int64_t{1} << 40); ++i) modulus *= 62;
  std::int64_t rest = value % modulus;
  if (rest < 0) rest += modulus;
  std::string text(static_cast<std::size_t>(digits), '0');
  // Fills from the right over a text of zeros: 307 in two digits leaves 59, then 4, giving "4x".
  for (int i = digits - 1; i >= 0 && rest > 0; --i) {
    text[static_cast<std::size_t>(i)] = kBase62Digits[rest % 62];
    rest /= 62;
  }
  return text;
}

std::string UniqueCode() {
  // One reading of the clock serves the date and every part of the time.
  const plat::TDateTime now = plat::Now();
  const plat::TTimeStamp stamp = plat::DateTimeToTimeStamp(now);
  const int msec = stamp.Time % 1000;
  const int second = stamp.Time / 1000 % 60;
  const int minute = stamp.Time / 60000 % 60;
  const int hour = stamp.Time / 3600000;
  TUniqueCodeCounter& counter = Counter();
  if (!counter.Started) {
    // At most 1439, so the first value is below the limit.
    counter.Value = hour * 60 + minute;
    counter.Started = true;
  } else {
    ++counter.Value;
  }
  if (counter.Value >= kCounterLimit) counter.Value = 0;
  plat::TDateTime start = 0;
  plat::TryEncodeDate(2000, 11, 1, start);
  const std::int32_t days = stamp.Date - plat::DateTimeToTimeStamp(start).Date;
  return EncodeBase62(days * 24 + hour, 3) + EncodeBase62(minute * 60 + second, 2) +
         EncodeBase62((msec / 10) * kCentisecondFactor + counter.Value, 3);
}

void ResetUniqueCodeCounterForTesting() { Counter() = {}; }

}  // namespace ilvar
