// SPDX-License-Identifier: MIT
#pragma once

#include <string>
#include <string_view>

namespace plat {

// The number texts of the 80-bit extended format (long double), with a given
// decimal separator. Shared by the calculator and the format settings.

// Leading blanks, an optional sign, digits with at most one separator (at
// least a digit or the separator), an optional exponent ("E"/"e", sign,
// digits), trailing blanks; nothing else. So "," reads as 0, "5," as 5, ",5"
// as 0.5, "" fails. Blanks are spaces. The value is the nearest extended
// value; one too large for the extended format fails, one too small reads as
// its nearest (at worst 0). False when the text is not such a number; `out`
// is then left alone.
bool TryParseExtended(std::string_view text, char decimal_separator, long double& out);

// The general form with up to `precision` significant digits (15 for the
// usual form; taken within 1..18): halves away from zero, decided on the
// value's first 18 significant digits; trailing zeros dropped. With the
// value written as 0.d1d2... times 10^E, the text is fixed for E from -3 up
// to `precision` (for 15: a magnitude from 0.0001 up to, not including,
// 10^15), else scientific: "1E-5", "1,5E15" (no "+", no leading zeros in the
// exponent). Zero gives "0"; a negative value has "-" in front. Infinities
// and NaN give "INF", "-INF" and "NAN".
std::string FormatExtendedGeneral(long double value, char decimal_separator, int precision = 15);

// Exactly `decimals` decimals (0..18), halves away from zero, decided on the
// value's first 18 significant digits; "0" for an integer part below 1; no
// grouping, no "+", no padding. Digits beyond the 18th are zeros. A value
// that rounds to zero has no "-". Infinities and NaN as above.
std::string FormatExtendedFixed(long double value, int decimals, char decimal_separator);

}  // namespace plat
