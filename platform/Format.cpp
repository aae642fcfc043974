// SPDX-License-Identifier: MIT
// The settings the texts of platform/Format.h follow; the texts themselves
// are in FormatInteger.cpp, FormatNumber.cpp and FormatDate.cpp.
#include "platform/Format.h"

namespace plat {

// Hands out one object shared by the whole process, made at the first call; a change through the
// reference shows in later calls that read it.
TFormatSettings& FormatSettings() {
  static TFormatSettings settings;
  return settings;
}

}  // namespace plat
