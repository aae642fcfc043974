// SPDX-License-Identifier: MIT
#include "calc/WeightCalculation.h"

#include <cmath>
#include <string>

#include "calc/NumberText.h"
#include "platform/Errors.h"

namespace vorn {

namespace {

// The constants are held in the extended format; pi is the short value the
// weights have always been computed with, not pi to full precision.
constexpr long double kPi = 3.1415926L;
constexpr long double kScale = 0.000001L;
constexpr long double kHalf = 2;
constexpr long double kThousand = 1000;
constexpr long double kThousandth = 0.001L;

// The arithmetic checks what the floating-point unit would trap: a result
// out of range, and division by zero, which the plain operators would turn
// into infinities and NaNs written into the fields.
long double Checked(long double result) {
  if (std::isnan(result)) throw plat::EInvalidOp();
  if (std::isinf(result)) throw EOverflow();
  return result;
}

long double Mul(long double a, long double b) { return Checked(a * b); }

long double Sub(long double a, long double b) { return Checked(a - b); }

long double Div(long double a, long double b) {
  if (b == 0) {
    if (a == 0) throw plat::EInvalidOp();
    throw plat::EZeroDivide();
  }
  return Checked(a / b);
}

// Rounds a result to double precision where the value is kept as a double.
long double StoreDouble(long double value) {
  const double stored = static_cast<double>(value);
  if (std::isinf(stored)) throw EOverflow();
  return stored;
}

void ToggleWeightUnit(std::string& unit, std::string& weight) {
  if (IsKilograms(unit)) {
    unit = kTonnes;
    if (!weight.empty()) weight = FormatGeneral(Mul(ParseNumber(weight), kThousandth));
  } else {
    unit = kKilograms;
    if (!weight.empty()) weight = FormatGeneral(Mul(ParseNumber(weight), kThousand));
  }
}

}  // namespace

TCalculateOutcome Calculate(TWeightSheet& sheet, double density) {
  // Size check: a wall of exactly half the diameter (a solid bar) passes.
  const long double t = ParseNumber(sheet.Wall);
  const long double d = ParseNumber(sheet.Diameter);
  if (t > d / kHalf) return coSizeError;

  // Weight of one metre, in exactly this order of operations; the two texts
  // read the same as in the size check.
  long double w = Mul(Checked(static_cast<long double>(density)), kPi);
  w = Mul(w, t);
  w = Mul(w, Sub(d, t));
  w = StoreDouble(Mul(w, kScale));
  sheet.MetreWeight = FormatFixed(w, 3);

  // Batch from length or count; a given length wins over the count. The
  // length is kept as a double whichever gave it, the count too.
  long double l = 0;
  if (!sheet.GivenCount.empty()) {
    const long double count = ParseNumber(sheet.GivenCount);
    l = StoreDouble(Mul(count, Div(ParseNumber(sheet.PieceLength), kThousand)));
  }
  if (!sheet.GivenLength.empty()) l = StoreDouble(ParseNumber(sheet.GivenLength));
  if (l != 0) {
    // The weight of one metre as shown, to three decimals, not w.
    const long double m = StoreDouble(Mul(ParseNumber(sheet.MetreWeight), l));
    sheet.TotalWeight = FormatFixed(m, 1);
    sheet.TotalLength = FormatGeneral(l);
    // Tonnes come from the kilogram text to one decimal.
    if (!IsKilograms(sheet.TotalWeightUnit)) {
      sheet.TotalWeight = FormatGeneral(Mul(ParseNumber(sheet.TotalWeight), kThousandth));
    }
  }

  // Batch from weight, overwriting what the length or count gave.
  if (!sheet.GivenWeight.empty()) {
    long double x = 0;
    if (IsKilograms(sheet.GivenWeightUnit)) {
      const long double weight = ParseNumber(sheet.GivenWeight);
      x = Div(weight, ParseNumber(sheet.MetreWeight));
    } else {
      const long double kilograms = Mul(ParseNumber(sheet.GivenWeight), kThousand);
      x = Div(kilograms, ParseNumber(sheet.MetreWeight));
    }
    x = StoreDouble(x);
    sheet.TotalLength = FormatFixed(x, 1);
    if (IsKilograms(sheet.GivenWeightUnit) == IsKilograms(sheet.TotalWeightUnit)) {
      sheet.TotalWeight = sheet.GivenWeight;
    } else if (IsKilograms(sheet.GivenWeightUnit)) {
      sheet.TotalWeight = FormatGeneral(Div(ParseNumber(sheet.GivenWeight), kThousand));
    } else {
      sheet.TotalWeight = FormatGeneral(Mul(ParseNumber(sheet.GivenWeight), kThousand));
    }
  }

  // Number of pipes, from the total length as shown.
  if (!sheet.PieceLength.empty() && !sheet.TotalLength.empty()) {
    const long double total = ParseNumber(sheet.TotalLength);
    const long double n = StoreDouble(Div(total, Div(ParseNumber(sheet.PieceLength), kThousand)));
    sheet.TotalCount = FormatFixed(n, 1);
  }
  return coDone;
}

void ToggleGivenWeightUnit(TWeightSheet& sheet) {
  ToggleWeightUnit(sheet.GivenWeightUnit, sheet.GivenWeight);
}

void ToggleTotalWeightUnit(TWeightSheet& sheet) {
  ToggleWeightUnit(sheet.TotalWeightUnit, sheet.TotalWeight);
}

}  // namespace vorn
