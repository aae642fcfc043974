// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "dataset/TField.h"
#include "engine/RecordValues.h"
#include "engine/TIlvarTable.h"
#include "platform/DateTime.h"
#include "platform/Stream.h"
#include "tests/engine/TIlvarTableTestSupport.h"

namespace ilvar::testing {
namespace {

using plat::TVariant;

// A table opened from table bytes held in memory.
class TBytesTable : public TOpenTable {
 public:
  // The stream is left at its end by the write and must go back to 0 before loading. The table is
  // handed a pointer to the member, so the stream has to stay alive while the table can load from
  // it.
  explicit TBytesTable(const std::string& bytes, const std::string& name = "T") : TOpenTable(name) {
    stream_.WriteBuffer(bytes.data(), static_cast<std::int64_t>(bytes.size()));
    stream_.SetPosition(0);
    SetLoadMode(lmStream);
    SetLoadStream(&stream_);
  }
  // Closes while stream_ still exists: members of this class are destroyed before the base class
  // destructor runs.
  ~TBytesTable() override { Close(); }

 private:
  plat::TMemoryStream stream_;
};

// Grades whose names differ in case, start alike, repeat, and a name of the
// whole field's size (20).
std::string Grades() {
  return GradeTable(
      {{"St3", 7.85}, {"st3", 7.86}, {"St45", 7.87}, {"X12", 7.9}, {"ABCDEFGHIJKLMNOPQRST", 8.0}});
}

// Gives the number in hundredths as an integer, so that it can be compared exactly. The cast cuts
// off the fraction, so 0.5 is added first in case a product falls just below the whole number;
// 7.85 gives 785. This rounding is right for positive values.
std::int32_t Koef(ds::TDataSet& table) {
  return static_cast<std::int32_t>(table.FieldByName("KOEF")->AsFloat() * 100 + 0.5);
}

// ---- Locate

TEST(TIlvarLocate, QuickSearchIsExactAndCutsTheTextToTheFieldSize) {
  // The last text has 23 letters and matches the stored name after being cut to 20. ST3 and St
  // show that neither another case nor a mere beginning is enough.
  struct TCase {
    const char* text;
    bool found;
    std::int32_t koef;
  };
  const TCase cases[] = {
      {"St3", true, 785},
      {"st3", true, 786},
      {"ST3", false, 0},
      {"St", false, 0},
      {"ABCDEFGHIJKLMNOPQRSTUVW", true, 800},
  };
  TBytesTable table(Grades());
  table.Open();
  for (const TCase& c : cases) {
    // Starts each case from X12, whose 790 must still be read after a search that fails.
    table.Locate("MS", TVariant("X12"), {});
    EXPECT_EQ(table.Locate("MS", TVariant(c.text), {}), c.found) << c.text;
    EXPECT_EQ(Koef(table), c.found ? c.koef : 790) << c.text;
  }
}

TEST(TIlvarLocate, OptionsIgnoreCaseAndMatchTheBeginning) {
  TBytesTable table(Grades());
  table.Open();
  EXPECT_TRUE(table.Locate("MS", TVariant("x12"), {ds::loCaseInsensitive}));
  EXPECT_EQ(Current(table), "X12");
  EXPECT_TRUE(table.Locate("MS", TVariant("St4"), {ds::loPartialKey}));
  EXPECT_EQ(Current(table), "St45");
  // The cursor stands on St45, yet the earlier St3 is found: a search begins at the first record,
  // not at the current one.
  EXPECT_TRUE(table.Locate("MS", TVariant("ST"), {ds::loPartialKey, ds::loCaseInsensitive}));
  EXPECT_EQ(Current(table), "St3");
  EXPECT_FALSE(table.Locate("MS", TVariant("St4"), {ds::loCaseInsensitive}));
  // A partial key must be the beginning of the value; a search text longer than the value does not
  // match.
  EXPECT_FALSE(table.Locate("MS", TVariant("St455"), {ds::loPartialKey}));
  EXPECT_EQ(Current(table), "St3");
}

TEST(TIlvarLocate, KeyFieldsWithoutAValueAreComparedWithTheEmptyValue) {
  TTableBytes bytes;
  bytes.Field("XXX.MS K").Field("XXX.N i");
  bytes.Row({Text("A"), Fixed<std::int32_t>(5)})
      .Row({Text("A"), Empty()})
      .Row({Text("B"), Fixed<std::int32_t>(12)});
  TBytesTable table(bytes.Bytes());
  table.Open();
  // Moves away from record 2, so that finding it again shows a real move. The test repeats this
  // before the next searches.
  table.Last();
  // A text that is no number searches for the empty value 0.
  EXPECT_TRUE(table.Locate("N", TVariant("12abc"), {}));
  EXPECT_EQ(table.RecNo(), 2);

  table.Last();
  // One value for two fields leaves N without a value, which is compared as 0. Record 1 has A with
  // 5 and is passed over; record 2 has A with an empty N and matches.
  EXPECT_TRUE(table.Locate("MS;N", TVariant("A"), {}));
  EXPECT_EQ(table.RecNo(), 2);
  table.Last();
  EXPECT_TRUE(
      table.Locate("MS;N", TVariant(std::vector<TVariant>{TVariant("A"), TVariant::Null()}), {}));
  EXPECT_EQ(table.RecNo(), 2);
  // With loCaseInsensitive a Null is not taken for the empty N of record 2. The cause is not the
  // lower-case letter, since b with 12 finds B in the next search.
  EXPECT_FALSE(table.Locate("MS;N",
                            TVariant(std::vector<TVariant>{TVariant("a"), TVariant::Null()}),
                            {ds::loCaseInsensitive}));
  EXPECT_TRUE(table.Locate("MS;N", TVariant(std::vector<TVariant>{TVariant("b"), TVariant(12)}),
                           {ds::loCaseInsensitive}));
  EXPECT_EQ(Current(table), "B");
}

TEST(TIlvarLocate, NoMatchKeepsTheRecordAndFiresNoScroll) {
  TBytesTable table(Grades());
  table.Open();
  table.Next();
  int scrolls = 0;
  // Set after Open and Next, so that the counter sees the searches alone.
  table.AfterScroll = [&](ds::TDataSet&) { ++scrolls; };
  EXPECT_FALSE(table.Locate("MS", TVariant("none"), {}));
  EXPECT_FALSE(table.Locate("MS", TVariant::Null(), {}));
  EXPECT_EQ(scrolls, 0);
  EXPECT_EQ(Current(table), "st3");
  EXPECT_TRUE(table.Locate("MS", TVariant("X12"), {}));
  EXPECT_EQ(scrolls, 1);
}

TEST(TIlvarLocate, SearchByCalculatedFieldIsRefused) {
  TBytesTable table(Grades());
  auto* calc = table.AddField(std::make_unique<ds::TStringField>("CALC", 10));
  calc->SetFieldKind(ds::fkCalculated);
  table.AddField(std::make_unique<ds::TStringField>("MS", 20));
  table.AddField(std::make_unique<ds::TFloatField>("KOEF"));
  table.Open();
  // A calculated field and an unknown name are told apart by their messages; neither search is
  // allowed to start.
  EXPECT_EQ(ErrorOf([&] { table.Locate("CALC", TVariant("x"), {}); }),
            "T: There are calc or BLOB fields in list of key fields");
  EXPECT_EQ(ErrorOf([&] { table.Locate("NONE", TVariant("x"), {}); }), "T: Field 'NONE' not found");
}

// The index order keeps equal records in their store order, so the lowest
// equal record is the one stored first: K1.
std::string Duplicates() {
  TTableBytes bytes;
  bytes.Field("XXX.MS K").Field("XXX.NO i");
  const char* names[] = {"B", "A", "B", "B", "C", "B", "B", "D", "B", "A", "B"};
  int number = 0;
  // Numbers the rows from 1 in store order. Together with MS this makes the index key MS;NO
  // unique, while MS alone still has ties: B is stored at 1, 3, 4, 6, 7, 9 and 11.
  for (const char* name : names) bytes.Row({Text(name), Fixed<std::int32_t>(++number)});
  return bytes.Bytes();
}

// Lowest means the first position in the current order, whichever way it runs. Ascending, two A
// records come before the first B; descending, D and C do, so B is found at record 3 in both
// orders.
TEST(TIlvarLocate, BinarySearchFindsTheLowestOfEqualRecordsAsTheScanDoes) {
  for (bool descending : {false, true}) {
    TBytesTable table(Duplicates());
    table.SetIndexFieldNames("MS;NO");
    if (descending) table.SetSortOptions(TIlvarSortOptions{vsoDescendSort});
    table.Open();
    for (const char* name : {"A", "B", "C", "D"}) {
      ASSERT_TRUE(table.Locate("MS", TVariant(name), {})) << name;
      const int binary = table.RecNo();
      // The same search as a scan, through the field objects.
      ASSERT_TRUE(table.Locate("MS", TVariant(name), {ds::loPartialKey})) << name;
      EXPECT_EQ(table.RecNo(), binary) << name << (descending ? " descending" : "");
      // The record before the match must have another name. If the match was the first record,
      // Prior sets Bof and there is no neighbour to check.
      table.Prior();
      if (!table.Bof()) {
        EXPECT_NE(Current(table), name);
      }
    }
  }
}

TEST(TIlvarLocate, LeadingIndexFieldsAllowBinarySearchOnlyOnAnIntactCaseSensitiveOrder) {
  TBytesTable table(Duplicates());
  // Without index fields there is no order to search in.
  EXPECT_FALSE(table.CanSearchSorted("MS"));
  // The lower-case ms shows that field names are matched without regard to case.
  table.SetIndexFieldNames("ms;NO");
  table.Open();
  EXPECT_TRUE(table.CanSearchSorted("MS"));
  EXPECT_TRUE(table.CanSearchSorted("MS;NO"));
  // M is the beginning of the text of the index list but not a whole field name in it. NO is a
  // whole name but not the leading one, so its values are not in order over the whole list.
  EXPECT_FALSE(table.CanSearchSorted("M"));
  EXPECT_FALSE(table.CanSearchSorted("NO"));
  table.SetSortOptions(TIlvarSortOptions{vsoCaseInsensitive});
  // A case-insensitive order does not place texts the way an exact search compares them, so
  // halving the list could miss a match.
  EXPECT_FALSE(table.CanSearchSorted("MS"));
}

// ---- Lookup

TEST(TIlvarLookup, GivesTheResultWithoutMovingOrScrolling) {
  TBytesTable table(Grades());
  table.Open();
  table.Next();
  int scrolls = 0;
  table.AfterScroll = [&](ds::TDataSet&) { ++scrolls; };
  const TVariant koef = table.Lookup("MS", TVariant("X12"), "KOEF");
  EXPECT_DOUBLE_EQ(koef.AsDouble(), 7.9);
  // One result field gives a plain value; several give an array in the order in which the fields
  // are named.
  const TVariant both = table.Lookup("MS", TVariant("St45"), "MS;KOEF");
  ASSERT_TRUE(both.IsArray());
  EXPECT_EQ(both[0].AsString(), "St45");
  EXPECT_TRUE(table.Lookup("MS", TVariant("none"), "KOEF").IsNull());
  EXPECT_EQ(Current(table), "st3");
  EXPECT_EQ(table.RecNo(), 2);
  EXPECT_EQ(scrolls, 0);
  // Checks the position behind the current record as well: Next goes from st3 to St45, not onward
  // from the X12 that was looked up.
  table.Next();
  EXPECT_EQ(Current(table), "St45");
}

TEST(TIlvarLookup, CalculatedResultsAreComputedForTheFoundRecord) {
  TBytesTable table(Grades());
  table.AddField(std::make_unique<ds::TStringField>("MS", 20));
  table.AddField(std::make_unique<ds::TFloatField>("KOEF"));
  auto* calc = table.AddField(std::make_unique<ds::TStringField>("CALC", 30));
  calc->SetFieldKind(ds::fkCalculated);
  // The event reads MS through the dataset, so during a Lookup the fields must show the found
  // record while the event runs.
  table.OnCalcFields = [](ds::TDataSet& dataset) {
    dataset.FieldByName("CALC")->SetAsString(dataset.FieldByName("MS")->AsString() + "!");
  };
  table.Open();
  EXPECT_EQ(table.Lookup("MS", TVariant("X12"), "CALC").AsString(), "X12!");
  // The current record's calculated value must come back after the Lookup: St3! and not X12!.
  EXPECT_EQ(Current(table, "CALC"), "St3!");
}

// ---- Key texts and ranges

TEST(TIlvarKeyText, CurrentValuesAsTextEachFollowedByATab) {
  TBytesTable table(Grades());
  table.Open();
  // The tab also follows the last value, so the number of tabs equals the number of fields.
  EXPECT_EQ(TIlvarDataset::GetKeyText(table, "MS;KOEF"), "St3\t7,85\t");
  EXPECT_EQ(TIlvarDataset::GetKeyText(table, ""), "");
  table.Close();
  EXPECT_EQ(ErrorOf([&] { TIlvarDataset::GetKeyText(table, "MS"); }),
            "T: Cannot perform this operation on a closed dataset");
}

TEST(TIlvarKeyText, TextsConvertByFieldTypeAndBadTextsLeaveTheEmptyValue) {
  TTableBytes bytes;
  bytes.Field("XXX.S l").Field("XXX.I i").Field("XXX.E e").Field("XXX.B b").Field("XXX.F f");
  bytes.Field("XXX.D d").Field("XXX.K 5").Field("XXX.L s10");
  bytes.Field("XXX.A a").Field("XXX.C c").Field("XXX.V v").Field("XXX.T t");
  TBytesTable table(bytes.Bytes());
  table.Open();
  // The key buffer is laid out like a record, so a descriptor's offset finds its slot there and no
  // record has to be changed.
  std::uint8_t* key = table.KeySlots[TIlvarDataset::SearchKey]->KeyBuffer;
  // The index follows the order of the Field calls above, from 0 for S to 11 for T. The result
  // points into the shared key buffer, so it has to be read before the same field is converted
  // again.
  auto convert = [&](int index, const std::string& text) {
    const TIlvarField& descriptor = *table.Store->DescriptorAt(index);
    table.TextToFieldValue(key + descriptor.Offset, text, descriptor);
    return key + descriptor.Offset;
  };
  // Too large for 16 bits, so the low 16 are kept: 70000 - 65536 = 4464.
  EXPECT_EQ(LoadSlot<std::int16_t>(convert(0, "70000")), static_cast<std::int16_t>(70000 & 0xFFFF));
  EXPECT_EQ(LoadSlot<std::int16_t>(convert(0, "-12")), -12);
  // Trailing letters spoil the whole text; the leading 12 is not used.
  EXPECT_EQ(LoadSlot<std::int32_t>(convert(1, "12abc")), 0);
  EXPECT_EQ(LoadSlot<std::int32_t>(convert(1, "-7")), -7);
  EXPECT_EQ(LoadSlot<std::int64_t>(convert(2, "9000000000")), 9000000000LL);
  // True is stored as -1 in 16 bits, not as 1.
  for (const char* yes : {"true", "\xE4\xE0", "Yes", "t", "1"}) {
    EXPECT_EQ(LoadSlot<std::int16_t>(convert(3, yes)), -1) << yes;
  }
  EXPECT_EQ(LoadSlot<std::int16_t>(convert(3, "no")), 0);
  EXPECT_DOUBLE_EQ(LoadSlot<double>(convert(4, "7,85")), 7.85);
  // The comma is the decimal separator here, so a point makes the text no number and leaves 0.
  EXPECT_DOUBLE_EQ(LoadSlot<double>(convert(4, "7.85")), 0.0);
  std::int32_t day = 0;
  ASSERT_TRUE(plat::TryEncodeDayNumber(2005, 12, 31, day));
  EXPECT_EQ(LoadSlot<std::int32_t>(convert(5, "31.12.2005")), day);
  // February has no day 31, so the slot gets the empty day 0.
  EXPECT_EQ(LoadSlot<std::int32_t>(convert(5, "31.02.2005")), 0);
  EXPECT_STREQ(reinterpret_cast<const char*>(convert(6, "ABCDEFG")), "ABCDE");
  EXPECT_STREQ(SlotPointer(convert(7, "0123456789XYZ")), "0123456789");
  // An empty text is held as a null pointer, not as a pointer to an empty string.
  EXPECT_EQ(SlotPointer(convert(7, "")), nullptr);
  EXPECT_EQ(LoadSlot<std::int32_t>(convert(8, "+42")), 42);
  EXPECT_EQ(LoadSlot<std::int32_t>(convert(8, "4 2")), 0);
  EXPECT_DOUBLE_EQ(LoadSlot<double>(convert(9, "12,5")), 12.5);
  // The length of 8 keeps the zero byte and the letters after it in the string; the conversion
  // must stop at the zero.
  EXPECT_DOUBLE_EQ(LoadSlot<double>(convert(9, std::string("12,5\0xyz", 8))), 12.5);
  // Times are milliseconds since midnight: 45015 seconds give 45015000.
  EXPECT_EQ(LoadSlot<std::int32_t>(convert(10, "12:30:15")), (12 * 3600 + 30 * 60 + 15) * 1000);
  EXPECT_EQ(LoadSlot<std::int32_t>(convert(10, "25:00")), 0);
  // A date with a time is the day number times 86400000 plus the milliseconds of the day, here
  // 43200000 for noon.
  EXPECT_DOUBLE_EQ(LoadSlot<double>(convert(11, "31.12.2005 12:00")),
                   static_cast<double>(day) * 86400000.0 + 12 * 3600000.0);
  EXPECT_DOUBLE_EQ(LoadSlot<double>(convert(11, "noon")), 0.0);
}

// The rows are out of order and two have an empty MS, so that an empty value can be told from an
// empty bound. The fixture does not open the table, as the tests first choose their index and
// range fields.
class TIlvarRange : public ::testing::Test {
 protected:
  static std::string Bytes() {
    TTableBytes bytes;
    bytes.Field("XXX.MS K").Field("XXX.CL K");
    const std::pair<const char*, const char*> rows[] = {
        {"Ca", "A"}, {"A", "B"}, {"B", "A"}, {"C", "B"}, {"D", "C"}, {"", "B"}, {"", "A"}};
    for (const auto& [ms, cl] : rows) bytes.Row({Text(ms), Text(cl)});
    return bytes.Bytes();
  }
  TBytesTable table{Bytes()};
};

TEST_F(TIlvarRange, BoundsAreInclusiveAndAnEmptyBoundDoesNotLimit) {
  table.SetIndexFieldNames("MS");
  table.SetRangeFieldNames("MS");
  table.Open();
  // Ca sorts after C and falls outside, although it begins with C.
  table.SetRange("A", "C");
  EXPECT_EQ(Texts(table, "MS"), "A,B,C");
  // The two leading commas stand for the records with an empty MS, which pass because the lower
  // side has no limit.
  table.SetRange("", "B");
  EXPECT_EQ(Texts(table, "MS"), ",,A,B");
  table.SetRange("Ca", "");
  EXPECT_EQ(Texts(table, "MS"), "Ca,D");
}

TEST_F(TIlvarRange, TabSeparatedBoundsSetTheFieldsInOrder) {
  table.SetRangeFieldNames("MS;CL");
  table.Open();
  // An empty first value and B for the second: both fields are compared.
  table.SetRange("\tB", "C\tB");
  // Fields are compared in turn, the second deciding when the first is equal. The pair of empty
  // and B equals the lower bound and stays; empty and A lies below it and drops out. C with B
  // equals the upper bound and stays. The last comma stands for the empty MS.
  EXPECT_EQ(Texts(table, "MS"), "A,B,C,");
  // A text with one value compares the first field only.
  table.SetRange("B", "C");
  // With CL left out of the comparison, C with B still counts as equal to the bound C.
  EXPECT_EQ(Texts(table, "MS"), "B,C");
}

TEST_F(TIlvarRange, CancelShowsEverythingAndKeepsTheRecord) {
  table.SetRangeFieldNames("MS");
  table.Open();
  table.SetRange("B", "D");
  EXPECT_EQ(Texts(table, "MS"), "Ca,B,C,D");
  table.First();
  table.Next();
  table.Next();
  EXPECT_EQ(Current(table), "C");
  table.CancelRange();
  EXPECT_EQ(Current(table), "C");
  EXPECT_EQ(table.RecordCount(), 7);
  table.Next();
  // D follows C in store order, so the cursor kept its place among all seven records and not just
  // the displayed values.
  EXPECT_EQ(Current(table), "D");
}

TEST_F(TIlvarRange, NewRangeFieldsEmptyTheBoundsButKeepTheRangeOn) {
  table.SetRangeFieldNames("MS");
  table.Open();
  table.SetRange("B", "C");
  table.SetRangeFieldNames("CL");
  EXPECT_TRUE(table.RangeActive);
  // The field count stays 1, so the emptied bounds are compared as real values. That differs from
  // SetRange, where an empty bound does not limit.
  EXPECT_EQ(table.KeySlots[TIlvarDataset::RangeStart]->KeyFieldCount, 1);
  // The next rebuild compares CL with the empty bounds: no CL is empty.
  table.SetSortOptions({});
  EXPECT_EQ(table.RecordCount(), 0);
}

TEST_F(TIlvarRange, RangesNeedAnOpenStore) {
  EXPECT_EQ(ErrorOf([&] { table.ApplyRange(); }), "T: Cannot do this operation on closed dataset");
  EXPECT_EQ(ErrorOf([&] { table.CancelRange(); }), "T: Cannot do this operation on closed dataset");
  // Unlike the two calls above, SetRange without a store returns without an error and does not
  // turn the range on.
  table.SetRange("A", "B");  // no store: nothing
  EXPECT_FALSE(table.RangeActive);
}

}  // namespace
}  // namespace ilvar::testing
