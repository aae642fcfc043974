// SPDX-License-Identifier: MIT
#include "app/ChangeRules.h"

namespace vorn {

namespace {

// Keeps a sheet's results and enabled flags in step with its inputs. ApplyChangeRule takes the one
// input that has just changed, reads its new text from the state, sets the flags and empties the
// results that no longer match. The caller therefore stores the new text before the call. A grade
// or size change empties the metre weight as well as the totals, while a given quantity empties
// the totals only.
void ClearTotals(TWeightSheet& sheet) {
  sheet.TotalWeight.clear();
  sheet.TotalLength.clear();
  sheet.TotalCount.clear();
}

void ClearResults(TWeightSheet& sheet) {
  sheet.MetreWeight.clear();
  ClearTotals(sheet);
}

}  // namespace

bool CanCalculate(const TSheetState& state) {
  return state.HasGrade && !state.Sheet.Diameter.empty() && !state.Sheet.Wall.empty();
}

void ApplyChangeRule(TSheetInput changed, TSheetState& state) {
  TWeightSheet& sheet = state.Sheet;
  switch (changed) {
    case siGrade:
    case siDiameter:
    case siWall:
      state.CalculateEnabled = CanCalculate(state);
      ClearResults(sheet);
      break;
    case siGivenWeight:
      if (!sheet.GivenWeight.empty()) {
        state.GivenLengthEnabled = false;
        state.GivenCountEnabled = false;
      } else {
        state.GivenLengthEnabled = true;
        // Without a piece length the flag keeps its value, so emptying the weight does not open
        // the count.
        if (!sheet.PieceLength.empty()) state.GivenCountEnabled = true;
      }
      ClearTotals(sheet);
      break;
    case siGivenLength:
      if (!sheet.GivenLength.empty()) {
        state.GivenWeightEnabled = false;
        state.GivenCountEnabled = false;
      } else {
        state.GivenWeightEnabled = true;
        if (!sheet.PieceLength.empty()) state.GivenCountEnabled = true;
      }
      ClearTotals(sheet);
      break;
    case siGivenCount:
      state.GivenWeightEnabled = sheet.GivenCount.empty();
      state.GivenLengthEnabled = sheet.GivenCount.empty();
      ClearTotals(sheet);
      break;
    case siPieceLength:
      if (!sheet.PieceLength.empty()) {
        state.GivenCountEnabled = true;
      } else {
        if (!sheet.GivenCount.empty()) {
          // Emptied before the nested call, so that the count's rule sees no text and reopens the
          // weight and the length. That case calls no further rule, so the recursion ends there.
          sheet.GivenCount.clear();
          ApplyChangeRule(siGivenCount, state);
        }
        state.GivenCountEnabled = false;
      }
      break;
  }
}

}  // namespace vorn
