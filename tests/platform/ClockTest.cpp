// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>
#include <stdlib.h>
#include <time.h>

#include <cmath>
#include <string>

#include "platform/Clock.h"

namespace {

// Restores the system clock and the process time zone after each test.
class ClockTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const char* tz = getenv("TZ");
    // Kept apart from the text, because a TZ that is set but empty and one that is unset must be
    // put back differently.
    had_tz_ = tz != nullptr;
    if (had_tz_) old_tz_ = tz;
  }
  void TearDown() override {
    // An empty function removes the override. The one in the first test captures that test's
    // locals by reference, so it must not outlive them.
    plat::SetClockForTesting({});
    plat::SetTickCountForTesting({});
    if (had_tz_)
      setenv("TZ", old_tz_.c_str(), 1);
    else
      unsetenv("TZ");
    // The C library rereads TZ here; changing the environment alone may leave the old zone in
    // force.
    tzset();
  }

  bool had_tz_ = false;
  std::string old_tz_;
};

TEST_F(ClockTest, FixedMomentSplitsIntoDateAndTime) {
  plat::TDateTime moment = 0;
  plat::TDateTime time = 0;
  ASSERT_TRUE(plat::TryEncodeDate(2024, 2, 29, moment));
  ASSERT_TRUE(plat::TryEncodeTime(13, 45, 30, 250, time));
  plat::SetClockForTesting([&] { return moment + time; });
  EXPECT_DOUBLE_EQ(moment + time, plat::Now());
  EXPECT_DOUBLE_EQ(moment, plat::Date());
  // Adding the time to a day number in the tens of thousands costs it low bits, so it is compared
  // loosely: 1e-9 of a day is under 0.1 ms.
  EXPECT_NEAR(time, plat::Time(), 1e-9);
  int h, m, s, ms;
  plat::DecodeTime(plat::Time(), h, m, s, ms);
  EXPECT_EQ(13, h);
  EXPECT_EQ(45, m);
  EXPECT_EQ(30, s);
  EXPECT_EQ(250, ms);
}

TEST_F(ClockTest, SystemClockGivesLocalTimeWithMilliseconds) {
  // A zone twelve hours from UTC shows whether the clock is local or not.
  setenv("TZ", "UTC-12", 1);
  tzset();
  timespec before{};
  clock_gettime(CLOCK_REALTIME, &before);
  const plat::TDateTime now = plat::Now();
  timespec after{};
  clock_gettime(CLOCK_REALTIME, &after);
  // 25569 is 1 January 1970 in days since 30 December 1899.
  const auto as_local = [](const timespec& t) {
    // POSIX counts zone offsets westward, so "UTC-12" is twelve hours ahead and the hours are
    // added. The integer division drops what is below a millisecond: 1999999 ns counts as 1 ms.
    return 25569.0 + (static_cast<double>(t.tv_sec) + 12 * 3600.0 +
                      static_cast<double>(t.tv_nsec / 1000000) / 1000.0) /
                         86400.0;
  };
  // Half a millisecond as a fraction of a day, to absorb rounding in the doubles.
  const double tolerance = 0.5 / 86400000.0;
  EXPECT_GE(now, as_local(before) - tolerance);
  EXPECT_LE(now, as_local(after) + tolerance);
  EXPECT_DOUBLE_EQ(std::floor(now), plat::Date());
}

TEST_F(ClockTest, TickCountRunsForwardAndCanBeFixed) {
  const std::uint32_t first = plat::GetTickCount();
  timespec pause{0, 20 * 1000 * 1000};
  nanosleep(&pause, nullptr);
  const std::uint32_t second = plat::GetTickCount();
  // Unsigned difference, so a wrap between the two reads still counts right.
  EXPECT_GE(static_cast<std::uint32_t>(second - first), 20u);
  // A count that ran backwards by one would give 4294967295 here, so the upper bound catches it
  // where the lower one would not.
  EXPECT_LT(static_cast<std::uint32_t>(second - first), 60000u);
  plat::SetTickCountForTesting([] { return 0xFFFFFFF0u; });
  EXPECT_EQ(0xFFFFFFF0u, plat::GetTickCount());
  plat::SetTickCountForTesting({});
  EXPECT_NE(0xFFFFFFF0u, plat::GetTickCount());
}

}  // namespace
