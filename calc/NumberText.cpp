// SPDX-License-Identifier: MIT
#include "calc/NumberText.h"

#include "platform/FloatText.h"

namespace vorn {

// Turns the calculator's texts into extended-precision numbers and back, with kDecimalComma in
// both directions so that results written to a field can be parsed again by later steps.
long double ParseNumber(std::string_view text) {
  long double value = 0;
  if (!plat::TryParseExtended(text, kDecimalComma, value)) {
    throw plat::EConvertError("'" + std::string(text) + "' is not a valid floating point value");
  }
  return value;
}

std::string FormatFixed(long double value, int decimals) {
  return plat::FormatExtendedFixed(value, decimals, kDecimalComma);
}

std::string FormatGeneral(long double value) {
  return plat::FormatExtendedGeneral(value, kDecimalComma, 15);
}

}  // namespace vorn
