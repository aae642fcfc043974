// SPDX-License-Identifier: MIT
// The main window's change rules as a function of the sheet, without a window.
#include <gtest/gtest.h>

#include <ostream>
#include <string>

#include "app/ChangeRules.h"

namespace vorn {
namespace {

// A sheet with every result filled and the given quantities as named.
TSheetState Filled(const char* piece_length, const char* weight, const char* length,
                   const char* count) {
  TSheetState state;
  state.HasGrade = true;
  state.Sheet.Diameter = "57";
  state.Sheet.Wall = "3,5";
  state.Sheet.PieceLength = piece_length;
  state.Sheet.GivenWeight = weight;
  state.Sheet.GivenLength = length;
  state.Sheet.GivenCount = count;
  state.Sheet.MetreWeight = "4,62";
  state.Sheet.TotalWeight = "1";
  state.Sheet.TotalLength = "2";
  state.Sheet.TotalCount = "3";
  state.GivenWeightEnabled = state.GivenLengthEnabled = true;
  // The count can be open only while there is a piece length, so "6000" starts it open and ""
  // starts it closed. Weight and length start open whatever text they hold, as just after an edit
  // and before the rule has run.
  state.GivenCountEnabled = !state.Sheet.PieceLength.empty();
  state.CalculateEnabled = true;
  return state;
}

// One row: the sheet with the edited text already in place, the input reported as changed, and
// what must hold once the rule has run. Rows are filled by position, so the order of the bool
// members must match the table: weight, length, count, command, metre weight kept, totals kept.
struct TRuleCase {
  const char* Name;
  TSheetState Before;
  TSheetInput Changed;
  // Afterwards: weight, length and count open; the command; the results and
  // the count's text kept.
  bool Weight, Length, Count, Calculate;
  bool MetreKept, TotalsKept;
  const char* GivenCount;
};

// GoogleTest finds this overload by argument lookup and prints the row's name on a failure instead
// of the raw bytes of the struct.
void PrintTo(const TRuleCase& each, std::ostream* out) { *out << each.Name; }

// Only the text is emptied; the enabled flags stay as they were. Without(Filled("6000", "", "",
// "10"), &TWeightSheet::PieceLength) therefore still has its count open, and the row can show that
// the rule closes it.
TSheetState Without(TSheetState state, std::string TWeightSheet::*text) {
  state.Sheet.*text = "";
  return state;
}
// The fields open before the change, as the last change left them.
TSheetState Open(TSheetState state, bool weight, bool length, bool count) {
  state.GivenWeightEnabled = weight;
  state.GivenLengthEnabled = length;
  state.GivenCountEnabled = count;
  return state;
}
TSheetState NoGrade(TSheetState state) {
  state.HasGrade = false;
  return state;
}

class ChangeRules : public ::testing::TestWithParam<TRuleCase> {};

TEST_P(ChangeRules, Apply) {
  const TRuleCase& c = GetParam();
  // The rule changes the sheet in place, so it gets a copy and c.Before remains for the
  // comparisons below.
  TSheetState state = c.Before;
  ApplyChangeRule(c.Changed, state);
  EXPECT_EQ(state.GivenWeightEnabled, c.Weight);
  EXPECT_EQ(state.GivenLengthEnabled, c.Length);
  EXPECT_EQ(state.GivenCountEnabled, c.Count);
  EXPECT_EQ(state.CalculateEnabled, c.Calculate);
  EXPECT_EQ(state.Sheet.MetreWeight, c.MetreKept ? "4,62" : "");
  EXPECT_EQ(state.Sheet.TotalWeight, c.TotalsKept ? "1" : "");
  EXPECT_EQ(state.Sheet.TotalLength, c.TotalsKept ? "2" : "");
  EXPECT_EQ(state.Sheet.TotalCount, c.TotalsKept ? "3" : "");
  EXPECT_EQ(state.Sheet.GivenCount, c.GivenCount);
  // The inputs a rule never writes.
  EXPECT_EQ(state.Sheet.Diameter, c.Before.Sheet.Diameter);
  EXPECT_EQ(state.Sheet.GivenWeight, c.Before.Sheet.GivenWeight);
  EXPECT_EQ(state.Sheet.GivenLength, c.Before.Sheet.GivenLength);
}

// A changed grade, diameter or wall empties the metre weight and the totals; a changed weight,
// length or count empties the totals alone. A changed piece length keeps the results unless it
// takes a given count with it: with "10" given, emptying "6000" clears the count and the totals,
// while without a count the results stay.
const TRuleCase kCases[] = {
    {"AGradeDiameterAndWallEnableTheCommand", Filled("", "", "", ""), siWall, true, true, false,
     true, false, false, ""},
    {"NoGradeDisablesIt", NoGrade(Filled("", "", "", "")), siGrade, true, true, false, false, false,
     false, ""},
    {"NoDiameterDisablesIt", Without(Filled("", "", "", ""), &TWeightSheet::Diameter), siDiameter,
     true, true, false, false, false, false, ""},
    {"NoWallDisablesIt", Without(Filled("6000", "", "", ""), &TWeightSheet::Wall), siWall, true,
     true, true, false, false, false, ""},
    {"AGivenWeightClosesLengthAndCount", Filled("6000", "5", "", ""), siGivenWeight, true, false,
     false, true, true, false, ""},
    {"AnEmptiedWeightOpensLengthAndCount", Open(Filled("6000", "", "", ""), true, false, false),
     siGivenWeight, true, true, true, true, true, false, ""},
    {"AnEmptiedWeightWithoutPieceLengthKeepsTheCountClosed", Filled("", "", "", ""), siGivenWeight,
     true, true, false, true, true, false, ""},
    {"AGivenLengthClosesWeightAndCount", Filled("6000", "", "100", ""), siGivenLength, false, true,
     false, true, true, false, ""},
    {"AnEmptiedLengthOpensWeightAndCount", Open(Filled("6000", "", "", ""), false, true, false),
     siGivenLength, true, true, true, true, true, false, ""},
    {"AGivenCountClosesWeightAndLength", Filled("6000", "", "", "10"), siGivenCount, false, false,
     true, true, true, false, "10"},
    {"AnEmptiedCountOpensThem", Open(Filled("6000", "", "", ""), false, false, true), siGivenCount,
     true, true, true, true, true, false, ""},
    {"APieceLengthOpensTheCountAndKeepsTheResults",
     Open(Filled("6000", "", "", ""), true, true, false), siPieceLength, true, true, true, true,
     true, true, ""},
    {"AnEmptiedPieceLengthEmptiesTheCountWhichOpensTheOthers",
     Without(Filled("6000", "", "", "10"), &TWeightSheet::PieceLength), siPieceLength, true, true,
     false, true, true, false, ""},
    {"AnEmptiedPieceLengthWithoutCountKeepsTheResults", Filled("", "", "", ""), siPieceLength, true,
     true, false, true, true, true, ""},
};

// The row's name becomes the test's suffix, as in Table/ChangeRules.Apply/NoGradeDisablesIt, so
// names must be unique and made of letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(Table, ChangeRules, ::testing::ValuesIn(kCases),
                         [](const auto& each) { return std::string(each.param.Name); });

}  // namespace
}  // namespace vorn
