// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <random>
#include <string>

#include "platform/FloatText.h"

namespace {

// Checks reading and writing of long double numbers as text with a chosen decimal separator.
// Tables fix the accepted grammar, the rounding of halves and the point where plain notation gives
// way to an exponent. Two random tests then compare many values with the C library's printf and
// strtold, taken as correctly rounded. The expected values count on a long double with a 64-bit
// mantissa, which can hold 18 decimal digits; with a plain double behind it the exact comparisons
// would not hold. The generators have fixed seeds, so a failure can be repeated.
struct TParseCase {
  const char* text;
  long double expected;
};

TEST(FloatText, ParseReadsCommaNumbersIntoTheExtendedFormat) {
  // Digits may be missing on either side of the comma, or on both, and spaces around the number
  // are ignored. 1E-5000 is too small for the format and reads as zero, whereas the too large
  // 1E5000 is refused in the next test.
  const TParseCase cases[] = {
      {",", 0.0L},
      {"5,", 5.0L},
      {",5", 0.5L},
      {"1E-6", 0.000001L},
      {"1e+3", 1000.0L},
      {"  12,5  ", 12.5L},
      {"-3", -3.0L},
      {"+3", 3.0L},
      {"-,25", -0.25L},
      {"007", 7.0L},
      {"3,5E2", 350.0L},
      // The text is read straight into the extended format, not through a double.
      {"0,1", 0.1L},
      {"3,1415926", 3.1415926L},
      {"1E-5000", 0.0L},
  };
  for (const TParseCase& c : cases) {
    // No case expects -999, so a parser that returns true without writing its result is caught,
    // even where the result is zero.
    long double value = -999;
    EXPECT_TRUE(plat::TryParseExtended(c.text, ',', value)) << c.text;
    EXPECT_EQ(c.expected, value) << c.text;
  }
  long double dotted = 0;
  EXPECT_TRUE(plat::TryParseExtended("2.75", '.', dotted));
  EXPECT_EQ(2.75L, dotted);
}

TEST(FloatText, ParseRefusesAnythingElseAndLeavesTheOutputAlone) {
  // A tab is refused although spaces are allowed, and "1.5" fails because the separator passed is
  // a comma. An exponent needs at least one digit and must be whole.
  const char* const bad[] = {"",      " ",   "-",   "+",      "E5",  "1E",   "1e+",
                             "1,2,3", "1.5", "1 2", "12a",    "\t1", "1\t",  "--1",
                             "0x10",  "inf", "nan", "1E5000", ",E",  "1E1,5"};
  for (const char* text : bad) {
    long double value = 42;
    EXPECT_FALSE(plat::TryParseExtended(text, ',', value)) << "'" << text << "'";
    EXPECT_EQ(42, value) << text;
  }
  long double value = 42;
  // The explicit length makes the zero byte part of the text; it must be refused like any other
  // stray character, not taken as the end.
  EXPECT_FALSE(plat::TryParseExtended(std::string("1\0", 2), ',', value));
  EXPECT_FALSE(plat::TryParseExtended("2,75", '.', value));
}

struct TFixedCase {
  long double value;
  int decimals;
  const char* expected;
};

TEST(FloatText, FixedRoundsHalvesAwayFromZeroOnEighteenDigits) {
  // The value is first brought to 18 significant digits and then rounded, halves away from zero.
  // The double 0.35 is 0.349999999999999978 at 18 digits and gives 0,3, while 0.45 is
  // 0.450000000000000011 and gives 0,5. Digits past the eighteenth become zeros, as in the last
  // case. A result that rounds to zero has no minus.
  const TFixedCase cases[] = {
      // Double values: 0.35 lies just below, 0.45 just above its decimal text.
      {static_cast<long double>(0.25), 1, "0,3"},
      {static_cast<long double>(0.35), 1, "0,3"},
      {static_cast<long double>(0.45), 1, "0,5"},
      {static_cast<long double>(-0.25), 1, "-0,3"},
      {-1.25L, 1, "-1,3"},
      {static_cast<long double>(4.61786623), 3, "4,618"},
      {0.0004L, 3, "0,000"},
      {0.0005L, 3, "0,001"},
      {0.0006L, 3, "0,001"},
      {0.00001L, 3, "0,000"},
      {9.9996L, 3, "10,000"},
      {999.95L, 1, "1000,0"},
      {0, 3, "0,000"},
      {-0.0L, 1, "0,0"},
      {-0.0001L, 3, "0,000"},
      {1234.5L, 0, "1235"},
      {0.999L, 0, "1"},
      {0.4L, 0, "0"},
      {1449.782L, 1, "1449,8"},
      {1e20L, 1, "100000000000000000000,0"},
      {123456789012345678901.0L, 0, "123456789012345679000"},
  };
  for (const TFixedCase& c : cases) {
    EXPECT_EQ(c.expected, plat::FormatExtendedFixed(c.value, c.decimals, ','))
        << static_cast<double>(c.value) << " with " << c.decimals;
  }
  EXPECT_EQ("2.50", plat::FormatExtendedFixed(2.5L, 2, '.'));
}

struct TGeneralCase {
  long double value;
  const char* expected;
};

TEST(FloatText, GeneralSwitchesToScientificOutsideTheFixedRange) {
  // Plain notation holds from 0.0001 up to below 1E15 at the default 15 digits, and the choice is
  // made after rounding: 999999999999999.9 rounds to 1E15 and takes an exponent, while
  // 0.00009999999999999999 rounds up to 0.0001 and does not. Trailing zeros are dropped, and the
  // exponent has neither a plus nor padding.
  const TGeneralCase cases[] = {
      {0, "0"},
      {-0.0L, "0"},
      {0.0001L, "0,0001"},
      {0.00001L, "1E-5"},
      {0.000001L, "1E-6"},
      {0.000123L, "0,000123"},
      {9e14L, "900000000000000"},
      {1e15L, "1E15"},
      {999999999999999.0L, "999999999999999"},
      {999999999999999.9L, "1E15"},
      {0.00009999999999999999L, "0,0001"},
      {1.5e-10L, "1,5E-10"},
      {1e100L, "1E100"},
      {123456789012345678.0L, "1,23456789012346E17"},
      {-2.5L, "-2,5"},
      {-0.00001L, "-1E-5"},
      {1000, "1000"},
      {46, "46"},
      {1234567890 * 0.001L, "1234567,89"},
      {1449.8L * 0.001L, "1,4498"},
      {static_cast<long double>(0.1), "0,1"},
      {1.0L / 3, "0,333333333333333"},
      {2.0L / 3, "0,666666666666667"},
      // Its double is 1.000000000000004996...: the 18 digits end in ...500,
      // and that decides the half upwards.
      {static_cast<long double>(1.000000000000005), "1,00000000000001"},
  };
  for (const TGeneralCase& c : cases) {
    EXPECT_EQ(c.expected, plat::FormatExtendedGeneral(c.value, ','))
        << static_cast<double>(c.value);
  }
}

TEST(FloatText, GeneralHonoursPrecisionAndSeparator) {
  EXPECT_EQ("0.3333333", plat::FormatExtendedGeneral(1.0L / 3, '.', 7));
  // The upper limit follows the precision: eight whole digits do not fit into seven, so this takes
  // an exponent, while 1234567 below just fits.
  EXPECT_EQ("1,234568E7", plat::FormatExtendedGeneral(12345678, ',', 7));
  EXPECT_EQ("1234567", plat::FormatExtendedGeneral(1234567, ',', 7));
  EXPECT_EQ("0,333333333333333333", plat::FormatExtendedGeneral(1.0L / 3, ',', 18));
  EXPECT_EQ("2", plat::FormatExtendedGeneral(1.5L, ',', 1));
}

TEST(FloatText, NonFiniteValuesHaveFixedTexts) {
  const long double inf = std::numeric_limits<long double>::infinity();
  const long double nan = std::numeric_limits<long double>::quiet_NaN();
  EXPECT_EQ("INF", plat::FormatExtendedGeneral(inf, ','));
  EXPECT_EQ("-INF", plat::FormatExtendedFixed(-inf, 1, ','));
  EXPECT_EQ("NAN", plat::FormatExtendedFixed(nan, 3, ','));
}

TEST(FloatText, GeneralTextReadsBackToTheSameFifteenDigits) {
  const long double values[] = {4.618L, 1e-5L, 123456.789L, 7.85e14L, 3.1415926L, 2.0L / 3};
  for (long double v : values) {
    const std::string text = plat::FormatExtendedGeneral(v, ',');
    long double back = 0;
    ASSERT_TRUE(plat::TryParseExtended(text, ',', back)) << text;
    // The value may change in the first pass, since digits beyond the fifteenth are lost, but a
    // second pass must give the same text.
    EXPECT_EQ(text, plat::FormatExtendedGeneral(back, ',')) << text;
    // Rounding to 15 digits moves a value by at most 5 parts in 1e15, which is inside this
    // tolerance.
    EXPECT_NEAR(1.0, static_cast<double>(back / v), 1e-14) << text;
  }
}

// Eighteen digits of the value as printf gives them, correctly rounded; two
// different 18-digit texts never read back as the same extended value, so
// reading both back compares the digits.
long double ReadBack(const std::string& text) { return std::strtold(text.c_str(), nullptr); }

TEST(FloatText, EighteenDigitsAreTheCorrectlyRoundedOnes) {
  std::mt19937_64 random(20240601);
  std::uniform_int_distribution<int> exponent(-80, 80);
  int checked = 0;
  for (int i = 0; i < 200000; ++i) {
    // Setting the top bit makes use of the full 64-bit mantissa, so the conversion to long double
    // is exact and the drawn exponent alone sets the size.
    const std::uint64_t bits = random() | (std::uint64_t{1} << 63);
    const long double value = std::ldexp(static_cast<long double>(bits), exponent(random) - 63);
    char expected[48];
    // One digit before the point and 17 after it make 18.
    std::snprintf(expected, sizeof expected, "%.17Le", value);
    const std::string text = plat::FormatExtendedGeneral(value, '.', 18);
    // Compared as numbers because the notations differ: printf keeps trailing zeros and pads the
    // exponent.
    ASSERT_EQ(ReadBack(expected), ReadBack(text)) << expected << " vs " << text;
    ++checked;
  }
  // Values whose digits end exactly on a half at the 19th digit, and powers
  // of ten, where the digit count changes.
  const long double edges[] = {1e17L,
                               1e18L,
                               1e19L,
                               99999999999999999.5L,
                               999999999999999999.5L,
                               0.1L,
                               1e-20L,
                               1e-21L,
                               1e-22L,
                               1e38L,
                               3.4e38L,
                               1e39L,
                               static_cast<long double>(0.35),
                               1.0L - 1e-19L};
  // 999999999999999999.5 is an exact tie. printf goes to the even digit, which here means up to
  // 1E18, so it agrees with rounding halves away from zero.
  for (long double value : edges) {
    char expected[48];
    std::snprintf(expected, sizeof expected, "%.17Le", value);
    EXPECT_EQ(ReadBack(expected), ReadBack(plat::FormatExtendedGeneral(value, '.', 18)))
        << expected;
  }
  EXPECT_EQ(200000, checked);
}

TEST(FloatText, ParseGivesTheNearestExtendedValue) {
  // The C library's reading of the same number with a full stop is the
  // correctly rounded one.
  std::mt19937_64 random(7850);
  std::uniform_int_distribution<int> digit(0, 9);
  // Up to 24 digits on each side is far more than 64 bits hold, so the parser has to round. Length
  // 0 also yields texts such as "," and ",E5", which must read as zero.
  std::uniform_int_distribution<int> length(0, 24);
  std::uniform_int_distribution<int> exponent(-40, 40);
  for (int i = 0; i < 100000; ++i) {
    std::string int_part;
    std::string frac_part;
    for (int n = length(random); n > 0; --n) int_part += static_cast<char>('0' + digit(random));
    for (int n = length(random); n > 0; --n) frac_part += static_cast<char>('0' + digit(random));
    std::string exp_part;
    if (i % 3 == 0) exp_part = "E" + std::to_string(exponent(random));
    const std::string comma = int_part + "," + frac_part + exp_part;
    // strtold needs a digit to convert anything, so an empty whole part becomes "0". It also
    // expects the full stop of the C locale.
    const std::string dot = (int_part.empty() ? "0" : int_part) + "." + frac_part + exp_part;
    long double value = 0;
    ASSERT_TRUE(plat::TryParseExtended(comma, ',', value)) << comma;
    ASSERT_EQ(std::strtold(dot.c_str(), nullptr), value) << comma;
    ASSERT_TRUE(plat::TryParseExtended("-" + comma, ',', value)) << comma;
    // Minus zero equals zero, so the sign of a zero result is not checked here.
    ASSERT_EQ(-std::strtold(dot.c_str(), nullptr), value) << comma;
  }
}

}  // namespace
