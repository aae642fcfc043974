// SPDX-License-Identifier: MIT
// The boolean field and its display texts.
#include "dataset/TField.h"
#include "platform/Errors.h"
#include "platform/Format.h"
#include "platform/LocaleText.h"

namespace ds {

using plat::TVariant;

// ---- TBooleanField

TBooleanField::TBooleanField(std::string field_name)
    : TField(ftBoolean, std::move(field_name), 0) {}

// Splits at the first semicolon: "Yes;No" gives the true text "Yes" and the false text "No", while
// "Yes" alone leaves the false text empty.
void TBooleanField::SetDisplayValues(std::string values) {
  display_values_ = std::move(values);
  const std::size_t semicolon = display_values_.find(';');
  if (semicolon == std::string::npos) {
    true_text_ = display_values_;
    false_text_.clear();
  } else {
    true_text_ = display_values_.substr(0, semicolon);
    false_text_ = display_values_.substr(semicolon + 1);
  }
}

std::string TBooleanField::GetAsString() const {
  std::int16_t v = 0;
  // A field without a value reads as an empty string, not as the false text.
  if (!GetData(&v)) return {};
  return v != 0 ? true_text_ : false_text_;
}

void TBooleanField::SetAsStringImpl(const std::string& value) {
  if (value.empty()) {
    Clear();
    return;
  }
  // A word or its beginning, the false word tried first.
  const std::string_view text(value);
  // The word is cut to the length of the input, so "N" matches "No". When a beginning fits both
  // words, as "Ye" does with "Yes;Yep", false is stored.
  if (!false_text_.empty() &&
      plat::AnsiSameName(text, std::string_view(false_text_).substr(0, text.size()))) {
    SetAsBooleanImpl(false);
  } else if (!true_text_.empty() &&
             plat::AnsiSameName(text, std::string_view(true_text_).substr(0, text.size()))) {
    SetAsBooleanImpl(true);
  } else {
    DatabaseError(plat::Format("'%s' is not a valid boolean value", value.c_str()));
  }
}

bool TBooleanField::GetAsBoolean() const {
  std::int16_t v = 0;
  return GetData(&v) && v != 0;
}

void TBooleanField::SetAsBooleanImpl(bool value) {
  // True is stored as -1, but the getters test for non-zero, so a dataset may deliver 1 just as
  // well.
  const std::int16_t v = value ? -1 : 0;
  SetData(&v);
}

TVariant TBooleanField::GetAsVariant() const {
  std::int16_t v = 0;
  if (!GetData(&v)) return TVariant::Null();
  return TVariant(v != 0);
}

// Conversion to a boolean is left to the variant; the result is stored as -1 or 0.
void TBooleanField::SetVarValue(const TVariant& value) { SetAsBooleanImpl(value.AsBoolean()); }

}  // namespace ds
