// SPDX-License-Identifier: MIT
#include "platform/Errors.h"

#include <gtest/gtest.h>

namespace {

// Checks the texts that raised errors carry: a component name goes in front with a colon and a
// space, and without one the message stands alone.
TEST(Errors, DatabaseErrorPutsComponentNameInFront) {
  try {
    plat::DatabaseError("Error opening file ms.d", "Table1");
    // Reached only if nothing was thrown; without it a silent return would pass the test.
    FAIL() << "no error raised";
  } catch (const plat::EDatabaseError& e) {
    EXPECT_STREQ("Table1: Error opening file ms.d", e.what());
  }
  try {
    plat::DatabaseError("Record not found");
    FAIL() << "no error raised";
  } catch (const plat::EDatabaseError& e) {
    EXPECT_EQ("Record not found", e.Message());
  }
}

TEST(Errors, FloatingPointErrorsCarryTheirTexts) {
  EXPECT_STREQ("Floating point division by zero", plat::EZeroDivide().what());
  EXPECT_STREQ("Invalid floating point operation", plat::EInvalidOp().what());
  EXPECT_EQ("'1x' is not a valid floating point value",
            plat::Format("'%s' is not a valid floating point value", "1x"));
}

}  // namespace
