// SPDX-License-Identifier: MIT
#pragma once

#include <cstdint>
#include <string>

namespace ds {

class TField;

// What a UTF-8 text does with a character that Windows-1251 has no byte for
// (and with a malformed UTF-8 sequence).
enum TUtf8Unmappable : std::uint8_t {
  umQuestionMark,  // it is stored as "?", as plat::Utf8ToCp1251 does
  umRefuse,        // the text is refused: EConvertError, the field unchanged
};

// A field's text (its AsString) in UTF-8. Every Windows-1251 byte has a
// character, so nothing is lost this way.
std::string AsUtf8(const TField& field);

// Sets a field from a UTF-8 text: SetAsString with its Windows-1251 form.
// With umRefuse a text that would lose a character raises EConvertError
// "Text has no Windows-1251 form at byte <offset>: '<text with ?>'" and leaves the
// field as it was. Errors of SetAsString itself pass through unchanged.
void SetAsUtf8(TField& field, const std::string& text, TUtf8Unmappable unmappable = umQuestionMark);

}  // namespace ds
