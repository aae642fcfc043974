// SPDX-License-Identifier: MIT
#pragma once

#include <cstdint>
#include <string>

namespace ilvar {

// Eight characters that differ from code to code within a process and, over
// processes, from hour to hour: three base-62 digits of the hours since
// 1 November 2000 00:00 local time, two of the seconds within the hour, and
// three of the centisecond times 1922 plus a process-wide counter. The
// counter starts at the first code from the clock (minutes since midnight)
// and then counts every code, wrapping from 3843 to 0. The clock is the
// runtime layer's (plat::Now), which tests can set.
std::string UniqueCode();

// `value` as `digits` base-62 digits over "0-9A-Za-z", most significant
// first, taken modulo 62 to the power of `digits` (a negative value is
// taken modulo too). Codes use 2 and 3 digits; 0 or fewer digits give "".
std::string EncodeBase62(std::int32_t value, int digits);

// Puts the counter of UniqueCode back to "not started", as at program
// start; for tests only.
void ResetUniqueCodeCounterForTesting();

}  // namespace ilvar
