// SPDX-License-Identifier: MIT
#include "platform/Variant.h"

#include <cmath>
#include <limits>

#include "platform/Errors.h"
#include "platform/Format.h"

namespace plat {

namespace {

// A value that carries its type with it, and the conversions and comparisons between those types.
// The type tag decides which field counts: whole numbers, booleans and scaled amounts share int_,
// floating values and dates share double_, and text and arrays have fields of their own. Most
// numeric conversions pass through IntegralValue or NumberValue, and the public As methods add
// range checks and special cases; AsType picks among them by target. Equality converts text to
// suit the other side and then compares numbers. Amounts are integers scaled by this constant, so
// 12.34 is held as 123400.
constexpr std::int64_t kCurrencyScale = 10000;
// 2^63 as a long double: the first magnitude no 64-bit integer holds.
constexpr long double kTwoPow63 = 9223372036854775808.0L;

// The common exit for conversions that have no result. It never returns, which is why callers can
// end on it without a return value.
[[noreturn]] void CastError(TVarType from, TVarType to) {
  throw EVariantError(Format("Could not convert variant of type (%s) into type (%s)",
                             VarTypeName(from), VarTypeName(to)));
}

// The types whose int_ is the plain value. Currency also uses int_, but scaled, so it is left out.
bool IsIntegral(TVarType type) {
  return type == TVarType::Smallint || type == TVarType::Integer || type == TVarType::Int64 ||
         type == TVarType::Boolean;
}

// Whole numbers from floating values round to the nearest, halves to even.
bool RoundToInt64(long double value, std::int64_t& out) {
  // A NaN would pass the range test below, since every ordered comparison with it is false, and
  // the cast would then be undefined.
  if (!std::isfinite(value)) return false;
  // nearbyint follows the current rounding mode, which by default takes 2.5 to 2 and 3.5 to 4.
  const long double rounded = std::nearbyint(value);
  // The range is half open because -2^63 fits in 64 bits and 2^63 does not.
  if (rounded < -kTwoPow63 || rounded >= kTwoPow63) return false;
  out = static_cast<std::int64_t>(rounded);
  return true;
}

// An amount scaled by 10000, halves away from zero.
bool ScaleCurrency(long double amount, std::int64_t& out) {
  if (!std::isfinite(amount)) return false;
  // std::round ignores the rounding mode: 0.03125 scales to 312.5 and gives 313, and -0.03125
  // gives -313.
  const long double scaled = std::round(amount * kCurrencyScale);
  if (scaled < -kTwoPow63 || scaled >= kTwoPow63) return false;
  out = static_cast<std::int64_t>(scaled);
  return true;
}

// A scaled amount to a whole number, halves to even.
std::int64_t CurrencyToInt64(std::int64_t scaled) {
  std::int64_t quotient = scaled / kCurrencyScale;
  const std::int64_t remainder = scaled % kCurrencyScale;
  const std::int64_t twice = (remainder < 0 ? -remainder : remainder) * 2;
  if (twice > kCurrencyScale || (twice == kCurrencyScale && quotient % 2 != 0)) {
    // The direction comes from the remainder, since a quotient of 0 has no sign: -7000 (-0.7) has
    // quotient 0 and remainder -7000, and becomes -1.
    quotient += remainder < 0 ? -1 : 1;
  }
  return quotient;
}

}  // namespace

const char* VarTypeName(TVarType type) {
  switch (type) {
    case TVarType::Empty:
      return "Empty";
    case TVarType::Null:
      return "Null";
    case TVarType::Smallint:
      return "Smallint";
    case TVarType::Integer:
      return "Integer";
    case TVarType::Int64:
      return "Int64";
    case TVarType::Boolean:
      return "Boolean";
    case TVarType::Double:
      return "Double";
    case TVarType::Currency:
      return "Currency";
    case TVarType::Date:
      return "Date";
    case TVarType::String:
      return "String";
    case TVarType::Array:
      return "Array";
  }
  // Reached only by a value that none of the cases name.
  return "Unknown";
}

// Null differs from Empty in conversions: Empty reads as 0, false or an empty string, while
// reading Null as a number, boolean or text raises.
TVariant TVariant::Null() {
  TVariant v;
  v.type_ = TVarType::Null;
  return v;
}

// The three integer widths are all stored in the same 64-bit field; only type_ remembers which one
// was given.
TVariant::TVariant(std::int16_t v) : type_(TVarType::Smallint), int_(v) {}
TVariant::TVariant(std::int32_t v) : type_(TVarType::Integer), int_(v) {}
TVariant::TVariant(std::int64_t v) : type_(TVarType::Int64), int_(v) {}
// Stored as 1 or 0, though the numeric conversions give -1 for true; see IntegralValue.
TVariant::TVariant(bool v) : type_(TVarType::Boolean), int_(v ? 1 : 0) {}
TVariant::TVariant(double v) : type_(TVarType::Double), double_(v) {}
TVariant::TVariant(std::string v) : type_(TVarType::String), text_(std::move(v)) {}
// Without this overload a character pointer would convert to bool and make a Boolean. A null
// pointer gives a String with no characters, not a Null variant.
TVariant::TVariant(const char* v) : type_(TVarType::String), text_(v != nullptr ? v : "") {}
TVariant::TVariant(std::vector<TVariant> items)
    : type_(TVarType::Array), items_(std::move(items)) {}

// Takes an amount that is already scaled, whereas the double overload scales it: the 64-bit
// integer 50000 and the double 5.0 both make the amount 5. The argument's type alone picks between
// them.
TVariant TVariant::FromCurrency(std::int64_t scaled_by_10000) {
  TVariant v;
  v.type_ = TVarType::Currency;
  v.int_ = scaled_by_10000;
  return v;
}

TVariant TVariant::FromCurrency(double amount) {
  std::int64_t scaled = 0;
  if (!ScaleCurrency(amount, scaled)) CastError(TVarType::Double, TVarType::Currency);
  return FromCurrency(scaled);
}

// A date sits in double_ just as a Double does, so only the tag set here tells the two apart.
TVariant TVariant::FromDateTime(TDateTime v) {
  TVariant out;
  out.type_ = TVarType::Date;
  out.double_ = v;
  return out;
}

// Gives the value as a whole number, rounding floating values and amounts with halves to even. The
// target does not affect the result; it only names the wanted type in the error. Narrower ranges
// are for the caller to check.
std::int64_t TVariant::IntegralValue(TVarType target) const {
  switch (type_) {
    case TVarType::Empty:
      return 0;
    case TVarType::Smallint:
    case TVarType::Integer:
    case TVarType::Int64:
      return int_;
    case TVarType::Boolean:
      // True converts to -1, all bits set, as a flag field stores it.
      return int_ != 0 ? -1 : 0;
    case TVarType::Double:
    case TVarType::Date: {
      std::int64_t out = 0;
      if (!RoundToInt64(double_, out)) CastError(type_, target);
      return out;
    }
    case TVarType::Currency:
      return CurrencyToInt64(int_);
    case TVarType::String:
      return StrToInt64(text_);
    case TVarType::Null:
    case TVarType::Array:
      break;
  }
  // Null and arrays have no whole number.
  CastError(type_, target);
}

std::int32_t TVariant::AsInteger() const {
  // Text is parsed directly as a 32-bit number and does not go through the 64-bit path and the
  // range check below.
  if (type_ == TVarType::String) return StrToInt(text_);
  const std::int64_t value = IntegralValue(TVarType::Integer);
  // IntegralValue covers the full 64-bit range, so an Int64 of 3000000000 is stopped here and not
  // cut down by the cast.
  if (value < std::numeric_limits<std::int32_t>::min() ||
      value > std::numeric_limits<std::int32_t>::max()) {
    CastError(type_, TVarType::Integer);
  }
  return static_cast<std::int32_t>(value);
}

std::int64_t TVariant::AsInt64() const { return IntegralValue(TVarType::Int64); }

// Gives the value as a long double without rounding to whole numbers. Unlike in IntegralValue, the
// target can change the result: it decides whether text is read as a date or as a number.
long double TVariant::NumberValue(TVarType target) const {
  switch (type_) {
    case TVarType::Empty:
      return 0;
    case TVarType::Smallint:
    case TVarType::Integer:
    case TVarType::Int64:
    case TVarType::Boolean:
      // Going through IntegralValue gives a true Boolean the value -1 here too.
      return static_cast<long double>(IntegralValue(target));
    case TVarType::Double:
    case TVarType::Date:
      return double_;
    case TVarType::Currency:
      return static_cast<long double>(int_) / kCurrencyScale;
    case TVarType::String:
      return target == TVarType::Date ? StrToDateTime(text_) : StrToFloat(text_);
    case TVarType::Null:
    case TVarType::Array:
      break;
  }
  CastError(type_, target);
}

// On the NumberValue path an amount would be rounded twice, once in the long double division and
// again on narrowing. NumbersEqual relies on this method when it compares an amount with a double.
double TVariant::AsDouble() const {
  // A currency amount goes through a double division so that it gives the
  // double nearest to the decimal amount.
  if (type_ == TVarType::Currency) return static_cast<double>(int_) / kCurrencyScale;
  return static_cast<double>(NumberValue(TVarType::Double));
}

// Passing Date as the target makes text read as a moment, not as a plain number.
TDateTime TVariant::AsDateTime() const {
  if (type_ == TVarType::Currency) return static_cast<double>(int_) / kCurrencyScale;
  return static_cast<double>(NumberValue(TVarType::Date));
}

bool TVariant::AsBoolean() const {
  switch (type_) {
    case TVarType::Empty:
      return false;
    case TVarType::Smallint:
    case TVarType::Integer:
    case TVarType::Int64:
    case TVarType::Boolean:
    case TVarType::Currency:
      // Amounts are tested in scaled form, so even 0.0001, held as 1, is true.
      return int_ != 0;
    case TVarType::Double:
    case TVarType::Date:
      // No rounding takes place, so 0.4 is true although AsInteger gives 0 for it.
      return double_ != 0;
    case TVarType::String: {
      bool out = false;
      // Text that is not a boolean raises EConvertError, not the EVariantError of the other
      // failures here.
      if (!TryStrToBool(text_, out))
        throw EConvertError(Format("'%s' is not a valid boolean value", text_.c_str()));
      return out;
    }
    case TVarType::Null:
    case TVarType::Array:
      break;
  }
  CastError(type_, TVarType::Boolean);
}

// Gives the amount times 10000 as an integer. Whole numbers are scaled in integer arithmetic and
// stay exact; the remaining types go through a long double and are rounded to four decimals.
std::int64_t TVariant::AsCurrencyScaled() const {
  switch (type_) {
    case TVarType::Currency:
      return int_;
    case TVarType::Smallint:
    case TVarType::Integer:
    case TVarType::Int64:
    case TVarType::Boolean: {
      const std::int64_t value = IntegralValue(TVarType::Currency);
      // Tested before multiplying, because signed overflow is undefined. The largest whole number
      // that passes is 922337203685477.
      if (value > std::numeric_limits<std::int64_t>::max() / kCurrencyScale ||
          value < std::numeric_limits<std::int64_t>::min() / kCurrencyScale) {
        CastError(type_, TVarType::Currency);
      }
      return value * kCurrencyScale;
    }
    default: {
      // Null and arrays end up here as well, and NumberValue raises for them. A Double of 1.5
      // gives 15000.
      const long double amount = NumberValue(TVarType::Currency);
      std::int64_t scaled = 0;
      if (!ScaleCurrency(amount, scaled)) CastError(type_, TVarType::Currency);
      return scaled;
    }
  }
}

double TVariant::AsCurrency() const {
  // The result is a double, so code that needs the exact amount should use AsCurrencyScaled.
  return static_cast<double>(AsCurrencyScaled()) / kCurrencyScale;
}

std::string TVariant::AsString() const {
  switch (type_) {
    case TVarType::Empty:
      return {};
    case TVarType::Smallint:
    case TVarType::Integer:
    case TVarType::Int64:
      return IntToStr(int_);
    case TVarType::Boolean:
      // Uses the truth value itself, so the -1 of the numeric conversions does not show up in the
      // text.
      return BoolToStr(int_ != 0);
    case TVarType::Double:
      return FloatToStr(double_);
    case TVarType::Currency:
      return FloatToStr(static_cast<long double>(int_) / kCurrencyScale);
    case TVarType::Date:
      return DateTimeToStr(double_);
    case TVarType::String:
      return text_;
    case TVarType::Null:
    case TVarType::Array:
      break;
  }
  CastError(type_, TVarType::String);
}

// Builds a new variant of the wanted type and leaves this one unchanged. Converting to Empty or
// Null succeeds for every source and drops the value. An array can only be asked for as an array,
// which the first line answers with a copy.
TVariant TVariant::AsType(TVarType type) const {
  if (type == type_) return *this;
  switch (type) {
    case TVarType::Empty:
      return TVariant();
    case TVarType::Null:
      return Null();
    case TVarType::Smallint: {
      // Passing the target through makes a failed conversion name Smallint in its message. Text
      // uses the 32-bit parser first and then meets the same range check.
      const std::int64_t value = type_ == TVarType::String ? AsInteger() : IntegralValue(type);
      // A value such as 40000 fits an Integer but not 16 bits, so it raises.
      if (value < std::numeric_limits<std::int16_t>::min() ||
          value > std::numeric_limits<std::int16_t>::max()) {
        CastError(type_, type);
      }
      return TVariant(static_cast<std::int16_t>(value));
    }
    case TVarType::Integer:
      return TVariant(AsInteger());
    case TVarType::Int64:
      return TVariant(AsInt64());
    case TVarType::Boolean:
      return TVariant(AsBoolean());
    case TVarType::Double:
      return TVariant(AsDouble());
    case TVarType::Currency:
      return FromCurrency(AsCurrencyScaled());
    case TVarType::Date:
      return FromDateTime(AsDateTime());
    case TVarType::String:
      return TVariant(AsString());
    case TVarType::Array:
      break;
  }
  CastError(type_, type);
}

std::size_t TVariant::ArraySize() const {
  // The index operators call this method for their bound, so indexing a variant that is not an
  // array raises this error too.
  if (type_ != TVarType::Array) throw EVariantError("Variant is not an array");
  return items_.size();
}

const TVariant& TVariant::operator[](std::size_t index) const {
  // The index is unsigned, so a -1 passed by a caller becomes a huge value and is rejected as
  // well.
  if (index >= ArraySize()) throw EVariantError("Variant or safe array index out of bounds");
  return items_[index];
}

// Returns a reference to the stored element, so assigning through it changes the array in place.
TVariant& TVariant::operator[](std::size_t index) {
  if (index >= ArraySize()) throw EVariantError("Variant or safe array index out of bounds");
  return items_[index];
}

// Expects two numeric values; operator== has dealt with clear values, arrays and text before
// calling it. The tests run from the most specific pair to the most general, and the exact integer
// comparisons must come before any that use floating point.
bool TVariant::NumbersEqual(const TVariant& a, const TVariant& b) {
  // Needs a date on both sides; a date against another numeric type is compared as a number
  // further down.
  if (a.type_ == TVarType::Date && b.type_ == TVarType::Date) {
    // Two moments are the same when they fall on the same millisecond.
    const TTimeStamp x = DateTimeToTimeStamp(a.double_);
    const TTimeStamp y = DateTimeToTimeStamp(b.double_);
    return x.Date == y.Date && x.Time == y.Time;
  }
  const bool a_exact = IsIntegral(a.type_) || a.type_ == TVarType::Currency;
  const bool b_exact = IsIntegral(b.type_) || b.type_ == TVarType::Currency;
  if (a_exact && b_exact) {
    // Whole numbers and amounts compare exactly, on the amount's scale; a
    // whole number too large for that scale equals no amount.
    if (a.type_ != TVarType::Currency && b.type_ != TVarType::Currency) {
      // Booleans take part as -1 and 0, so true equals the integer -1 and not 1.
      return a.IntegralValue(a.type_) == b.IntegralValue(b.type_);
    }
    // Brings either kind to the amount's scale: the integer 12 becomes 120000 and so matches an
    // amount held as 120000. It returns false when the whole number would overflow that scale.
    const auto scaled = [](const TVariant& v, std::int64_t& out) {
      if (v.type_ == TVarType::Currency) {
        out = v.int_;
        return true;
      }
      const std::int64_t whole = v.IntegralValue(v.type_);
      if (whole > std::numeric_limits<std::int64_t>::max() / kCurrencyScale ||
          whole < std::numeric_limits<std::int64_t>::min() / kCurrencyScale) {
        return false;
      }
      out = whole * kCurrencyScale;
      return true;
    };
    std::int64_t x = 0, y = 0;
    return scaled(a, x) && scaled(b, y) && x == y;
  }
  if (a.type_ == TVarType::Currency || b.type_ == TVarType::Currency) {
    // An amount against a double: the double nearest to the amount.
    return a.AsDouble() == b.AsDouble();
  }
  // A long double holds every double and every 64-bit integer exactly.
  return a.NumberValue(a.type_) == b.NumberValue(b.type_);
}

// The order of the tests matters: clear values and arrays must be settled first, because the
// numeric conversions raise for Null and for arrays.
bool TVariant::operator==(const TVariant& other) const {
  // A clear value equals only one of the very same type, and no conversion is tried.
  if (IsClear() || other.IsClear()) return type_ == other.type_;
  // Elements are compared in order with this same operator, so nested arrays work, and arrays of
  // different lengths are unequal.
  if (IsArray() || other.IsArray()) return IsArray() && other.IsArray() && items_ == other.items_;
  // Two texts are compared as characters, without any numeric reading.
  if (type_ == TVarType::String && other.type_ == TVarType::String) return text_ == other.text_;
  if (type_ == TVarType::String || other.type_ == TVarType::String) {
    // The text is read as the other side's type; a text that does not read
    // so is simply not equal.
    const TVariant& text = type_ == TVarType::String ? *this : other;
    const TVariant& value = type_ == TVarType::String ? other : *this;
    TVariant converted;
    try {
      // Booleans and dates have text forms of their own, so the text is read as that type; for
      // other types it is read as a Double. Text that reads as 12.34 therefore matches an amount
      // held as 123400, since NumbersEqual turns that amount into a double too.
      converted = text.AsType(value.type_ == TVarType::Boolean || value.type_ == TVarType::Date
                                  ? value.type_
                                  : TVarType::Double);
    } catch (const Exception&) {
      return false;
    }
    return NumbersEqual(converted, value);
  }
  return NumbersEqual(*this, other);
}

}  // namespace plat
