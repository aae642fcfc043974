// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>

#include <string>

#include "app/KeyRules.h"

namespace vorn {
namespace {

// Checks the key filter from a table, without a window. A row gives a rule, the text already in
// the field and one typed key, then the character FilterKey must return: the key itself when it
// passes, another when it is replaced, as '.' becomes ',', or 0. The one test runs the rows in
// turn and carries nothing from one to the next, so rows can be added in any order.
struct TKeyCase {
  TKeyRule Rule;
  const char* Text;
  char Key;
  char Expected;  // 0: refused
};

// One row per rule of the filters, with the edges where the decimal
// position p falls below 1.
TEST(KeyRules, FilterKeyFollowsTheRulesOfEachField) {
  // The rules differ in decimals: after "1,5" krNumber refuses a digit, krGivenLength refuses one
  // only after "5,55", and krGivenWeight still takes one after "0,1234".
  const TKeyCase cases[] = {
      {krNumber, "", '5', '5'},
      {krNumber, "12", '\b', '\b'},
      {krNumber, "1,5", '\b', '\b'},
      {krNumber, "", '.', ','},
      {krNumber, "12", ',', ','},
      {krNumber, "1,", ',', 0},
      {krNumber, "1,", '.', 0},
      {krNumber, "1,", '5', '5'},
      {krNumber, "1,5", '6', 0},
      {krNumber, ",", '5', 0},
      {krNumber, "", 'a', 0},
      {krNumber, "", ' ', 0},
      {krNumber, "", '-', 0},
      {krNumber, "", '+', 0},
      {krNumber, "", '\x16', 0},  // Ctrl+V
      {krNumber, "", '\x03', 0},  // Ctrl+C
      {krNumber, "", '\r', 0},
      {krNumber, "", '\xE6', 0},  // Cyrillic "ж"
      {krNumber, "2,", '5', '5'},
      {krGivenLength, "5,", '5', '5'},
      {krGivenLength, "5,5", '5', '5'},
      {krGivenLength, "5,55", '5', 0},
      {krGivenLength, ",5", '5', 0},
      {krGivenLength, ",", '5', 0},
      {krGivenLength, "", '5', '5'},
      {krGivenLength, "5", ',', ','},
      {krGivenWeight, ",", '5', '5'},
      {krGivenWeight, "0,1234", '5', '5'},
      {krGivenWeight, "0,1", ',', 0},
      {krGivenWeight, "", '.', ','},
      {krGivenWeight, "", 'e', 0},
      {krDigits, "", '7', '7'},
      {krDigits, "60", '\b', '\b'},
      {krDigits, "60", ',', 0},
      {krDigits, "60", '.', 0},
      {krDigits, "60", 'x', 0},
      {krDigits, "60", '\x16', 0},
  };
  for (const TKeyCase& each : cases) {
    // The key is printed as a number because control characters would not be readable in the
    // failure message.
    EXPECT_EQ(FilterKey(each.Rule, each.Text, each.Key), each.Expected)
        << "rule " << int(each.Rule) << ", text '" << each.Text << "', key " << int(each.Key);
  }
}

}  // namespace
}  // namespace vorn
