// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>

#include <string>

#include "calc/NumberText.h"

namespace {

// Checks number parsing and formatting with a decimal comma: accepted texts are compared by value,
// rejected ones by the message caught here, formatted ones by exact text. With no EConvertError
// the helper returns "no error", so a bad text that gets accepted fails its comparison.
std::string ConvertErrorOf(const std::string& text) {
  try {
    vorn::ParseNumber(text);
  } catch (const plat::EConvertError& e) {
    return e.Message();
  }
  return "no error";
}

TEST(NumberText, ParseNumberUsesTheCommaAndNamesTheBadText) {
  EXPECT_EQ(0.0L, vorn::ParseNumber(","));
  EXPECT_EQ(5.0L, vorn::ParseNumber("5,"));
  EXPECT_EQ(0.5L, vorn::ParseNumber(",5"));
  EXPECT_EQ(0.000001L, vorn::ParseNumber("1E-6"));
  EXPECT_EQ(3.5L, vorn::ParseNumber(" 3,5 "));
  EXPECT_EQ("'' is not a valid floating point value", ConvertErrorOf(""));
  EXPECT_EQ("'3.5' is not a valid floating point value", ConvertErrorOf("3.5"));
  EXPECT_EQ("'1,2,3' is not a valid floating point value", ConvertErrorOf("1,2,3"));
  EXPECT_EQ("'\xEA\xE3' is not a valid floating point value", ConvertErrorOf("\xEA\xE3"));
}

TEST(NumberText, FormatsWriteTheComma) {
  // 0.25 is an exact tie and rounds up. As doubles, 0.35 lies just below its tie and 0.45 just
  // above, hence 0,3 and 0,5.
  EXPECT_EQ("0,3", vorn::FormatFixed(static_cast<double>(0.25), 1));
  EXPECT_EQ("0,3", vorn::FormatFixed(static_cast<double>(0.35), 1));
  EXPECT_EQ("0,5", vorn::FormatFixed(static_cast<double>(0.45), 1));
  EXPECT_EQ("4,618", vorn::FormatFixed(static_cast<double>(4.6178662), 3));
  // 0,0001 still prints as plain digits; one decade lower switches to an exponent, as does 1E15.
  EXPECT_EQ("0,0001", vorn::FormatGeneral(0.0001L));
  EXPECT_EQ("1E-5", vorn::FormatGeneral(0.00001L));
  EXPECT_EQ("1E-6", vorn::FormatGeneral(0.000001L));
  EXPECT_EQ("900000000000000", vorn::FormatGeneral(9e14L));
  EXPECT_EQ("1E15", vorn::FormatGeneral(1e15L));
  EXPECT_EQ("0,333333333333333", vorn::FormatGeneral(1.0L / 3));
}

}  // namespace
