// SPDX-License-Identifier: MIT
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/DateTime.h"

namespace plat {

// The kinds of value a variant holds.
enum class TVarType : std::uint8_t {
  Empty,  // unassigned
  Null,
  Smallint,  // 16-bit
  Integer,   // 32-bit
  Int64,
  Boolean,
  Double,
  Currency,  // a fixed-point amount with four decimals
  Date,      // a TDateTime
  String,    // Windows-1251 text
  Array,     // a list of variants
};

// The type's name as conversion errors print it: "Empty", "Null", "Smallint",
// "Integer", "Int64", "Boolean", "Double", "Currency", "Date", "String", "Array".
const char* VarTypeName(TVarType type);

// A value of one of the kinds above, as the dataset framework passes field
// values, key values and search values around. Conversions that cannot be made
// raise EVariantError "Could not convert variant of type (%s) into type (%s)";
// a text that is not a number or date raises the conversion error of that
// parse ("'%s' is not a valid floating point value" and so on), using the
// global format settings.
class TVariant {
 public:
  TVariant() = default;  // Empty
  static TVariant Null();
  TVariant(std::int16_t v);
  TVariant(std::int32_t v);
  TVariant(std::int64_t v);
  TVariant(bool v);
  TVariant(double v);
  TVariant(std::string v);
  TVariant(const char* v);
  TVariant(std::vector<TVariant> items);
  static TVariant FromCurrency(std::int64_t scaled_by_10000);
  static TVariant FromCurrency(double amount);
  static TVariant FromDateTime(TDateTime v);

  TVarType Type() const { return type_; }
  bool IsEmpty() const { return type_ == TVarType::Empty; }
  bool IsNull() const { return type_ == TVarType::Null; }
  // Empty or Null.
  bool IsClear() const { return IsEmpty() || IsNull(); }
  bool IsArray() const { return type_ == TVarType::Array; }

  // Conversions. Empty converts to 0, false and "" (as the framework treats an
  // unassigned value); Null and arrays convert to nothing and raise
  // EVariantError, as does a value outside the target's range. True converts
  // to -1 (all bits set, as a flag field stores it); doubles, dates and
  // amounts become whole numbers by rounding, halves to even; a double
  // becomes an amount with halves away from zero. Booleans take "True" /
  // "False" in any case or a number, else EConvertError
  // "'%s' is not a valid boolean value".
  std::int32_t AsInteger() const;
  std::int64_t AsInt64() const;
  double AsDouble() const;
  bool AsBoolean() const;
  TDateTime AsDateTime() const;
  // The amount scaled by 10000.
  std::int64_t AsCurrencyScaled() const;
  double AsCurrency() const;
  // The text form, with the global format settings: integers in decimal,
  // doubles in the general form with 15 significant digits, booleans "True" /
  // "False", dates in the short date (and long time, when not midnight) form.
  std::string AsString() const;

  // A copy converted to another type, with the same rules and errors.
  TVariant AsType(TVarType type) const;

  // Array access; raising EVariantError "Variant is not an array" outside an
  // array and "Variant or safe array index out of bounds" past its end.
  std::size_t ArraySize() const;
  const TVariant& operator[](std::size_t index) const;
  TVariant& operator[](std::size_t index);
  const std::vector<TVariant>& Items() const { return items_; }

  // Value equality after conversion to a common type (numbers as numbers,
  // texts compared byte for byte); Null and Empty equal only themselves.
  // Whole numbers and amounts compare exactly, dates to the millisecond; a
  // text against another type is read as that type (numbers as a double) and
  // is unequal when it does not read. Never raises.
  bool operator==(const TVariant& other) const;

 private:
  // The value as a whole number (halves of doubles and amounts to even) or
  // as a number; `target` names the type in the conversion error.
  std::int64_t IntegralValue(TVarType target) const;
  long double NumberValue(TVarType target) const;
  static bool NumbersEqual(const TVariant& a, const TVariant& b);

  TVarType type_ = TVarType::Empty;
  std::int64_t int_ = 0;         // Smallint, Integer, Int64, Boolean, Currency (scaled)
  double double_ = 0;            // Double, Date
  std::string text_;             // String
  std::vector<TVariant> items_;  // Array
};

}  // namespace plat
