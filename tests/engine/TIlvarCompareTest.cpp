// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>

#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "engine/RecordValues.h"
#include "engine/TIlvarCompare.h"
#include "engine/TIlvarCursor.h"

namespace ilvar {
namespace {

// Pins down the order that the comparison functions give to texts, single field slots, whole
// records and record handles. TPair builds one descriptor with two raw slots, writes a value into
// each and hands both to CompareFieldValues. The record fixture lays two fields side by side for
// CompareRecordKeys, and CompareForSort then adds record states, letter case and direction on top.
// Sign folds a result to -1, 0 or 1 where a test wants the direction of a comparison and not its
// size.
int Sign(int value) { return (value > 0) - (value < 0); }

TEST(TIlvarCompareTest, ComparesTexts) {
  struct TCase {
    const char* a;
    const char* b;
    bool case_insensitive;
    int sign;
  };
  // With case respected, "B" comes before "a" because the byte 0x42 is below 0x61; without it, "a"
  // comes before "B". A null text counts as an empty one.
  const std::vector<TCase> cases = {
      {"B", "a", false, -1},
      {"a", "b", false, -1},
      {"B", "b", false, -1},
      {"a", "B", true, -1},
      {"b", "B", true, 0},
      {"a", "b", true, -1},
      {"ab", "abc", false, -1},
      {"abc", "ab", true, 1},
      {"", "a", false, -1},
      {"", "", false, 0},
      {nullptr, "", true, 0},
      {nullptr, "a", false, -1},
      {"\xE0", "a", false, 1},  // bytes compare unsigned: 0xE0 after 'a'
      // "ёлка" and "ЁЛКА" without regard to case.
      {"\xB8\xEB\xEA\xE0", "\xA8\xCB\xCA\xC0", true, 0},
  };
  for (const TCase& c : cases) {
    // Only a can be null in the table; building a std::string from a null pointer is undefined, so
    // it is replaced here.
    SCOPED_TRACE(std::string(c.a ? c.a : "(null)") + " vs " + c.b);
    EXPECT_EQ(Sign(CompareTexts(c.a, c.b, c.case_insensitive)), c.sign);
  }
}

// One descriptor and two slots of its type.
struct TPair {
  TIlvarField field;
  std::vector<std::uint8_t> a;
  std::vector<std::uint8_t> b;

  // The slot width is taken from SlotWidth, so the type and size alone decide how many bytes a and
  // b get. Both slots start zeroed.
  explicit TPair(TIlvarFieldType type, int size = 0, std::uint8_t alignment = kAlignLeft) {
    field.FieldType = type;
    field.Size = static_cast<std::uint16_t>(size);
    field.DataSize = static_cast<std::uint16_t>(SlotWidth(type, size));
    field.Alignment = alignment;
    a.assign(field.DataSize, 0);
    b.assign(field.DataSize, 0);
  }
  // T has to be the type that the slot holds, such as std::int16_t for SmallInt or char* for
  // String; the descriptor is not consulted when the values are stored.
  template <typename T>
  int Compare(T x, T y, bool case_insensitive = false) {
    StoreSlot<T>(a.data(), x);
    StoreSlot<T>(b.data(), y);
    return Sign(CompareFieldValues(a.data(), b.data(), field, case_insensitive));
  }
  // Clears both slots before copying, because the texts go in without their terminator: "9"
  // written over an earlier "10" would otherwise read as "90". The texts must fit the slot.
  int CompareTexts(const char* x, const char* y) {
    std::memset(a.data(), 0, a.size());
    std::memset(b.data(), 0, b.size());
    std::memcpy(a.data(), x, std::strlen(x));
    std::memcpy(b.data(), y, std::strlen(y));
    return Sign(CompareFieldValues(a.data(), b.data(), field, false));
  }
};

TEST(TIlvarCompareTest, ComparesNumbersOverTheirWholeRange) {
  // The difference of these two values is -4000000000, which does not fit 32 bits and would wrap
  // to the positive 294967296, so a comparison by subtraction would fail here.
  EXPECT_EQ(TPair(TIlvarFieldType::Integer).Compare<std::int32_t>(-2000000000, 2000000000), -1);
  EXPECT_EQ(TPair(TIlvarFieldType::Integer).Compare<std::int32_t>(2000000000, -2000000000), 1);
  EXPECT_EQ(TPair(TIlvarFieldType::SmallInt).Compare<std::int16_t>(-32768, 32767), -1);
  EXPECT_EQ(TPair(TIlvarFieldType::Int64).Compare<std::int64_t>(INT64_MIN, INT64_MAX), -1);
  EXPECT_EQ(TPair(TIlvarFieldType::Date).Compare<std::int32_t>(693594, 693594), 0);
  EXPECT_EQ(TPair(TIlvarFieldType::Time).Compare<std::int32_t>(1, 0), 1);
  EXPECT_EQ(TPair(TIlvarFieldType::AutoInc).Compare<std::int32_t>(3, 4), -1);
  EXPECT_EQ(TPair(TIlvarFieldType::Double).Compare<double>(-1.5, 1.5), -1);
  EXPECT_EQ(TPair(TIlvarFieldType::Currency).Compare<double>(2.0, 1.0), 1);
  // The two zeros differ in their bits but are equal as numbers, so slots of doubles cannot be
  // compared bytewise.
  EXPECT_EQ(TPair(TIlvarFieldType::DateTime).Compare<double>(0.0, -0.0), 0);
  const double nan = std::numeric_limits<double>::quiet_NaN();
  // NaN is neither less nor greater than a number, and the expected result is 0 on whichever side
  // it stands.
  EXPECT_EQ(TPair(TIlvarFieldType::Double).Compare<double>(nan, 1.0), 0);
  EXPECT_EQ(TPair(TIlvarFieldType::Double).Compare<double>(-1e300, nan), 0);
}

TEST(TIlvarCompareTest, OrdersTrueBeforeFalse) {
  TPair flags(TIlvarFieldType::Boolean);
  // A nonzero value is true, whether stored as -1 or 1, and true sorts first. Plain number order
  // would put 0 before 1, the opposite of the second check.
  EXPECT_EQ(flags.Compare<std::int16_t>(-1, 0), -1);
  EXPECT_EQ(flags.Compare<std::int16_t>(0, 1), 1);
  EXPECT_EQ(flags.Compare<std::int16_t>(1, -1), 0);
}

TEST(TIlvarCompareTest, OrdersRightAlignedSmallStrByLengthFirst) {
  TPair right(TIlvarFieldType::SmallStr, 5, kAlignRight);
  // One character sorts before two, so "9" precedes "10" as it would as a number; "12" and "10"
  // are equally long and are decided by their text. Left-aligned, '9' is simply greater than '1'.
  EXPECT_EQ(right.CompareTexts("9", "10"), -1);
  EXPECT_EQ(right.CompareTexts("12", "10"), 1);
  TPair left(TIlvarFieldType::SmallStr, 5, kAlignLeft);
  EXPECT_EQ(left.CompareTexts("9", "10"), 1);
  // A value that fills its slot is compared within the slot only.
  TPair full(TIlvarFieldType::SmallStr, 2);
  // The three characters fill the slot and leave no terminating zero. They differ in the last
  // byte, so the result also shows that this byte is still compared.
  std::memcpy(full.a.data(), "abc", 3);
  std::memcpy(full.b.data(), "abd", 3);
  EXPECT_EQ(Sign(CompareFieldValues(full.a.data(), full.b.data(), full.field, false)), -1);
}

TEST(TIlvarCompareTest, PutsAnAbsentStringFirst) {
  TPair strings(TIlvarFieldType::String, 100);
  // The slot of a String holds a pointer to the text, not the text itself, so the arrays must
  // outlive the comparisons.
  char text_a[] = "b";
  char text_b[] = "a";
  EXPECT_EQ(strings.Compare<char*>(text_a, text_b), 1);
  EXPECT_EQ(strings.Compare<char*>(nullptr, text_b), -1);
  EXPECT_EQ(strings.Compare<char*>(text_a, nullptr), 1);
  EXPECT_EQ(strings.Compare<char*>(nullptr, nullptr), 0);
}

TEST(TIlvarCompareTest, TreatsBlobsAndUnknownAsEqual) {
  char x[] = "x";
  EXPECT_EQ(TPair(TIlvarFieldType::BLOB).Compare<char*>(x, nullptr), 0);
  EXPECT_EQ(TPair(TIlvarFieldType::Graphic).Compare<char*>(nullptr, x), 0);
  TPair unknown(TIlvarFieldType::Unknown);
  // Null slots are passed on purpose: for an Unknown field the result has to come without reading
  // them.
  EXPECT_EQ(CompareFieldValues(nullptr, nullptr, unknown.field, false), 0);
}

// Records of two fields: an Integer at 0 and a SmallStr of size 3 at 4.
class TRecordCompareTest : public ::testing::Test {
 protected:
  // The Offset of number_ is left at its initial value, which has to be 0 to match where Record
  // writes the number. fields_ points at the fixture's own members, so it is valid as long as the
  // fixture.
  TRecordCompareTest() {
    number_.FieldType = TIlvarFieldType::Integer;
    number_.DataSize = 4;
    text_.FieldType = TIlvarFieldType::SmallStr;
    text_.Size = 3;
    text_.DataSize = 4;
    text_.Offset = 4;
    fields_ = {&number_, &text_};
  }
  // The text may have at most 3 characters: the slot has 4 bytes, and the zero fill supplies the
  // terminator.
  static std::vector<std::uint8_t> Record(std::int32_t number, const char* text) {
    std::vector<std::uint8_t> data(8, 0);
    std::memcpy(data.data(), &number, 4);
    std::memcpy(data.data() + 4, text, std::strlen(text));
    return data;
  }
  TIlvarField number_;
  TIlvarField text_;
  std::vector<TIlvarField*> fields_;
};

TEST_F(TRecordCompareTest, ComparesOnTheFirstCountKeys) {
  const auto a = Record(1, "b");
  const auto b = Record(1, "B");
  // The numbers are equal and the texts differ only in case, so a count of 0 or 1 finds no
  // difference. A count that is negative or beyond the two keys takes in both, and 'b' is above
  // 'B'.
  EXPECT_EQ(CompareRecordKeys(a.data(), b.data(), fields_, 0), 0);
  EXPECT_EQ(CompareRecordKeys(a.data(), b.data(), fields_, 1), 0);
  EXPECT_GT(CompareRecordKeys(a.data(), b.data(), fields_, -1), 0);
  EXPECT_GT(CompareRecordKeys(a.data(), b.data(), fields_, 5), 0);
  const auto c = Record(0, "z");
  // The first differing key decides: 1 is above 0, although "b" is below "z".
  EXPECT_GT(CompareRecordKeys(a.data(), c.data(), fields_, -1), 0);
}

TEST_F(TRecordCompareTest, CompareForSortHonoursStatesCaseAndDirection) {
  auto a_data = Record(1, "b");
  auto b_data = Record(1, "B");
  auto empty_data = Record(1, "");
  // The handles point into the vectors above, which must stay alive and unresized while they are
  // compared.
  TIlvarRecordHandle a{.Data = a_data.data(), .State = rsUnchanged};
  TIlvarRecordHandle b{.Data = b_data.data(), .State = rsModified};
  TIlvarRecordHandle empty{.Data = empty_data.data(), .State = rsInserted};
  TIlvarSortContext context;
  context.KeyFields = fields_;
  EXPECT_GT(CompareForSort(a, b, context), 0);
  context.CaseInsensitive = true;
  EXPECT_EQ(CompareForSort(a, b, context), 0);
  context.CaseInsensitive = false;
  EXPECT_LT(CompareForSort(empty, a, context), 0);
  // Descending turns the sign round: the empty text, first a moment ago, now comes last, and "b"
  // comes before "B".
  context.Descending = true;
  EXPECT_GT(CompareForSort(empty, a, context), 0);
  EXPECT_LT(CompareForSort(a, b, context), 0);

  // A deleted record compares equal to another whatever their keys are, here "b" against an empty
  // text.
  a.State = rsDeleted;
  EXPECT_EQ(CompareForSort(a, empty, context), 0);
  // A purged record has no data, so its state must be recognised on either side before a key is
  // read.
  TIlvarRecordHandle purged{.Data = nullptr, .State = rsPurged};
  EXPECT_EQ(CompareForSort(purged, a, context), 0);
  EXPECT_EQ(CompareForSort(empty, purged, context), 0);
}

}  // namespace
}  // namespace ilvar
