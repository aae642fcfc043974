// SPDX-License-Identifier: MIT
#pragma once

#include <cstdint>

#include "calc/TWeightSheet.h"

namespace vorn {

// The main window's inputs whose change runs a rule.
enum TSheetInput : std::uint8_t {
  siGrade,        // ComboBox1
  siDiameter,     // Edit7
  siWall,         // Edit8
  siPieceLength,  // Edit9
  siGivenWeight,  // Edit1
  siGivenLength,  // Edit2
  siGivenCount,   // Edit10
};

// What the change rules look at and change: the sheet's texts, whether a
// grade is chosen, which of the three given quantities may be typed into
// and whether "Расчитать" is enabled.
struct TSheetState {
  TWeightSheet Sheet;
  bool HasGrade = false;
  bool GivenWeightEnabled = true;  // Edit1
  bool GivenLengthEnabled = true;  // Edit2
  bool GivenCountEnabled = false;  // Edit10
  bool CalculateEnabled = false;   // SpeedButton1
};

// "Расчитать" is enabled exactly when a grade, a diameter and a wall are
// given.
bool CanCalculate(const TSheetState& state);

// Runs the rule of an input whose text has just changed (its new text is in
// the state), and the rules of what that rule empties in turn:
// - a grade, a diameter or a wall: the command is enabled or not, and the
//   four results are emptied;
// - a given weight or length: while it has a text, the other one and the
//   count are closed; emptied, the other one opens, and so does the count
//   when a piece length is given; the three total results are emptied;
// - a given count: while it has a text, the weight and the length are
//   closed; the three total results are emptied;
// - a piece length: the count opens; emptied, the count is emptied (its own
//   rule runs) and closed.
void ApplyChangeRule(TSheetInput changed, TSheetState& state);

}  // namespace vorn
