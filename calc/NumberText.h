// SPDX-License-Identifier: MIT
#pragma once

#include <string>
#include <string_view>

#include "platform/Errors.h"

namespace vorn {

// Overflow is plat::EOverflow, raised where an unchecked result would put
// "INF" into a field.
using plat::EOverflow;

// The calculator's numbers always use the comma, whatever the regional
// settings say.
inline constexpr char kDecimalComma = ',';

// Reads a number text with the comma as the decimal separator into the
// extended format. Throws plat::EConvertError
// "'<text>' is not a valid floating point value" for anything else, the
// empty text included.
long double ParseNumber(std::string_view text);

// Exactly `decimals` decimals, halves away from zero ("0,3" for 0.25).
std::string FormatFixed(long double value, int decimals);

// The general form with up to 15 significant digits ("0,0001", "1E-5").
std::string FormatGeneral(long double value);

}  // namespace vorn
