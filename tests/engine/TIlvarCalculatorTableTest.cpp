// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "dataset/TField.h"
#include "engine/TIlvarTable.h"
#include "platform/CodePage.h"
#include "platform/FileUtil.h"
#include "tests/engine/TIlvarTableTestSupport.h"

namespace ilvar::testing {
namespace {

using testsupport::TScratchDir;
using testsupport::WriteFileBytes;

// The calculator's own use of its table, end to end: the grades file "ms.d"
// of the current directory, opened by its bare name in file mode, walked to
// fill the grade list, searched by grade, edited and saved by name.
TEST(TIlvarCalculatorTable, GradesFileIsWalkedSearchedEditedAndSaved) {
  TScratchDir dir;
  TCurrentDirectory here(dir.Path());
  const std::string st3 = plat::Utf8ToCp1251("Ст3");
  const std::string st20 = plat::Utf8ToCp1251("Ст20");
  WriteFileBytes(
      "ms.d", GradeTable({{st3.c_str(), 7850.0}, {st20.c_str(), 7859.0}, {"12X18H10T", 7900.0}}));

  TIlvarTable table;
  table.SetName("Table1");
  table.SetTableName("ms.d");
  table.SetLoadMode(lmFile);
  table.Open();

  std::vector<std::string> grades;
  table.First();
  while (!table.Eof()) {
    grades.push_back(table.FieldByName("MS")->AsString());
    table.Next();
  }
  EXPECT_EQ(grades, (std::vector<std::string>{st3, st20, "12X18H10T"}));

  ASSERT_TRUE(table.Locate("MS", plat::TVariant(st20), {}));
  EXPECT_DOUBLE_EQ(table.FieldByName("KOEF")->AsFloat(), 7859.0);

  table.Edit();
  table.FieldByName("KOEF")->SetAsFloat(7860.5);
  table.Post();
  table.Append();
  table.FieldByName("MS")->SetAsString("09G2S");
  table.FieldByName("KOEF")->SetAsFloat(7850.0);
  table.Post();
  table.SaveToFile("ms.d");
  table.Close();

  TIlvarTable reopened;
  reopened.SetName("Table1");
  reopened.SetTableName("ms.d");
  reopened.Open();
  ASSERT_TRUE(reopened.Locate("MS", plat::TVariant(st20), {}));
  EXPECT_DOUBLE_EQ(reopened.FieldByName("KOEF")->AsFloat(), 7860.5);
  ASSERT_TRUE(reopened.Locate("MS", plat::TVariant("09G2S"), {}));
  EXPECT_EQ(reopened.RecordCount(), 4);
}

TEST(TIlvarCalculatorTable, MissingGradesFileFailsWithTheTableName) {
  TScratchDir dir;
  TCurrentDirectory here(dir.Path());
  TOpenTable table("Table1");
  table.SetTableName("ms.d");
  EXPECT_EQ(ErrorOf([&] { table.Open(); }), "Table1: Error opening file ms.d");
  EXPECT_FALSE(table.Active());
}

}  // namespace
}  // namespace ilvar::testing
