// SPDX-License-Identifier: MIT
#include "platform/Clock.h"

#include <time.h>

#include <utility>

namespace plat {

namespace {

// Supplies local wall-clock time and a millisecond tick count, each from the system unless a
// replacement function is installed. The replacements sit in function-local statics, built on
// first use, so a call during another unit's static initialization finds them ready. Date and Time
// go through Now and therefore follow a replaced clock too.
std::function<TDateTime()>& ClockOverride() {
  static std::function<TDateTime()> now;
  return now;
}

std::function<std::uint32_t()>& TickOverride() {
  static std::function<std::uint32_t()> ticks;
  return ticks;
}

TDateTime SystemNow() {
  timespec now{};
  clock_gettime(CLOCK_REALTIME, &now);
  tm local{};
  localtime_r(&now.tv_sec, &local);
  TDateTime date = 0;
  TDateTime time = 0;
  // A leap second shows as second 60, which no time of day has.
  const int second = local.tm_sec > 59 ? 59 : local.tm_sec;
  const int msec = static_cast<int>(now.tv_nsec / 1000000);
  // tm counts years from 1900 and months from 0: 124 and 2 mean March 2024.
  if (!TryEncodeDate(local.tm_year + 1900, local.tm_mon + 1, local.tm_mday, date)) return 0;
  TryEncodeTime(local.tm_hour, local.tm_min, second, msec, time);
  return date + time;
}

}  // namespace

TDateTime Now() {
  const auto& now = ClockOverride();
  return now ? now() : SystemNow();
}

TDateTime Date() { return DateOf(Now()); }

TDateTime Time() { return TimeOf(Now()); }

std::uint32_t GetTickCount() {
  const auto& ticks = TickOverride();
  if (ticks) return ticks();
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  const auto msecs = static_cast<std::uint64_t>(now.tv_sec) * 1000u +
                     static_cast<std::uint64_t>(now.tv_nsec) / 1000000u;
  // Keeps the low 32 bits, so the count restarts after about 49.7 days.
  return static_cast<std::uint32_t>(msecs);
}

void SetClockForTesting(std::function<TDateTime()> now) { ClockOverride() = std::move(now); }

void SetTickCountForTesting(std::function<std::uint32_t()> ticks) {
  TickOverride() = std::move(ticks);
}

}  // namespace plat
