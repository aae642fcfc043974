// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>

#include <cmath>
#include <functional>

#include "platform/Errors.h"
#include "platform/Format.h"
#include "platform/Variant.h"

namespace plat {
namespace {

// Checks how TVariant picks its type, converts to text, numbers and dates, refuses what it cannot
// convert, holds arrays and compares for equality. Failing conversions go through VariantMessage,
// which runs a closure and puts a prefix for the caught error class before its text, so one string
// comparison checks both class and wording. Moment builds the expected dates. The tests share the
// global format settings: their texts assume a decimal comma and day.month.year dates, so a test
// that changes the settings has to put them back.
std::string VariantMessage(const std::function<void()>& call) {
  try {
    call();
  } catch (const EVariantError& e) {
    return "variant: " + e.Message();
  } catch (const EConvertError& e) {
    return "convert: " + e.Message();
  }
  return "no error";
}

// Adds a time, as a fraction of a day, to a whole number of days. A date or time that cannot be
// encoded is recorded as a test failure, but the sum is still returned and the calling test goes
// on.
TDateTime Moment(int y, int m, int d, int h = 0, int n = 0, int s = 0) {
  TDateTime date = 0, time = 0;
  EXPECT_TRUE(TryEncodeDate(y, m, d, date));
  EXPECT_TRUE(TryEncodeTime(h, n, s, 0, time));
  return date + time;
}

// The same names appear in the conversion errors expected further down, such as "(Null) into type
// (Integer)", so renaming a type here changes those messages too.
TEST(VariantTest, TypeNames) {
  const struct {
    TVarType type;
    const char* name;
  } cases[] = {
      {TVarType::Empty, "Empty"},       {TVarType::Null, "Null"},
      {TVarType::Smallint, "Smallint"}, {TVarType::Integer, "Integer"},
      {TVarType::Int64, "Int64"},       {TVarType::Boolean, "Boolean"},
      {TVarType::Double, "Double"},     {TVarType::Currency, "Currency"},
      {TVarType::Date, "Date"},         {TVarType::String, "String"},
      {TVarType::Array, "Array"},
  };
  for (const auto& c : cases) EXPECT_STREQ(VarTypeName(c.type), c.name);
}

TEST(VariantTest, ConstructorsChooseTheType) {
  EXPECT_EQ(TVariant().Type(), TVarType::Empty);
  EXPECT_EQ(TVariant::Null().Type(), TVarType::Null);
  // The braces fix the argument type: a plain 1 is an int and would pick Integer, as the next
  // check shows.
  EXPECT_EQ(TVariant(std::int16_t{1}).Type(), TVarType::Smallint);
  EXPECT_EQ(TVariant(1).Type(), TVarType::Integer);
  EXPECT_EQ(TVariant(std::int64_t{1}).Type(), TVarType::Int64);
  EXPECT_EQ(TVariant(true).Type(), TVarType::Boolean);
  EXPECT_EQ(TVariant(1.5).Type(), TVarType::Double);
  // A string literal converts to bool more readily than to std::string under the overload rules,
  // so this guards against text silently becoming a Boolean.
  EXPECT_EQ(TVariant("MS").Type(), TVarType::String);
  EXPECT_EQ(TVariant(std::string("MS")).Type(), TVarType::String);
  // The same 1.5 gave Double above. Currency and Date are reached through named factories because
  // a bare double cannot tell the three apart.
  EXPECT_EQ(TVariant::FromCurrency(1.5).Type(), TVarType::Currency);
  EXPECT_EQ(TVariant::FromDateTime(1.5).Type(), TVarType::Date);
  EXPECT_EQ(TVariant(std::vector<TVariant>{1, "a"}).Type(), TVarType::Array);
  // Both Empty and Null count as clear, while a stored zero is a real value and does not.
  EXPECT_TRUE(TVariant().IsClear());
  EXPECT_TRUE(TVariant::Null().IsClear());
  EXPECT_FALSE(TVariant(0).IsClear());
}

TEST(VariantTest, TextFormsFollowTheFormatSettings) {
  EXPECT_EQ(TVariant().AsString(), "");
  EXPECT_EQ(TVariant(std::int16_t{-7}).AsString(), "-7");
  EXPECT_EQ(TVariant(std::int64_t{INT64_MIN}).AsString(), "-9223372036854775808");
  EXPECT_EQ(TVariant(true).AsString(), "True");
  EXPECT_EQ(TVariant(false).AsString(), "False");
  EXPECT_EQ(TVariant(7.85).AsString(), "7,85");
  // The sum is 0.30000000000000004 as a double, so the short text requires the last digits to be
  // rounded away.
  EXPECT_EQ(TVariant(0.1 + 0.2).AsString(), "0,3");
  EXPECT_EQ(TVariant(1e15).AsString(), "1E15");
  EXPECT_EQ(TVariant::FromCurrency(7.85).AsString(), "7,85");
  // An integer argument is taken as already scaled by 10000, so -12345 means -1.2345. The double
  // overload above takes the plain amount instead.
  EXPECT_EQ(TVariant::FromCurrency(std::int64_t{-12345}).AsString(), "-1,2345");
  // A value at midnight is written without its time part; the next check, with a time set, shows
  // both parts.
  EXPECT_EQ(TVariant::FromDateTime(Moment(2005, 12, 31)).AsString(), "31.12.2005");
  EXPECT_EQ(TVariant::FromDateTime(Moment(2005, 12, 31, 14, 30, 25)).AsString(),
            "31.12.2005 14:30:25");
  TFormatSettings& settings = FormatSettings();
  const TFormatSettings saved = settings;
  settings.DecimalSeparator = '.';
  // The text is taken while the dot is in force but compared after the restore, so the changed
  // separator does not leak into tests that expect a comma.
  const std::string dotted = TVariant(7.85).AsString();
  settings = saved;
  EXPECT_EQ(dotted, "7.85");
}

TEST(VariantTest, NumbersConvertBetweenTypes) {
  EXPECT_EQ(TVariant(std::int16_t{7}).AsInt64(), 7);
  EXPECT_EQ(TVariant(true).AsInteger(), -1);  // all bits set, as a flag field stores true
  EXPECT_EQ(TVariant(false).AsInteger(), 0);
  EXPECT_DOUBLE_EQ(TVariant(true).AsDouble(), -1.0);
  EXPECT_EQ(TVariant(2.5).AsInteger(), 2);  // halves to even
  EXPECT_EQ(TVariant(3.5).AsInteger(), 4);
  // Negative halves also go to the even neighbour, so -2.5 gives -2, while -2.6 is past the half
  // and goes to the nearest integer, -3.
  EXPECT_EQ(TVariant(-2.5).AsInt64(), -2);
  EXPECT_EQ(TVariant(-2.6).AsInt64(), -3);
  EXPECT_EQ(TVariant::FromCurrency(7.85).AsCurrencyScaled(), 78500);
  EXPECT_DOUBLE_EQ(TVariant::FromCurrency(7.85).AsDouble(), 7.85);
  EXPECT_DOUBLE_EQ(TVariant::FromCurrency(7.85).AsCurrency(), 7.85);
  // Currency rounds like Double: 25000 is 2.5 and goes to the even 2, -35000 is -3.5 and goes to
  // -4, and 25001 is 2.5001, just over the half, so it becomes 3.
  EXPECT_EQ(TVariant::FromCurrency(std::int64_t{25000}).AsInteger(), 2);
  EXPECT_EQ(TVariant::FromCurrency(std::int64_t{-35000}).AsInteger(), -4);
  EXPECT_EQ(TVariant::FromCurrency(std::int64_t{25001}).AsInteger(), 3);
  EXPECT_EQ(TVariant(12).AsCurrencyScaled(), 120000);
  EXPECT_EQ(TVariant(0.00005).AsCurrencyScaled(), 1);  // halves away from zero
  EXPECT_DOUBLE_EQ(TVariant(3).AsDateTime(), 3.0);
  EXPECT_TRUE(TVariant(0.5).AsBoolean());
  EXPECT_FALSE(TVariant(0).AsBoolean());
  // Scaled 1 is 0.0001, the smallest currency step. It is still true, so the test for zero must
  // look at the exact value and not at one rounded to an integer.
  EXPECT_TRUE(TVariant::FromCurrency(std::int64_t{1}).AsBoolean());
}

// Empty reads as the zero of the requested type, whereas Null raises an error that names the
// requested type. AsDateTime reports it as Date and AsCurrencyScaled as Currency.
TEST(VariantTest, EmptyConvertsToZeroAndNullToNothing) {
  const TVariant empty;
  EXPECT_EQ(empty.AsInteger(), 0);
  EXPECT_EQ(empty.AsInt64(), 0);
  EXPECT_EQ(empty.AsDouble(), 0.0);
  EXPECT_FALSE(empty.AsBoolean());
  EXPECT_EQ(empty.AsCurrencyScaled(), 0);
  EXPECT_EQ(empty.AsDateTime(), 0.0);
  const TVariant null = TVariant::Null();
  EXPECT_EQ(VariantMessage([&] { null.AsString(); }),
            "variant: Could not convert variant of type (Null) into type (String)");
  EXPECT_EQ(VariantMessage([&] { null.AsInteger(); }),
            "variant: Could not convert variant of type (Null) into type (Integer)");
  EXPECT_EQ(VariantMessage([&] { null.AsDouble(); }),
            "variant: Could not convert variant of type (Null) into type (Double)");
  EXPECT_EQ(VariantMessage([&] { null.AsBoolean(); }),
            "variant: Could not convert variant of type (Null) into type (Boolean)");
  EXPECT_EQ(VariantMessage([&] { null.AsDateTime(); }),
            "variant: Could not convert variant of type (Null) into type (Date)");
  EXPECT_EQ(VariantMessage([&] { null.AsCurrencyScaled(); }),
            "variant: Could not convert variant of type (Null) into type (Currency)");
}

TEST(VariantTest, TextsConvertWithTheParsesAndTheirErrors) {
  EXPECT_EQ(TVariant("12").AsInteger(), 12);
  // A leading dollar sign marks hexadecimal digits, so FF is read as 255.
  EXPECT_EQ(TVariant("$FF").AsInt64(), 255);
  EXPECT_DOUBLE_EQ(TVariant("7,85").AsDouble(), 7.85);
  EXPECT_EQ(TVariant("7,85").AsCurrencyScaled(), 78500);
  EXPECT_DOUBLE_EQ(TVariant("31.12.2005 14:30:25").AsDateTime(), Moment(2005, 12, 31, 14, 30, 25));
  EXPECT_TRUE(TVariant("TRUE").AsBoolean());
  EXPECT_FALSE(TVariant("0").AsBoolean());
  EXPECT_EQ(VariantMessage([] { TVariant("12abc").AsInteger(); }),
            "convert: '12abc' is not a valid integer value");
  // The digits are valid but 3000000000 is above 2147483647. For text this is a convert error
  // quoting the input, unlike the variant error that an Int64 out of range raises.
  EXPECT_EQ(VariantMessage([] { TVariant("3000000000").AsInteger(); }),
            "convert: '3000000000' is not a valid integer value");
  // With the comma as decimal separator a dot is not accepted as a substitute.
  EXPECT_EQ(VariantMessage([] { TVariant("7.85").AsDouble(); }),
            "convert: '7.85' is not a valid floating point value");
  EXPECT_EQ(VariantMessage([] { TVariant("x").AsDateTime(); }),
            "convert: 'x' is not a valid date and time");
  EXPECT_EQ(VariantMessage([] { TVariant("maybe").AsBoolean(); }),
            "convert: 'maybe' is not a valid boolean value");
  // Empty text is not the same as an Empty variant: it fails to parse, where Empty would give 0.
  EXPECT_EQ(VariantMessage([] { TVariant("").AsInt64(); }),
            "convert: '' is not a valid integer value");
}

TEST(VariantTest, ValuesThatDoNotFitRaiseTheVariantError) {
  EXPECT_EQ(VariantMessage([] { TVariant(std::int64_t{1} << 40).AsInteger(); }),
            "variant: Could not convert variant of type (Int64) into type (Integer)");
  EXPECT_EQ(VariantMessage([] { TVariant(std::nan("")).AsInt64(); }),
            "variant: Could not convert variant of type (Double) into type (Int64)");
  // 1e19 lies above the largest Int64, about 9.22e18, so the range has to be checked before the
  // cast, which is undefined for such a double.
  EXPECT_EQ(VariantMessage([] { TVariant(1e19).AsInt64(); }),
            "variant: Could not convert variant of type (Double) into type (Int64)");
  EXPECT_EQ(VariantMessage([] { TVariant(1e300).AsCurrencyScaled(); }),
            "variant: Could not convert variant of type (Double) into type (Currency)");
  // The factory itself raises here, since the amount has to be scaled when the variant is built.
  EXPECT_EQ(VariantMessage([] { TVariant::FromCurrency(1e300); }),
            "variant: Could not convert variant of type (Double) into type (Currency)");
  // The value fits its own type, but multiplying it by 10000 does not fit in 64 bits.
  EXPECT_EQ(VariantMessage([] { TVariant(std::int64_t{INT64_MAX}).AsCurrencyScaled(); }),
            "variant: Could not convert variant of type (Int64) into type (Currency)");
  EXPECT_EQ(VariantMessage([] { TVariant(40000).AsType(TVarType::Smallint); }),
            "variant: Could not convert variant of type (Integer) into type (Smallint)");
  EXPECT_EQ(VariantMessage([] { TVariant(std::vector<TVariant>{1}).AsString(); }),
            "variant: Could not convert variant of type (Array) into type (String)");
  EXPECT_EQ(VariantMessage([] { TVariant(1).AsType(TVarType::Array); }),
            "variant: Could not convert variant of type (Integer) into type (Array)");
}

TEST(VariantTest, AsTypeGivesAVariantOfTheTargetType) {
  const TVariant small = TVariant(std::int64_t{-5}).AsType(TVarType::Smallint);
  EXPECT_EQ(small.Type(), TVarType::Smallint);
  EXPECT_EQ(small.AsInteger(), -5);
  const TVariant amount = TVariant("7,85").AsType(TVarType::Currency);
  EXPECT_EQ(amount.Type(), TVarType::Currency);
  EXPECT_EQ(amount.AsCurrencyScaled(), 78500);
  const TVariant text = TVariant(7.85).AsType(TVarType::String);
  EXPECT_EQ(text.Type(), TVarType::String);
  EXPECT_EQ(text.AsString(), "7,85");
  const TVariant date = TVariant("31.12.2005").AsType(TVarType::Date);
  EXPECT_EQ(date.Type(), TVarType::Date);
  EXPECT_DOUBLE_EQ(date.AsDateTime(), Moment(2005, 12, 31));
  EXPECT_EQ(TVariant(true).AsType(TVarType::Int64).AsInt64(), -1);
  // Null and Empty are accepted as targets for a value, which is then dropped. The reverse fails,
  // as the Null source below shows.
  EXPECT_TRUE(TVariant(3).AsType(TVarType::Null).IsNull());
  EXPECT_TRUE(TVariant(3).AsType(TVarType::Empty).IsEmpty());
  EXPECT_EQ(VariantMessage([] { TVariant::Null().AsType(TVarType::Integer); }),
            "variant: Could not convert variant of type (Null) into type (Integer)");
}

TEST(VariantTest, ArraysHoldVariantsAndCheckTheirBounds) {
  TVariant keys(std::vector<TVariant>{TVariant("A"), TVariant(2), TVariant::Null()});
  // ASSERT ends the test on a wrong size, so the indexing below does not run against an array of
  // another length.
  ASSERT_EQ(keys.ArraySize(), 3u);
  EXPECT_EQ(keys[0].AsString(), "A");
  EXPECT_TRUE(keys[2].IsNull());
  // Indexing a non-const array gives access to the stored item, so the assignment replaces both
  // its value and its type.
  keys[1] = TVariant(7.5);
  EXPECT_EQ(keys[1].Type(), TVarType::Double);
  const TVariant copy = keys;
  keys[0] = TVariant("B");
  EXPECT_EQ(copy[0].AsString(), "A");  // a copy owns its items
  // Three items allow the indexes 0 to 2, so 3 is the first one refused.
  EXPECT_EQ(VariantMessage([&] { keys[3]; }), "variant: Variant or safe array index out of bounds");
  EXPECT_EQ(VariantMessage([] { TVariant(1).ArraySize(); }), "variant: Variant is not an array");
  EXPECT_EQ(VariantMessage([] { TVariant(1)[0]; }), "variant: Variant is not an array");
}

TEST(VariantTest, EqualityAfterConversionToACommonType) {
  const TDateTime day = Moment(2005, 12, 31);
  // Some rows guard against lossy conversions. As doubles, 2^53 + 1 and 2^53 would look equal.
  // INT64_MAX times 10000 wraps in 64 bits to exactly -10000, the scaled form of -1, so an
  // unchecked scaling would also report equality. Text that does not parse as a number makes the
  // pair unequal instead of raising an error.
  const struct {
    TVariant a, b;
    bool equal;
  } cases[] = {
      {TVariant(), TVariant(), true},
      {TVariant::Null(), TVariant::Null(), true},
      {TVariant(), TVariant::Null(), false},
      {TVariant::Null(), TVariant(0), false},
      {TVariant(), TVariant(0), false},
      {TVariant(), TVariant(""), false},
      {TVariant(5), TVariant(std::int64_t{5}), true},
      {TVariant(std::int16_t{5}), TVariant(5.0), true},
      {TVariant(5), TVariant::FromCurrency(5.0), true},
      {TVariant(5), TVariant(5.5), false},
      {TVariant(7.85), TVariant::FromCurrency(7.85), true},
      {TVariant::FromCurrency(std::int64_t{78500}), TVariant::FromCurrency(7.85), true},
      {TVariant(std::int64_t{(1LL << 53) + 1}), TVariant(9007199254740992.0), false},
      {TVariant(std::int64_t{INT64_MAX}), TVariant::FromCurrency(std::int64_t{-10000}), false},
      {TVariant(true), TVariant(-1), true},
      {TVariant(true), TVariant(1), false},
      {TVariant(true), TVariant(true), true},
      {TVariant("abc"), TVariant("abc"), true},
      {TVariant("abc"), TVariant("ABC"), false},
      {TVariant("12"), TVariant(12), true},
      {TVariant("12,0"), TVariant(12), true},
      {TVariant("12,5"), TVariant(12), false},
      {TVariant("x"), TVariant(12), false},
      {TVariant("true"), TVariant(true), true},
      {TVariant("31.12.2005"), TVariant::FromDateTime(day), true},
      {TVariant::FromDateTime(day), TVariant::FromDateTime(day + 1e-12), true},
      {TVariant::FromDateTime(day), TVariant::FromDateTime(day + 2.0 / kMSecsPerDay), false},
      {TVariant(std::vector<TVariant>{1, "a"}), TVariant(std::vector<TVariant>{1.0, "a"}), true},
      {TVariant(std::vector<TVariant>{1, "a"}), TVariant(std::vector<TVariant>{1, "b"}), false},
      {TVariant(std::vector<TVariant>{1}), TVariant(std::vector<TVariant>{1, 1}), false},
      {TVariant(std::vector<TVariant>{1}), TVariant(1), false},
  };
  int row = 0;
  for (const auto& c : cases) {
    // Both orders are checked because the common type must not depend on which operand stands on
    // the left. The row number, counted from 0, identifies the failing case.
    EXPECT_EQ(c.a == c.b, c.equal) << "row " << row;
    EXPECT_EQ(c.b == c.a, c.equal) << "row " << row << " swapped";
    ++row;
  }
}

}  // namespace
}  // namespace plat
