// SPDX-License-Identifier: MIT
#include "app/KeyRules.h"

namespace vorn {

namespace {

bool IsDigit(char key) { return key >= '0' && key <= '9'; }

// Whether the decimals typed so far already fill what the field allows.
bool DecimalsFull(TKeyRule rule, std::string_view text) {
  if (rule == krGivenWeight) return false;
  const int back = rule == krGivenLength ? 2 : 1;
  // "12,5" under krNumber gives position 3, the comma, so another digit is refused; "12," gives 2
  // and lets one in.
  int position = static_cast<int>(text.size()) - back;
  if (position < 1) position = 1;
  return static_cast<std::size_t>(position) <= text.size() && text[position - 1] == ',';
}

}  // namespace

char FilterKey(TKeyRule rule, std::string_view text, char key) {
  if (key == kBackspace) return key;
  if (rule == krDigits) return IsDigit(key) ? key : 0;
  // Done before the comma test, so a full stop counts as a second comma too.
  if (key == '.') key = ',';
  if (key == ',') return text.find(',') == std::string_view::npos ? key : 0;
  if (!IsDigit(key)) return 0;
  return DecimalsFull(rule, text) ? 0 : key;
}

}  // namespace vorn
