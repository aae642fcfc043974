// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>

#include "dataset/TField.h"
#include "dataset/Utf8Text.h"
#include "tests/dataset/TestSupport.h"

namespace dstest {
namespace {

// Checks that UTF-8 text is turned into Windows-1251 on its way into a dataset field and back on
// its way out. Each test gets a fresh one-row dataset that SetUp opens and puts into edit state,
// so fields can be written at once; nothing is posted.
class Utf8TextTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dataset = std::make_unique<TMemDataSet>(
        std::vector<TMemDataSet::Column>{{"S", ds::ftString, 12}, {"I", ds::ftInteger}});
    dataset->SetName("Table1");
    dataset->AddRow({plat::TVariant("\xD1\xF2\x33"), plat::TVariant(7)});  // "Ст3"
    dataset->Open();
    dataset->Edit();
    text = dataset->FieldByName("S");
  }
  std::unique_ptr<TMemDataSet> dataset;
  ds::TField* text = nullptr;
};

TEST_F(Utf8TextTest, TextsGoInAsWindows1251AndComeBackAsUtf8) {
  EXPECT_EQ(ds::AsUtf8(*text), "Ст3");
  ds::SetAsUtf8(*text, "Сталь №10");
  EXPECT_EQ(text->AsString(), "\xD1\xF2\xE0\xEB\xFC \xB9\x31\x30");
  EXPECT_EQ(ds::AsUtf8(*text), "Сталь №10");
  // A field of another type takes the text as SetAsString does.
  ds::SetAsUtf8(*dataset->FieldByName("I"), "42");
  EXPECT_EQ(dataset->FieldByName("I")->AsInteger(), 42);
}

TEST_F(Utf8TextTest, ACharacterWindows1251LacksIsAQuestionMarkOrRefused) {
  ds::SetAsUtf8(*text, "Ст3 — 日");
  EXPECT_EQ(ds::AsUtf8(*text), "Ст3 — ?");

  ds::SetAsUtf8(*text, "St3");
  // С and т take two UTF-8 bytes each, so the character refused starts at byte 4, counted from 0.
  // The message holds the text in Windows-1251 with a question mark in its place.
  EXPECT_EQ(ErrorOf([&] { ds::SetAsUtf8(*text, "Ст日", ds::umRefuse); }),
            "Text has no Windows-1251 form at byte 4: '\xD1\xF2?'");
  EXPECT_EQ(text->AsString(), "St3");
  ds::SetAsUtf8(*text, "Ст?", ds::umRefuse);  // a "?" of its own is no loss
  EXPECT_EQ(ds::AsUtf8(*text), "Ст?");
}

TEST_F(Utf8TextTest, ErrorsOfTheFieldItselfPassThrough) {
  EXPECT_EQ(ErrorOf([&] { ds::SetAsUtf8(*dataset->FieldByName("I"), "семь", ds::umRefuse); }),
            "'\xF1\xE5\xEC\xFC' is not a valid integer value");
}

}  // namespace
}  // namespace dstest
