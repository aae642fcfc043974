// SPDX-License-Identifier: MIT
// The text field.
#include <algorithm>
#include <cstring>

#include "dataset/TField.h"
#include "platform/FloatText.h"
#include "platform/Format.h"

namespace ds {

using plat::TVariant;

// ---- TStringField

TStringField::TStringField(std::string field_name, int size)
    : TField(ftString, std::move(field_name), size) {
  SetDisplayWidth(size);
}

// The text ends at the first zero byte or after Size() bytes, whichever comes first, so a value
// that fills its whole width needs no terminator. When GetData fails, the result is an empty
// string, the same as for an empty text.
std::string TStringField::GetAsString() const {
  // Short texts are read on the stack: a grid reads every visible cell.
  char small[256];
  std::string large;
  char* buffer = small;
  const std::size_t bytes = static_cast<std::size_t>(DataSize());
  // 256 bytes still fit the stack array; 257 go to the string, which is declared outside the
  // branch so that the pointer stays valid until the return.
  if (bytes > sizeof small) {
    large.assign(bytes, '\0');
    buffer = large.data();
  } else {
    std::memset(small, 0, bytes);
  }
  if (!GetData(buffer)) return {};
  return std::string(buffer, strnlen(buffer, static_cast<std::size_t>(Size())));
}

// Cuts a longer value to Size() bytes without an error: with a size of 5, "ABCDEFG" is stored as
// "ABCDE". The rest of the buffer stays zero, which is where GetAsString stops reading.
void TStringField::SetAsStringImpl(const std::string& value) {
  std::string buffer(static_cast<std::size_t>(DataSize()), '\0');
  const std::size_t n = std::min(value.size(), static_cast<std::size_t>(Size()));
  std::memcpy(buffer.data(), value.data(), n);
  SetData(buffer.data());
}

std::int32_t TStringField::GetAsInteger() const { return plat::StrToInt(GetAsString()); }
std::int64_t TStringField::GetAsLargeInt() const { return plat::StrToInt64(GetAsString()); }
double TStringField::GetAsFloat() const { return plat::StrToFloat(GetAsString()); }
// Only the first character counts: "True" and "yes" are true, while "1", "F" and an empty text are
// false.
bool TStringField::GetAsBoolean() const {
  const std::string text = GetAsString();
  return !text.empty() && (text[0] == 'T' || text[0] == 't' || text[0] == 'Y' || text[0] == 'y');
}
plat::TDateTime TStringField::GetAsDateTime() const { return plat::StrToDateTime(GetAsString()); }
void TStringField::SetAsIntegerImpl(std::int32_t value) { SetAsString(plat::IntToStr(value)); }
void TStringField::SetAsLargeIntImpl(std::int64_t value) { SetAsString(plat::IntToStr(value)); }
void TStringField::SetAsFloatImpl(double value) { SetAsString(plat::FloatToStr(value)); }
// GetAsBoolean reads these two letters back as the same values.
void TStringField::SetAsBooleanImpl(bool value) { SetAsString(value ? "T" : "F"); }
void TStringField::SetAsDateTimeImpl(plat::TDateTime value) {
  SetAsString(plat::DateTimeToStr(value));
}

TVariant TStringField::GetAsVariant() const {
  // Without this test a null would come out as an empty string, because GetAsString does not tell
  // the two apart.
  if (IsNull()) return TVariant::Null();
  return TVariant(GetAsString());
}

void TStringField::SetVarValue(const TVariant& value) { SetAsString(value.AsString()); }

}  // namespace ds
