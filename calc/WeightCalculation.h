// SPDX-License-Identifier: MIT
#pragma once

#include <cstdint>

#include "calc/TWeightSheet.h"

namespace vorn {

// How "Расчитать" ended when it raised nothing.
enum TCalculateOutcome : std::uint8_t {
  coDone,       // the results are written
  coSizeError,  // the wall is thicker than half the diameter; nothing changed
};

// Computes the weight of one metre and the batch values from the sheet's
// given texts and the grade's density (kg/m3), writing them as texts. Reads
// back the texts it has just written, so shown rounding feeds later results.
// Requires Diameter and Wall not empty. Throws plat::EConvertError
// "'<text>' is not a valid floating point value", plat::EZeroDivide
// "Floating point division by zero", plat::EInvalidOp
// "Invalid floating point operation" (zero by zero) or EOverflow
// "Floating point overflow"; what was written before the failing step stays.
TCalculateOutcome Calculate(TWeightSheet& sheet, double density);

// The unit button beside the given weight: "кг." becomes "тн." and the
// weight is divided by 1000; any other unit becomes "кг." and the weight is
// multiplied by 1000. An empty weight stays empty. Throws as Calculate; the
// new unit is then already written.
void ToggleGivenWeightUnit(TWeightSheet& sheet);

// The same for the result weight and its unit.
void ToggleTotalWeightUnit(TWeightSheet& sheet);

}  // namespace vorn
