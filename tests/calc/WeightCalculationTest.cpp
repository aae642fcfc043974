// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>

#include <ostream>
#include <string>

#include "calc/NumberText.h"
#include "calc/WeightCalculation.h"
#include "platform/Errors.h"

namespace vorn {

// Prints a sheet field by field so a failed comparison shows what differs.
void PrintTo(const TWeightSheet& s, std::ostream* os) {
  *os << "{D=" << s.Diameter << " W=" << s.Wall << " PL=" << s.PieceLength
      << " GW=" << s.GivenWeight << " GWU=" << s.GivenWeightUnit << " GL=" << s.GivenLength
      << " GC=" << s.GivenCount << " MW=" << s.MetreWeight << " TW=" << s.TotalWeight
      << " TWU=" << s.TotalWeightUnit << " TL=" << s.TotalLength << " TC=" << s.TotalCount << "}";
}

// Compares texts, not numbers, so "4618" and "4618,0" differ. A field added to the sheet must be
// added here and in PrintTo, or the tests will not notice a change in it.
bool operator==(const TWeightSheet& a, const TWeightSheet& b) {
  return a.Diameter == b.Diameter && a.Wall == b.Wall && a.PieceLength == b.PieceLength &&
         a.GivenWeight == b.GivenWeight && a.GivenWeightUnit == b.GivenWeightUnit &&
         a.GivenLength == b.GivenLength && a.GivenCount == b.GivenCount &&
         a.MetreWeight == b.MetreWeight && a.TotalWeight == b.TotalWeight &&
         a.TotalWeightUnit == b.TotalWeightUnit && a.TotalLength == b.TotalLength &&
         a.TotalCount == b.TotalCount;
}

}  // namespace vorn

namespace {

using vorn::TWeightSheet;

// Unit captions are compared byte for byte. The plain text "kg" used in some cases below is a
// different string and takes the unknown-unit path.
const std::string kg = "\xEA\xE3.";
const std::string tn = "\xF2\xED.";
constexpr double kSteel = 7850;

// Filled by position in the case tables, so reordering these members silently shifts every case.
struct TInput {
  std::string diameter, wall, piece_length;
  std::string given_weight, given_unit, given_length, given_count;
  // The unit the total is wanted in; given_unit is the one given_weight is typed in. The two are
  // independent.
  std::string total_unit;
};

// Leaves the four result texts at their defaults, so whatever appears in them after a run was
// written by that run.
TWeightSheet SheetOf(const TInput& in) {
  TWeightSheet s;
  s.Diameter = in.diameter;
  s.Wall = in.wall;
  s.PieceLength = in.piece_length;
  s.GivenWeight = in.given_weight;
  s.GivenWeightUnit = in.given_unit;
  s.GivenLength = in.given_length;
  s.GivenCount = in.given_count;
  s.TotalWeightUnit = in.total_unit;
  return s;
}

// Expected result texts in the order Calculate's results are listed; an empty one means that the
// field must still be empty after the run.
struct TResults {
  std::string metre_weight, total_weight, total_length, total_count;
};

// Takes the sheet by value and replaces only the results. The inputs stay part of the expected
// sheet, so the comparison also fails if a run alters one of them.
TWeightSheet WithResults(TWeightSheet s, const TResults& r) {
  s.MetreWeight = r.metre_weight;
  s.TotalWeight = r.total_weight;
  s.TotalLength = r.total_length;
  s.TotalCount = r.total_count;
  return s;
}

struct TCalculateCase {
  const char* name;
  TInput input;
  TResults expected;
};

// Each step works on the rounded text of the step before. 4 pieces of 11500 make 46 metres, 46 *
// 31.517 = 1449.782 is rounded to 1449,8 kilograms, and only then becomes 1,4498 tonnes.
TEST(WeightCalculation, CalculateGivesTheWorkedResults) {
  // The given fields apply in rising priority: count, then length, then weight. With 1 tonne, 1000
  // metres and 10 pieces all given, the weight decides: 1000 / 4.618 = 216,5 metres, and 216.5 *
  // 1000 / 6000 = 36,1 pieces.
  const TCalculateCase cases[] = {
      {"thin wall", {"57", "3,5", "", "", tn, "", "", tn}, {"4,618", "", "", ""}},
      {"wall of half the diameter", {"57", "28,5", "", "", tn, "", "", tn}, {"20,031", "", "", ""}},
      {"lone commas read as zero", {",", ",", "", "", tn, "", "", tn}, {"0,000", "", "", ""}},
      {"length in kilograms uses the shown metre weight",
       {"57", "3,5", "", "", tn, "1000", "", kg},
       {"4,618", "4618,0", "1000", ""}},
      {"length in tonnes",
       {"57", "3,5", "", "", tn, "1000", "", tn},
       {"4,618", "4,618", "1000", ""}},
      {"count times piece length",
       {"57", "3,5", "6000", "", tn, "", "10", kg},
       {"4,618", "277,1", "60", "10,0"}},
      {"count in tonnes from the kilogram text",
       {"219", "6", "11500", "", tn, "", "4", tn},
       {"31,517", "1,4498", "46", "4,0"}},
      {"tonnes given, kilograms shown",
       {"57", "3,5", "6000", "1", tn, "", "", kg},
       {"4,618", "1000", "216,5", "36,1"}},
      {"same unit copies the given text",
       {"57", "3,5", "6000", "1,50", tn, "", "", tn},
       {"4,618", "1,50", "324,8", "54,1"}},
      {"kilograms given, tonnes shown",
       {"57", "3,5", "", "500", kg, "", "", tn},
       {"4,618", "0,5", "108,3", ""}},
      {"kilograms given and shown",
       {"57", "3,5", "", "500", kg, "", "", kg},
       {"4,618", "500", "108,3", ""}},
      {"zero length writes no batch",
       {"57", "3,5", "6000", "", tn, "0", "", kg},
       {"4,618", "", "", ""}},
      {"given length wins over the count",
       {"57", "3,5", "6000", "", tn, "120", "10", kg},
       {"4,618", "554,2", "120", "20,0"}},
      {"given weight overwrites the length",
       {"57", "3,5", "6000", "1", tn, "1000", "10", kg},
       {"4,618", "1000", "216,5", "36,1"}},
      {"count without a given length uses piece length in metres",
       {"57", "3,5", "11500", "", tn, "", "3", kg},
       {"4,618", "159,3", "34,5", "3,0"}},
      // A hand-edited unit text counts as tonnes on both sides.
      {"unknown total unit is tonnes",
       {"57", "3,5", "", "", tn, "1000", "", "kg"},
       {"4,618", "4,618", "1000", ""}},
      {"unknown given unit is tonnes",
       {"57", "3,5", "", "2", "?", "", "", tn},
       {"4,618", "2", "433,1", ""}},
      {"unknown given unit against kilograms",
       {"57", "3,5", "", "2", "?", "", "", kg},
       {"4,618", "2000", "433,1", ""}},
  };
  for (const TCalculateCase& c : cases) {
    TWeightSheet sheet = SheetOf(c.input);
    EXPECT_EQ(vorn::coDone, vorn::Calculate(sheet, kSteel)) << c.name;
    // The expected sheet is built afresh from the inputs, not from the sheet that was just
    // calculated.
    EXPECT_EQ(WithResults(SheetOf(c.input), c.expected), sheet) << c.name;
  }
}

TEST(WeightCalculation, CalculateClearsNothingItDoesNotWrite) {
  // No given field: only the metre weight and the count from the shown length.
  TWeightSheet sheet = SheetOf({"57", "3,5", "6000", "", tn, "", "", kg});
  sheet.TotalWeight = "old";
  // The count is taken from this shown length although no length was given: 12 * 1000 / 6000 =
  // 2,0.
  sheet.TotalLength = "12";
  sheet.TotalCount = "old";
  // Copied before the run, so the old total weight and the length 12 are expected to survive it.
  TWeightSheet expected = sheet;
  expected.MetreWeight = "4,618";
  expected.TotalCount = "2,0";
  EXPECT_EQ(vorn::coDone, vorn::Calculate(sheet, kSteel));
  EXPECT_EQ(expected, sheet);
}

// Half of 57 is 28,5, which the table above accepts; 28,6 is the first step beyond it. The size
// check returns a code instead of throwing and comes before any write.
TEST(WeightCalculation, WallThickerThanHalfTheDiameterChangesNothing) {
  TWeightSheet sheet = SheetOf({"57", "28,6", "6000", "1", tn, "", "", kg});
  // All four results are filled beforehand, so clearing one would show up as well as overwriting
  // one.
  sheet.MetreWeight = "1,000";
  sheet.TotalWeight = "2";
  sheet.TotalLength = "3";
  sheet.TotalCount = "4";
  const TWeightSheet before = sheet;
  EXPECT_EQ(vorn::coSizeError, vorn::Calculate(sheet, kSteel));
  EXPECT_EQ(before, sheet);
}

struct TFailureCase {
  const char* name;
  TInput input;
  // Set per case because a zero density is what brings the metre weight to zero with a valid
  // section.
  double density;
  const char* message;
  // The results already stored when the error was raised. Calculate does not roll them back.
  TResults written;
};

// The prefix tells which exception type was caught, so the right text under the wrong type still
// fails. The sheet is passed by reference to let the caller inspect what was written. Calculate's
// return code is dropped, so a size error would read as "no error".
std::string FailureOf(TWeightSheet& sheet, double density) {
  try {
    vorn::Calculate(sheet, density);
  } catch (const plat::EConvertError& e) {
    return "convert: " + e.Message();
  } catch (const plat::EZeroDivide& e) {
    return "zero divide: " + e.Message();
  } catch (const plat::EInvalidOp& e) {
    return "invalid op: " + e.Message();
  } catch (const vorn::EOverflow& e) {
    return "overflow: " + e.Message();
  }
  return "no error";
}

// The written texts pin down the order of the steps: metre weight, length from the count, given
// length, given weight, and last the number of pieces. Moving a step changes what remains on the
// sheet after a failure.
TEST(WeightCalculation, FailuresKeepWhatWasWrittenBeforeThem) {
  // Divisors are the rounded texts: 1 by 0,01 weighs about 0.00024 per metre, shows as 0,000 and
  // so divides by zero. A nonzero value over zero raises EZeroDivide, while zero over zero raises
  // EInvalidOp.
  const TFailureCase cases[] = {
      {"pasted wall",
       {"57", "3.5", "", "", tn, "", "", tn},
       kSteel,
       "convert: '3.5' is not a valid floating point value",
       {"", "", "", ""}},
      {"pasted diameter",
       {"5 7", "3,5", "", "", tn, "", "", tn},
       kSteel,
       "convert: '5 7' is not a valid floating point value",
       {"", "", "", ""}},
      {"count without piece length",
       {"57", "3,5", "", "", tn, "", "10", kg},
       kSteel,
       "convert: '' is not a valid floating point value",
       {"4,618", "", "", ""}},
      {"pasted given length",
       {"57", "3,5", "", "", tn, "1e", "", kg},
       kSteel,
       "convert: '1e' is not a valid floating point value",
       {"4,618", "", "", ""}},
      {"pasted given weight",
       {"57", "3,5", "", "1 t", tn, "1000", "", kg},
       kSteel,
       "convert: '1 t' is not a valid floating point value",
       {"4,618", "4618,0", "1000", ""}},
      {"zero piece length",
       {"57", "3,5", "0", "", tn, "1000", "", kg},
       kSteel,
       "zero divide: Floating point division by zero",
       {"4,618", "4618,0", "1000", ""}},
      {"zero piece length and zero length",
       {"57", "3,5", "0", "0", kg, "", "", kg},
       kSteel,
       "invalid op: Invalid floating point operation",
       {"4,618", "0", "0,0", ""}},
      {"weight over zero metre weight",
       {"57", "3,5", "", "5", kg, "", "", kg},
       0,
       "zero divide: Floating point division by zero",
       {"0,000", "", "", ""}},
      {"zero weight over zero metre weight",
       {"57", "3,5", "", "0", tn, "", "", tn},
       0,
       "invalid op: Invalid floating point operation",
       {"0,000", "", "", ""}},
      {"metre weight below half a gram",
       {"1", "0,01", "", "1", tn, "", "", tn},
       kSteel,
       "zero divide: Floating point division by zero",
       {"0,000", "", "", ""}},
      {"length beyond a double",
       {"57", "3,5", "", "", tn, "1E400", "", kg},
       kSteel,
       "overflow: Floating point overflow",
       {"4,618", "", "", ""}},
      // The length from the count is kept as a double before the given
      // length replaces it.
      {"length from the count beyond a double",
       {"57", "3,5", "6000", "", tn, "1000", "1E4930", kg},
       kSteel,
       "overflow: Floating point overflow",
       {"4,618", "", "", ""}},
      {"weight beyond the extended range",
       {"57", "3,5", "", "1E4932", tn, "", "", kg},
       kSteel,
       "overflow: Floating point overflow",
       {"4,618", "", "", ""}},
  };
  for (const TFailureCase& c : cases) {
    TWeightSheet sheet = SheetOf(c.input);
    EXPECT_EQ(c.message, FailureOf(sheet, c.density)) << c.name;
    // Checked after the error too, since the sheet must hold exactly the results of the steps that
    // finished.
    EXPECT_EQ(WithResults(SheetOf(c.input), c.written), sheet) << c.name;
  }
}

struct TToggleCase {
  std::string unit, weight;
  std::string new_unit, new_weight;
};

// A toggle divides or multiplies by 1000 and writes the general format, so 0,01 kilograms becomes
// 1E-5 tonnes. An empty weight stays empty and only the caption changes.
TEST(WeightCalculation, TogglesConvertTheirWeightAndSwitchTheCaption) {
  // In the last case the unknown caption counts as tonnes, so 2 becomes 2000 under the kilogram
  // caption.
  const TToggleCase cases[] = {
      {kg, "", tn, ""},
      {tn, "", kg, ""},
      {kg, "1", tn, "0,001"},
      {tn, "0,001", kg, "1"},
      {kg, "1234567890", tn, "1234567,89"},
      {tn, "1,4498", kg, "1449,8"},
      {kg, "0,1", tn, "0,0001"},
      {kg, "0,01", tn, "1E-5"},
      {"kg", "2", kg, "2000"},
  };
  for (const TToggleCase& c : cases) {
    TWeightSheet given;
    given.GivenWeightUnit = c.unit;
    given.GivenWeight = c.weight;
    // A value on the other side of the sheet, which this toggle must leave alone.
    given.TotalWeight = "7";
    vorn::ToggleGivenWeightUnit(given);
    EXPECT_EQ(c.new_unit, given.GivenWeightUnit) << c.unit << " " << c.weight;
    EXPECT_EQ(c.new_weight, given.GivenWeight) << c.unit << " " << c.weight;
    EXPECT_EQ("7", given.TotalWeight);
    // This unit was never set here, so the check covers both its default, tonnes, and that the
    // toggle did not touch it.
    EXPECT_EQ(tn, given.TotalWeightUnit);

    TWeightSheet total;
    total.TotalWeightUnit = c.unit;
    total.TotalWeight = c.weight;
    total.GivenWeight = "7";
    vorn::ToggleTotalWeightUnit(total);
    EXPECT_EQ(c.new_unit, total.TotalWeightUnit) << c.unit << " " << c.weight;
    EXPECT_EQ(c.new_weight, total.TotalWeight) << c.unit << " " << c.weight;
    EXPECT_EQ("7", total.GivenWeight);
    EXPECT_EQ(tn, total.GivenWeightUnit);
  }
}

// The caption is switched before the weight is parsed. After a failed conversion the sheet
// therefore shows the new unit beside the unconverted text, and a caller that catches the error
// has to expect that.
TEST(WeightCalculation, ToggleOfAPastedWeightSwitchesTheCaptionThenFails) {
  TWeightSheet sheet;
  sheet.GivenWeightUnit = kg;
  sheet.GivenWeight = "1.5";
  try {
    vorn::ToggleGivenWeightUnit(sheet);
    FAIL() << "no error raised";
  } catch (const plat::EConvertError& e) {
    EXPECT_EQ("'1.5' is not a valid floating point value", e.Message());
  }
  EXPECT_EQ(tn, sheet.GivenWeightUnit);
  EXPECT_EQ("1.5", sheet.GivenWeight);
}

TEST(WeightCalculation, ResultsFeedTheNextRunThroughTheirTexts) {
  // Calculate, then show the result in the other unit and back: the tonnes
  // text "4,618" turns into "4618" kilograms, not the "4618,0" first shown.
  TWeightSheet sheet = SheetOf({"57", "3,5", "", "", tn, "1000", "", kg});
  // The toggles below work on this result, so the test stops here if the calculation fails.
  ASSERT_EQ(vorn::coDone, vorn::Calculate(sheet, kSteel));
  EXPECT_EQ("4618,0", sheet.TotalWeight);
  vorn::ToggleTotalWeightUnit(sheet);
  EXPECT_EQ("4,618", sheet.TotalWeight);
  vorn::ToggleTotalWeightUnit(sheet);
  EXPECT_EQ("4618", sheet.TotalWeight);
  EXPECT_EQ(kg, sheet.TotalWeightUnit);
}

}  // namespace
