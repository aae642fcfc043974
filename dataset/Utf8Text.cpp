// SPDX-License-Identifier: MIT
#include "dataset/Utf8Text.h"

#include "dataset/TField.h"
#include "platform/CodePage.h"
#include "platform/Errors.h"

namespace ds {

// Carries a field's text between Windows-1251, in which the field gives and takes it, and the
// UTF-8 of the caller.
std::string AsUtf8(const TField& field) { return plat::Cp1251ToUtf8(field.AsString()); }

void SetAsUtf8(TField& field, const std::string& text, TUtf8Unmappable unmappable) {
  std::string cp1251 = plat::Utf8ToCp1251(text);
  // The check reads the original text, since a replaced character in the converted one looks like
  // a typed question mark.
  if (unmappable == umRefuse) {
    const std::size_t at = plat::FirstUnmappableUtf8(text);
    if (at != std::string::npos) {
      throw plat::EConvertError(
          plat::Format("Text has no Windows-1251 form at byte %zu: '%s'", at, cp1251.c_str()));
    }
  }
  field.SetAsString(cp1251);
}

}  // namespace ds
