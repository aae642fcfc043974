// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>

#include <cstring>
#include <limits>

#include "platform/Errors.h"
#include "platform/Format.h"
#include "platform/Stream.h"
#include "tests/dataset/TestSupport.h"

namespace dstest {
namespace {

// One record of every field type, edited in the Russian format settings.
class FieldTest : public ::testing::Test {
 protected:
  // The format settings are global, so they are saved and replaced by the defaults for each test.
  // The dataset is left editing one row without values: fields start null and can be set at once.
  void SetUp() override {
    saved_settings = plat::FormatSettings();
    plat::FormatSettings() = plat::TFormatSettings{};
    dataset = std::make_unique<TMemDataSet>(std::vector<TMemDataSet::Column>{
        {"S", ds::ftString, 5},
        {"SI", ds::ftSmallint},
        {"I", ds::ftInteger},
        {"W", ds::ftWord},
        {"L", ds::ftLargeint},
        {"B", ds::ftBoolean},
        {"F", ds::ftFloat},
        {"C", ds::ftCurrency},
        {"D", ds::ftDate},
        {"T", ds::ftTime},
        {"DT", ds::ftDateTime},
        {"A", ds::ftAutoInc},
        {"M", ds::ftMemo},
        {"G", ds::ftGraphic},
    });
    dataset->SetName("Table1");
    dataset->AddRow({});
    dataset->Open();
    dataset->Edit();
  }
  // The dataset goes first, while the settings it was used with are still in force; then the
  // global ones are put back for other tests.
  void TearDown() override {
    dataset.reset();
    plat::FormatSettings() = saved_settings;
  }
  ds::TField* Field(const char* name) { return dataset->FieldByName(name); }

  plat::TFormatSettings saved_settings;
  std::unique_ptr<TMemDataSet> dataset;
};

TEST_F(FieldTest, DefaultFieldsAreMadeFromTheDefinitionsWithTheirClasses) {
  EXPECT_TRUE(dataset->DefaultFields());
  ASSERT_EQ(dataset->FieldCount(), 14);
  EXPECT_NE(dynamic_cast<ds::TSmallintField*>(Field("SI")), nullptr);
  EXPECT_NE(dynamic_cast<ds::TCurrencyField*>(Field("C")), nullptr);
  EXPECT_NE(dynamic_cast<ds::TMemoField*>(Field("M")), nullptr);
  // Field numbers count from 1 in the order of the definitions, so I, the third column, has number
  // 3.
  EXPECT_EQ(Field("I")->FieldNo(), 3);
  // A string field of size 5 needs 6 bytes, one more for the terminating zero.
  EXPECT_EQ(Field("S")->DataSize(), 6);
  EXPECT_EQ(Field("DT")->DataSize(), 8);
  EXPECT_EQ(dataset->FindField("i"), Field("I"));  // names ignore case
}

// AutoInc counts as a number and goes right, while dates, times and booleans go left with the
// texts.
TEST_F(FieldTest, NumbersAreRightAlignedAndEverythingElseLeft) {
  const std::pair<const char*, ds::TAlignment> cases[] = {
      {"S", ds::taLeftJustify},  {"SI", ds::taRightJustify}, {"I", ds::taRightJustify},
      {"W", ds::taRightJustify}, {"L", ds::taRightJustify},  {"B", ds::taLeftJustify},
      {"F", ds::taRightJustify}, {"C", ds::taRightJustify},  {"D", ds::taLeftJustify},
      {"T", ds::taLeftJustify},  {"DT", ds::taLeftJustify},  {"A", ds::taRightJustify},
      {"M", ds::taLeftJustify},
  };
  for (const auto& [name, alignment] : cases)
    EXPECT_EQ(Field(name)->Alignment(), alignment) << name;
}

TEST_F(FieldTest, FloatTextsFollowTheDisplayFormatAndTheDecimalComma) {
  auto* koef = static_cast<ds::TFloatField*>(Field("F"));
  koef->SetAsString("7,85");
  EXPECT_DOUBLE_EQ(koef->AsFloat(), 7.85);
  EXPECT_EQ(koef->DisplayText(), "7,85");
  // The point in the format marks the place of the decimal separator, and the output still uses
  // the comma. Each # is an optional digit: 7850 shows no fraction, and 1/3 stops after six
  // places.
  koef->SetDisplayFormat("0.######");
  koef->SetAsFloat(7850);
  EXPECT_EQ(koef->DisplayText(), "7850");
  koef->SetAsFloat(1.0 / 3);
  EXPECT_EQ(koef->DisplayText(), "0,333333");
  EXPECT_EQ(koef->Text(), "0,333333333333333");  // the edit text keeps the general form
  // Only the separator of the settings is accepted. A point is refused, not read as a comma.
  EXPECT_EQ(ErrorOf([&] { koef->SetAsString("7.85"); }),
            "'7.85' is not a valid floating point value");
  // Empty text means null and not zero; the integer field below follows the same rule.
  koef->SetAsString("");
  EXPECT_TRUE(koef->IsNull());
}

TEST_F(FieldTest, CurrencyFieldShowsTheCurrencyForm) {
  ds::TField* amount = Field("C");
  // 12.5 has an exact binary form, so the texts can be compared without rounding. The display text
  // takes the currency form, and the edit text stays a plain number that can be typed back.
  amount->SetAsFloat(12.5);
  EXPECT_EQ(amount->DisplayText(), plat::CurrToStr(12.5));
  EXPECT_EQ(amount->Text(), "12,5");
  EXPECT_EQ(amount->AsVariant().Type(), plat::TVarType::Currency);
}

TEST_F(FieldTest, DatesAndTimesUseTheShortDateAndLongTimeFormats) {
  ds::TField* date = Field("D");
  date->SetAsString("31.12.2005");
  EXPECT_EQ(date->AsString(), "31.12.2005");
  std::int32_t day = 0;
  ASSERT_TRUE(date->GetData(&day));
  // 2005 years of 365 days are 731825, and their 486 leap days bring the last day of 2005 to
  // 732311.
  EXPECT_EQ(day, 732311);  // day 1 is 1 January of year 1

  ds::TField* time = Field("T");
  time->SetAsString("14:30:25");
  EXPECT_EQ(time->DisplayText(), "14:30:25");
  std::int32_t msecs = 0;
  ASSERT_TRUE(time->GetData(&msecs));
  // 14 hours, 30 minutes and 25 seconds are 52225 seconds, stored as milliseconds since midnight.
  EXPECT_EQ(msecs, 52225000);

  ds::TField* stamp = Field("DT");
  stamp->SetAsString("31.12.2005 14:30:25");
  double raw = 0;
  ASSERT_TRUE(stamp->GetData(&raw));
  // The date-time slot is a double holding day number times 86400000 plus the milliseconds of the
  // day. The sum is a whole number well below 2 to the power 53, so exact equality holds.
  EXPECT_EQ(raw, 732311.0 * 86400000 + 52225000);
  EXPECT_EQ(stamp->DisplayText(), "31.12.2005 14:30:25");
  EXPECT_DOUBLE_EQ(stamp->AsDateTime(), date->AsDateTime() + time->AsDateTime());
  static_cast<ds::TDateTimeField*>(stamp)->SetDisplayFormat("dd.mm.yy");
  EXPECT_EQ(stamp->DisplayText(), "31.12.05");

  EXPECT_EQ(ErrorOf([&] { date->SetAsString("32.12.2005"); }), "'32.12.2005' is not a valid date");
  EXPECT_EQ(ErrorOf([&] { time->SetAsString("25:00:00"); }), "'25:00:00' is not a valid time");
  // The refused text left the earlier date in place: parsing fails before the record buffer is
  // touched.
  EXPECT_EQ(date->AsString(), "31.12.2005");
}

TEST_F(FieldTest, DateTimeOutsideTheCalendarReadsWithoutOverflow) {
  // Slots come from table files as they are; a value no day number holds
  // must still read.
  ds::TField* stamp = Field("DT");
  // Converting a double to an integer type that cannot hold it is undefined in C++, so the range
  // must be checked first. NaN needs its own case because it compares false with both limits.
  for (double raw : {1e300, -1e300, std::numeric_limits<double>::quiet_NaN()}) {
    stamp->SetData(&raw);
    EXPECT_EQ(stamp->DisplayText(), "00.00.0000") << raw;  // the empty moment
  }
}

TEST_F(FieldTest, IntegerFieldsRefuseValuesOutsideTheirRange) {
  struct Case {
    const char* field;
    const char* text;
    const char* error;
  };
  // There are two kinds of refusal. 40000 is a good integer but too large for a smallint, so the
  // message names the field and its range; 3000000000 exceeds 32 bits and already fails as a
  // number, like 12abc.
  const Case cases[] = {
      {"SI", "40000",
       "Table1: 40000 is not a valid value for field 'SI'. The allowed range is -32768 to 32767"},
      {"W", "-1", "Table1: -1 is not a valid value for field 'W'. The allowed range is 0 to 65535"},
      {"I", "12abc", "'12abc' is not a valid integer value"},
      {"I", "3000000000", "'3000000000' is not a valid integer value"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(ErrorOf([&] { Field(c.field)->SetAsString(c.text); }), c.error);
  // The limits themselves are allowed, and the value lands in a 16-bit slot in its native form.
  Field("SI")->SetAsString("-32768");
  EXPECT_EQ(Field("SI")->AsInteger(), -32768);
  std::int16_t native = 0;
  Field("SI")->GetData(&native);
  EXPECT_EQ(native, -32768);
  Field("W")->SetAsInteger(65535);
  EXPECT_EQ(Field("W")->AsString(), "65535");
  // This value does not fit 32 bits, so both the text and the slot have to go through the 64-bit
  // path.
  Field("L")->SetAsString("-9000000000");
  EXPECT_EQ(Field("L")->AsLargeInt(), -9000000000LL);
  Field("I")->SetAsFloat(2.5);  // ties to even
  EXPECT_EQ(Field("I")->AsInteger(), 2);
  auto* limited = static_cast<ds::TIntegerField*>(Field("I"));
  // A field's own limits narrow the range of its type, and the message then quotes them, here 1 to
  // 10.
  limited->SetMinValue(1);
  limited->SetMaxValue(10);
  EXPECT_EQ(ErrorOf([&] { limited->SetAsInteger(11); }),
            "Table1: 11 is not a valid value for field 'I'. The allowed range is 1 to 10");
  // Clearing is not held to the limits: null is accepted although the minimum is 1.
  Field("I")->SetAsString("");
  EXPECT_TRUE(Field("I")->IsNull());
}

TEST_F(FieldTest, BooleanTakesItsWordsBackWithoutRegardToCase) {
  ds::TField* flag = Field("B");
  flag->SetAsString("true");
  EXPECT_TRUE(flag->AsBoolean());
  EXPECT_EQ(flag->DisplayText(), "True");
  std::int16_t native = 0;
  flag->GetData(&native);
  // True is stored as -1, a 16-bit word with all bits set, so code that reads the slot must not
  // compare it with 1.
  EXPECT_EQ(native, -1);
  flag->SetAsString("FALSE");
  EXPECT_FALSE(flag->AsBoolean());
  EXPECT_EQ(flag->AsString(), "False");
  EXPECT_EQ(ErrorOf([&] { flag->SetAsString("maybe"); }),
            "Table1: 'maybe' is not a valid boolean value");
  auto* russian = static_cast<ds::TBooleanField*>(flag);
  // The word for true comes first, then the one for false. Both are single-byte Cyrillic text.
  russian->SetDisplayValues("\xC4\xE0;\xCD\xE5\xF2");  // Да;Нет
  // The lower-case word must match the capitalised one, so folding has to cover letters outside
  // ASCII. Reading gives back the spelling from the list, not the one typed.
  russian->SetAsString("\xE4\xE0");                    // да
  EXPECT_TRUE(flag->AsBoolean());
  EXPECT_EQ(flag->AsString(), "\xC4\xE0");
}

TEST_F(FieldTest, StringFieldKeepsAtMostItsSize) {
  ds::TField* text = Field("S");
  // Text beyond the size is cut without an error: eight characters go in and the first five stay.
  text->SetAsString("abcdefgh");
  EXPECT_EQ(text->AsString(), "abcde");
  EXPECT_EQ(text->AsVariant().AsString(), "abcde");
  text->SetAsInteger(42);
  EXPECT_EQ(text->AsInteger(), 42);
  text->Clear();
  EXPECT_TRUE(text->IsNull());
  EXPECT_TRUE(text->AsVariant().IsNull());
}

TEST_F(FieldTest, VariantsConvertOrFailWithTheVariantError) {
  // A text variant is read by the same rules as typed text, so the decimal comma applies.
  Field("F")->SetAsVariant(plat::TVariant("2,5"));
  EXPECT_DOUBLE_EQ(Field("F")->AsFloat(), 2.5);
  Field("I")->SetAsVariant(plat::TVariant(std::int32_t{7}));
  EXPECT_EQ(Field("I")->Value().AsInteger(), 7);
  Field("I")->SetAsVariant(plat::TVariant::Null());
  EXPECT_TRUE(Field("I")->IsNull());
  // An array has no single value to convert. The error comes from the variant conversion, so it
  // names the two types and neither the dataset nor the field.
  const plat::TVariant array(std::vector<plat::TVariant>{plat::TVariant(1)});
  EXPECT_EQ(ErrorOf([&] { Field("F")->SetAsVariant(array); }),
            "Could not convert variant of type (Array) into type (Double)");
}

TEST_F(FieldTest, MemoPassesThroughItsBlobStream) {
  ds::TField* memo = Field("M");
  EXPECT_TRUE(memo->IsNull());
  // The display text never shows the content: "(Memo)" stands for null and "(MEMO)" for a memo
  // with text. The content itself comes from Text.
  EXPECT_EQ(memo->DisplayText(), "(Memo)");
  memo->SetAsString("first line\r\nsecond");
  EXPECT_FALSE(memo->IsNull());
  EXPECT_TRUE(memo->Modified());
  EXPECT_EQ(memo->DisplayText(), "(MEMO)");
  EXPECT_EQ(memo->Text(), "first line\r\nsecond");
  // Until Post the new text belongs to the edit; posting moves it into the row and clears the
  // Modified mark.
  dataset->Post();
  EXPECT_FALSE(memo->Modified());
  EXPECT_EQ(dataset->RowValue(0, "M").AsString(), "first line\r\nsecond");
  // The size is counted in bytes: 10 for the first line, 2 for the line break and 6 for the
  // second.
  EXPECT_EQ(static_cast<ds::TBlobField*>(memo)->BlobSize(), 18);

  dataset->Edit();
  plat::TMemoryStream picture;
  picture.WriteBuffer("\x89PNG", 4);
  // Writing left the stream's position at its end, yet all four bytes arrive, so the load takes
  // the stream from its start.
  static_cast<ds::TBlobField*>(Field("G"))->LoadFromStream(picture);
  EXPECT_EQ(Field("G")->DisplayText(), "(GRAPHIC)");
  // Both blobs change within one edit, and clearing the memo must not disturb the picture, which
  // is read back after Post.
  memo->Clear();
  EXPECT_TRUE(memo->IsNull());
  dataset->Post();
  plat::TMemoryStream out;
  static_cast<ds::TBlobField*>(Field("G"))->SaveToStream(out);
  ASSERT_EQ(out.Size(), 4);
  EXPECT_EQ(std::memcmp(out.Memory(), "\x89PNG", 4), 0);
}

TEST_F(FieldTest, AbandonedInsertForgetsTheBlobItsNewRecordStepWrote) {
  // SetUp left the dataset editing, so that edit is dropped first and Insert starts from the
  // browse state.
  dataset->Cancel();
  // The handler fills a blob and then fails, so Insert has to undo a step already taken. If the
  // blob's mark stayed, the next record would seem to hold a changed memo.
  dataset->OnNewRecord = [this](ds::TDataSet&) {
    Field("M")->SetAsString("default notes");
    throw plat::EDatabaseError("Table1: no defaults");
  };
  EXPECT_EQ(ErrorOf([&] { dataset->Insert(); }), "Table1: no defaults");
  EXPECT_EQ(dataset->State(), ds::dsBrowse);
  EXPECT_FALSE(Field("M")->Modified());
}

TEST_F(FieldTest, ValidationSeesTheNewValueAndMayRefuseIt) {
  ds::TField* koef = Field("F");
  koef->SetAsFloat(1);
  double seen = 0;
  // While the handler runs, the field reads as the new value, -3, though it is not stored yet.
  // Throwing abandons it, and the field reads 1 again.
  koef->OnValidate = [&](ds::TField& field) {
    seen = field.AsFloat();
    if (seen < 0) field.DatabaseError("negative density");
  };
  EXPECT_EQ(ErrorOf([&] { koef->SetAsFloat(-3); }), "Table1: negative density");
  EXPECT_EQ(seen, -3);
  EXPECT_DOUBLE_EQ(koef->AsFloat(), 1);
}

TEST_F(FieldTest, NamesAndIndexesOutsideTheListFail) {
  EXPECT_EQ(ErrorOf([&] { dataset->FieldByName("NOPE"); }), "Table1: Field 'NOPE' not found");
  EXPECT_EQ(ErrorOf([&] { dataset->Fields()[99]; }), "Table1: List index out of bounds (99)");
  EXPECT_EQ(ErrorOf([&] { dataset->FieldDefs()[-1]; }), "Table1: List index out of bounds (-1)");
  // Spaces around names and a semicolon at the end are ignored, so the list has two fields in the
  // order written. One unknown name fails the whole call.
  const std::vector<ds::TField*> list = dataset->GetFieldList("I; S;");
  ASSERT_EQ(list.size(), 2u);
  EXPECT_EQ(list[1], Field("S"));
  EXPECT_EQ(ErrorOf([&] { dataset->GetFieldList("I;X"); }), "Table1: Field 'X' not found");
}

TEST_F(FieldTest, DisplayNameIsTheLabelWhenSet) {
  ds::TField* koef = Field("F");
  EXPECT_EQ(koef->DisplayName(), "F");
  // The label replaces the name for display only; the field is still found as F.
  koef->SetDisplayLabel("\xCF\xEB\xEE\xF2\xED\xEE\xF1\xF2\xFC");  // Плотность
  EXPECT_EQ(koef->DisplayName(), "\xCF\xEB\xEE\xF2\xED\xEE\xF1\xF2\xFC");
}

TEST(FieldBindingTest, FieldMadeInAdvanceWithoutADefinitionFailsTheOpen) {
  TMemDataSet dataset(GradeColumns());
  dataset.SetName("Table1");
  // A field added before Open is not made from a definition but has to be matched with one by
  // name. Without a match the open fails and the dataset stays closed.
  dataset.AddField(std::make_unique<ds::TIntegerField>("MISSING"));
  EXPECT_EQ(ErrorOf([&] { dataset.Open(); }), "Table1: Field 'MISSING' not found");
  EXPECT_FALSE(dataset.Active());
  TMemDataSet typed(GradeColumns());
  // Here the name matches but the type does not, as ID is an integer column. Opening refuses the
  // pair instead of reading the integer's bytes as text.
  typed.AddField(std::make_unique<ds::TStringField>("ID", 5));
  EXPECT_EQ(ErrorOf([&] { typed.Open(); }),
            "Type mismatch for field 'ID', expecting: String actual: Integer");
}

}  // namespace
}  // namespace dstest
