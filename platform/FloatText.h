#pragma once

#include <string>
#include <string_view>

namespace plat {

// The number texts of the 80-bit extended format (long double), with a given
// decimal separator. Shared by the calculator and the format settings.

// Leading blanks, an optional sign, digits with at most one separator (at
// least a digit or the separator), an optional exponent ("E"/"e", sign,
// digits), trailing blanks; nothing else. So "," reads as 0, "5," as 5, ",5"
// as 0.5, "" fails. False when the text is not such a number.
bool TryParseExtended(std::string_view text, char decimal_separator, long double& out);

// The general form with up to `precision` significant digits (15 for the
// usual form): halves away from zero, decided on the value's first 18
// significant digits; trailing zeros dropped; fixed notation for a magnitude
// from 0.0001 up to 10^15, else "1E-5" / "1E15" style.
std::string FormatExtendedGeneral(long double value, char decimal_separator, int precision = 15);

// Exactly `decimals` decimals, halves away from zero, decided on the value's
// first 18 significant digits; no grouping, no "+".
std::string FormatExtendedFixed(long double value, int decimals, char decimal_separator);

}  // namespace plat
