// SPDX-License-Identifier: MIT
#pragma once

#include <cstdint>
#include <string_view>

namespace vorn {

// Which of the main window's input rules a field follows.
enum TKeyRule : std::uint8_t {
  krNumber,       // Edit7, Edit8, Edit10: one comma, one decimal typed
  krGivenLength,  // Edit2: one comma, two decimals typed
  krGivenWeight,  // Edit1: one comma, any number of decimals
  krDigits,       // Edit9: digits only
};

inline constexpr char kBackspace = '\b';

// Decides one typed character for a field whose whole text is `text`
// (Windows-1251): returns the character to put in, which may differ from
// `key` (a full stop becomes a comma), or 0 when the key is refused.
// Backspace always passes. A comma is refused when the text holds one
// anywhere; so is a digit, except under krGivenWeight, when the character at
// position p of the text is a comma, p counting from 1, being the length
// less one (less two under krGivenLength) and at least 1. The rule looks at
// the end of the text wherever the caret stands, and at the whole text even
// when part of it is selected to be replaced.
char FilterKey(TKeyRule rule, std::string_view text, char key);

}  // namespace vorn
