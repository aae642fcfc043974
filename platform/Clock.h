// SPDX-License-Identifier: MIT
#pragma once

#include <cstdint>
#include <functional>

#include "platform/DateTime.h"

namespace plat {

// The local date and time now, with milliseconds.
TDateTime Now();
TDateTime Date();  // today at midnight
TDateTime Time();  // the time of day alone

// Milliseconds since some fixed moment; wraps at 2^32 like the system counter.
std::uint32_t GetTickCount();

// Tests replace the clock and the tick counter; an empty function restores
// the system's.
void SetClockForTesting(std::function<TDateTime()> now);
void SetTickCountForTesting(std::function<std::uint32_t()> ticks);

}  // namespace plat
