// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "dataset/TField.h"
#include "engine/UniqueCode.h"
#include "platform/Clock.h"
#include "platform/DateTime.h"
#include "tests/engine/TIlvarDatasetTestTable.h"
#include "tests/support/ErrorOf.h"

namespace ilvar::testing {
namespace {

using testsupport::ErrorOf;

// Checks the unique codes and the default values that a new record takes from its column
// descriptions. A TFixedClock pins the moment and restarts the code counter, so codes can be
// compared as whole texts. The default tests build table bytes in memory, open a TTestTable on
// them and start an insert, since the defaults are filled in at that step and not at Post. A
// default that can't be applied ends the insert and leaves the table browsing.
plat::TDateTime Moment(int year, int month, int day, int hour, int minute, int second, int msec) {
  plat::TDateTime date = 0;
  plat::TDateTime time = 0;
  EXPECT_TRUE(plat::TryEncodeDate(year, month, day, date));
  EXPECT_TRUE(plat::TryEncodeTime(hour, minute, second, msec, time));
  return date + time;
}

// Sets the clock to a moment and the code counter to "not started" for the
// length of a test.
class TFixedClock {
 public:
  // The counter must restart along with the clock: the last three digits of a code hold
  // centisecond * 1922 plus the counter, so a counter left from an earlier test would change them.
  explicit TFixedClock(plat::TDateTime moment) {
    plat::SetClockForTesting([moment] { return moment; });
    ResetUniqueCodeCounterForTesting();
  }
  ~TFixedClock() {
    plat::SetClockForTesting({});
    ResetUniqueCodeCounterForTesting();
  }
  TFixedClock(const TFixedClock&) = delete;
  TFixedClock& operator=(const TFixedClock&) = delete;
};

plat::TDateTime WorkedExample() { return Moment(2005, 6, 15, 14, 30, 25, 670); }

// ---- UniqueCode

TEST(TIlvarUniqueCode, CodesOfTheWorkedExampleCountWithinTheCentisecond) {
  // 40502 hours since 1 November 2000 give AXG, 30 * 60 + 25 = 1825 seconds of the hour give TR,
  // and 67 * 1922 + 870 = 129644 gives Xj2, where 870 is 14:30 in minutes. The clock stands still,
  // so the second code differs only by the counter.
  const TFixedClock clock(WorkedExample());
  EXPECT_EQ(UniqueCode(), "AXGTRXj2");
  EXPECT_EQ(UniqueCode(), "AXGTRXj3");
}

TEST(TIlvarUniqueCode, CounterStartsFromTheMinutesAndWrapsAfter3843) {
  // 23:59 starts the counter at 1439; 2404 codes later it passes 3843 and
  // starts again from 0.
  const TFixedClock clock(Moment(2000, 11, 1, 23, 59, 59, 999));
  std::string code = UniqueCode();
  // 23 hours on the first day, 3599 seconds, 99 * 1922 + 1439.
  EXPECT_EQ(code, EncodeBase62(23, 3) + EncodeBase62(3599, 2) + EncodeBase62(99 * 1922 + 1439, 3));
  // The last code drawn here has the largest tail, 99 * 1922 + 3843 = 194121, still below the
  // 238328 values that three digits hold.
  for (int i = 1440; i <= 3843; ++i) code = UniqueCode();
  EXPECT_EQ(code.substr(5), EncodeBase62(99 * 1922 + 3843, 3));
  EXPECT_EQ(UniqueCode().substr(5), EncodeBase62(99 * 1922, 3));
}

TEST(TIlvarUniqueCode, HoursStartAgainFromZeroOnTheNinthOfJanuary2028) {
  // Three digits hold 62 * 62 * 62 = 238328 hours, which is 9930 days and 8 hours: 07:00 is hour
  // 238327 and 08:00 is 0 again.
  const TFixedClock before(Moment(2028, 1, 9, 7, 0, 0, 0));
  EXPECT_EQ(UniqueCode().substr(0, 3), "zzz");
  plat::SetClockForTesting([] { return Moment(2028, 1, 9, 8, 0, 0, 0); });
  EXPECT_EQ(UniqueCode().substr(0, 3), "000");
}

TEST(TIlvarEncodeBase62, DigitsOfTheValueModuloTheirRoom) {
  struct TCase {
    std::int32_t value;
    int digits;
    const char* text;
  };
  // Digits run 0-9, A-Z, a-z with the highest place first: 40502 = 10 * 3844 + 33 * 62 + 16 gives
  // A, X, G. Places that don't fit are dropped, so 3844 in two digits is 00.
  const TCase cases[] = {
      {0, 3, "000"},      {61, 3, "00z"},     {62, 3, "010"},     {40502, 3, "AXG"},
      {238327, 3, "zzz"}, {238328, 3, "000"}, {238329, 3, "001"}, {1825, 2, "TR"},
      {3843, 2, "zz"},    {3844, 2, "00"},    {194121, 3, "oUz"}, {129644, 3, "Xj2"},
  };
  for (const TCase& c : cases) {
    EXPECT_EQ(EncodeBase62(c.value, c.digits), c.text) << c.value << " in " << c.digits;
  }
}

// ---- Defaults of a new record

// One column of every kind a keyword applies to, and a few that take a text.
std::string DefaultsTable() {
  TTableBytes bytes;
  // The text between the tildes is the default. CODE has room for exactly the 8 characters of a
  // code, and KOEF takes a decimal comma.
  bytes.Field("XXX.D d~TODAY~")
      .Field("XXX.DT t~NOW~")
      .Field("XXX.TM v~NOW~")
      .Field("XXX.DN d~NOW~")
      .Field("XXX.CODE 8~UNICOD~")
      .Field("XXX.LONGCODE s40~UNICOD~")
      .Field("XXX.N i~42~")
      .Field("XXX.KOEF f~7,85~")
      .Field("XXX.ID a~5~")
      .Field("XXX.LOWER K~today~")
      .Field("XXX.MIXED K~Now~")
      .Field("XXX.PLAIN K");
  // Cells are written in field order without a check of their number, so a new column above needs
  // a cell here.
  bytes.Row({Fixed<std::int32_t>(1), Empty(), Empty(), Empty(), Text("old"), Empty(), Empty(),
             Empty(), Fixed<std::int32_t>(1), Empty(), Empty(), Empty()});
  return bytes.Bytes();
}

TEST(TIlvarDefaults, KeywordsGiveTheMomentAndCodesAndOtherTextsConvert) {
  const TFixedClock clock(WorkedExample());
  TTestTable table(DefaultsTable());
  table.Open();
  table.Append();
  EXPECT_EQ(table.FieldByName("D")->AsString(), "15.06.2005");
  EXPECT_DOUBLE_EQ(table.FieldByName("DT")->AsDateTime(), WorkedExample());
  EXPECT_DOUBLE_EQ(table.FieldByName("TM")->AsDateTime(), plat::TimeOf(WorkedExample()));
  EXPECT_DOUBLE_EQ(table.FieldByName("DN")->AsDateTime(), plat::DateOf(WorkedExample()));
  // The fields take their codes in the order of the field list.
  EXPECT_EQ(table.FieldByName("CODE")->AsString(), "AXGTRXj2");
  EXPECT_EQ(table.FieldByName("LONGCODE")->AsString(), "AXGTRXj3");
  EXPECT_EQ(table.FieldByName("N")->AsInteger(), 42);
  EXPECT_DOUBLE_EQ(table.FieldByName("KOEF")->AsFloat(), 7.85);
  // Keywords count only in upper case; otherwise they are texts.
  EXPECT_EQ(table.FieldByName("LOWER")->AsString(), "today");
  EXPECT_EQ(table.FieldByName("MIXED")->AsString(), "Now");
  EXPECT_TRUE(table.FieldByName("PLAIN")->IsNull());
  table.Post();
  // An auto-increment column takes no default and gets no number.
  EXPECT_EQ(table.FieldByName("ID")->AsInteger(), 0);
  EXPECT_EQ(table.RecordCount(), 2);
}

TEST(TIlvarDefaults, AKeywordOnAColumnItDoesNotApplyToIsATextThatFailsToConvert) {
  struct TCase {
    const char* entry;
    const char* error;
  };
  // TODAY is no keyword for a DateTime or a Time, nor NOW for a Double. In lower or mixed case
  // they fail on a Date, while a text column takes them as they stand.
  const TCase cases[] = {
      {"XXX.X t~TODAY~", "'TODAY' is not a valid date and time"},
      {"XXX.X v~TODAY~", "'TODAY' is not a valid time"},
      {"XXX.X i~UNICOD~", "'UNICOD' is not a valid integer value"},
      {"XXX.X f~NOW~", "'NOW' is not a valid floating point value"},
      {"XXX.X d~today~", "'today' is not a valid date"},
      {"XXX.X d~Now~", "'Now' is not a valid date"},
      {"XXX.X b~UNICOD~", "T: 'UNICOD' is not a valid boolean value"},
  };
  for (const TCase& c : cases) {
    TTableBytes bytes;
    bytes.Field(c.entry).Field("XXX.NAME K");
    bytes.Row({Empty(), Text("kept")});
    TTestTable table(bytes.Bytes());
    table.Open();
    EXPECT_EQ(ErrorOf([&] { table.Append(); }), c.error) << c.entry;
    // The insert is abandoned and counts as no change.
    EXPECT_EQ(table.State(), ds::dsBrowse) << c.entry;
    EXPECT_EQ(table.RecordCount(), 1) << c.entry;
    EXPECT_EQ(table.ChangeCount, 0) << c.entry;
    EXPECT_EQ(table.FieldByName("NAME")->AsString(), "kept") << c.entry;
  }
}

TEST(TIlvarDefaults, TheFieldsDefaultExpressionWinsOverTheFilesDefault) {
  const TFixedClock clock(WorkedExample());
  TTestTable table(DefaultsTable());
  table.Open();
  table.FieldByName("D")->SetDefaultExpression("01.02.2003");
  // A keyword of the field object counts as the file's would.
  table.FieldByName("N")->SetDefaultExpression("UNICOD");
  // The file's default 42 would convert, so the error shows that the field's own text replaced it.
  // The table is back in browse state, and the next Insert can start.
  EXPECT_EQ(ErrorOf([&] { table.Insert(); }), "'UNICOD' is not a valid integer value");
  table.FieldByName("N")->SetDefaultExpression("7");
  table.FieldByName("PLAIN")->SetDefaultExpression("UNICOD");
  table.Insert();
  EXPECT_EQ(table.FieldByName("D")->AsString(), "01.02.2003");
  EXPECT_EQ(table.FieldByName("N")->AsInteger(), 7);
  // Only the length is checked, as the digits depend on how many codes were drawn before.
  EXPECT_EQ(table.FieldByName("PLAIN")->AsString().size(), 8u);
  table.Cancel();
}

TEST(TIlvarDefaults, AReadOnlyFieldWithADefaultEndsTheInsert) {
  TTestTable table(DefaultsTable());
  table.Open();
  table.FieldByName("N")->SetReadOnly(true);
  table.FieldByName("N")->SetDisplayLabel("Number");
  // Writing the default 42 meets the field's read-only check. The message names the display label
  // and not the field name.
  EXPECT_EQ(ErrorOf([&] { table.Append(); }), "T: Field 'Number' is read only!");
  EXPECT_EQ(table.State(), ds::dsBrowse);
  EXPECT_EQ(table.ChangeCount, 0);
}

TEST(TIlvarDefaults, TheNewRecordHandlerSeesTheDefaultsAndMayChangeThem) {
  TTestTable table(GradeTable({{"St3", 7850}}));
  table.Close();
  // A default from the table file's description reaches a new grade.
  TTableBytes bytes;
  bytes.Field("XXX.MS K~New grade~").Field("XXX.KOEF f~7850~");
  bytes.Row({Text("St3"), Fixed(7850.0)});
  // The table reads its bytes when it opens, so the new description must be in place before Open.
  table.SetBytes(bytes.Bytes());
  std::string seen;
  table.OnNewRecord = [&seen](ds::TDataSet& dataset) {
    // The handler runs once the defaults are in, so seen holds both. It then overwrites MS alone,
    // and KOEF keeps its 7850 through the Post.
    seen = dataset.FieldByName("MS")->AsString() + "/" + dataset.FieldByName("KOEF")->AsString();
    dataset.FieldByName("MS")->SetAsString("St45");
  };
  table.Open();
  table.Append();
  EXPECT_EQ(seen, "New grade/7850");
  EXPECT_EQ(table.FieldByName("MS")->AsString(), "St45");
  table.Post();
  EXPECT_EQ(Column(table, "MS"), "St3,St45");
  EXPECT_EQ(Column(table, "KOEF"), "7850,7850");
}

}  // namespace
}  // namespace ilvar::testing
