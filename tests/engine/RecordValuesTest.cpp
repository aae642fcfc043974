// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "engine/RecordValues.h"

namespace ilvar {
namespace {

// A heap slot as a record block holds it, freed at the end of the test.
struct THeapSlot {
  // All zero bytes mean a null pointer and a count of 0, so FreeHeapValue can run on a slot that
  // was never filled.
  std::uint8_t bytes[kBlobSlotSize] = {};
  ~THeapSlot() { FreeHeapValue(bytes); }
  // The count is stored as given and need not match the text, which lets a test pair "blob" with
  // 2, 0 or -1.
  void SetText(const char* text, std::int32_t count) {
    FreeHeapValue(bytes);
    // The extra byte is already zero and ends the text, as memcpy copies only the characters.
    char* copy = static_cast<char*>(AllocateZeroed(std::strlen(text) + 1));
    std::memcpy(copy, text, std::strlen(text));
    SetSlotPointer(bytes, copy);
    SetBlobCount(bytes, count);
  }
};

TEST(RecordValuesTest, MeasuresTextsAndZeroBytes) {
  EXPECT_EQ(TextLength(nullptr), 0);
  EXPECT_EQ(TextLength(""), 0);
  EXPECT_EQ(TextLength("\xEA\xE3."), 3);
  const std::uint8_t bytes[] = {0, 0, 1};
  EXPECT_TRUE(IsZeroBytes(bytes, 0));
  EXPECT_TRUE(IsZeroBytes(bytes, -3));
  EXPECT_TRUE(IsZeroBytes(bytes, 2));
  EXPECT_FALSE(IsZeroBytes(bytes, 3));
}

TEST(RecordValuesTest, WidensHeapSlotsToThePointerSize) {
  // The declared size, 100, plays no part, because the slot holds just a pointer. A memo adds four
  // bytes for its count, so with 8-byte pointers the widths are 8 and 12.
  EXPECT_EQ(SlotWidth(TIlvarFieldType::String, 100), static_cast<int>(sizeof(void*)));
  EXPECT_EQ(SlotWidth(TIlvarFieldType::Memo, 0), static_cast<int>(sizeof(void*)) + 4);
  EXPECT_EQ(SlotWidth(TIlvarFieldType::SmallStr, 0), 1);
  // A short string sits in the slot itself, which is one byte wider than its size.
  EXPECT_EQ(SlotWidth(TIlvarFieldType::SmallStr, 35), 36);
  EXPECT_EQ(SlotWidth(TIlvarFieldType::Boolean, 0), 2);
  EXPECT_EQ(SlotWidth(TIlvarFieldType::DateTime, 0), 8);
  EXPECT_EQ(SlotWidth(TIlvarFieldType::Unknown, 0), 0);
}

TEST(RecordValuesTest, FreeHeapValueNullsThePointerAndKeepsTheCount) {
  THeapSlot slot;
  slot.SetText("abc", 3);
  FreeHeapValue(slot.bytes);
  EXPECT_EQ(SlotPointer(slot.bytes), nullptr);
  // The count outlives the value, so code must test the pointer to learn whether a slot is filled.
  EXPECT_EQ(BlobCount(slot.bytes), 3);
  FreeHeapValue(slot.bytes);  // a null pointer: nothing to do
}

TEST(RecordValuesTest, CopyStringValueMakesAPrivateCopyAndKeepsEmptyTextsNull) {
  THeapSlot source;
  THeapSlot target;
  source.SetText("steel", 0);
  target.SetText("old", 0);
  CopyStringValue(source.bytes, target.bytes);
  ASSERT_NE(SlotPointer(target.bytes), nullptr);
  // Each slot frees its own pointer, so sharing one would free it twice.
  EXPECT_NE(SlotPointer(target.bytes), SlotPointer(source.bytes));
  EXPECT_STREQ(SlotPointer(target.bytes), "steel");

  // This source holds a real one-byte allocation, while the one after FreeHeapValue is null; both
  // must give a null target.
  source.SetText("", 0);
  CopyStringValue(source.bytes, target.bytes);
  EXPECT_EQ(SlotPointer(target.bytes), nullptr);
  FreeHeapValue(source.bytes);
  target.SetText("old", 0);
  CopyStringValue(source.bytes, target.bytes);
  EXPECT_EQ(SlotPointer(target.bytes), nullptr);
}

TEST(RecordValuesTest, CopyBlobValueCopiesCountBytesAndLeavesEmptyValuesNull) {
  THeapSlot source;
  THeapSlot target;
  source.SetText("blob", 2);
  CopyBlobValue(source.bytes, target.bytes);
  ASSERT_NE(SlotPointer(target.bytes), nullptr);
  EXPECT_EQ(BlobCount(target.bytes), 2);
  EXPECT_EQ(std::string(SlotPointer(target.bytes), 2), "bl");

  for (std::int32_t count : {0, -1}) {
    source.SetText("blob", count);
    target.SetText("old", 3);
    CopyBlobValue(source.bytes, target.bytes);
    EXPECT_EQ(SlotPointer(target.bytes), nullptr);
    EXPECT_EQ(BlobCount(target.bytes), 0);
  }
  // A slot copied onto itself keeps its value.
  source.SetText("same", 4);
  // Freeing the target before reading the source would destroy the value here.
  CopyBlobValue(source.bytes, source.bytes);
  EXPECT_EQ(std::string(SlotPointer(source.bytes), 4), "same");
}

TEST(RecordValuesTest, GivesEachTypeItsLetter) {
  struct TCase {
    TIlvarFieldType type;
    int size;
    char letter;
  };
  // A short string's letter is its size as one base-36 digit: 10 gives 'A', 20 gives 'A' + 10 =
  // 'K' and 35 gives 'Z'. Unknown and String share 's', so a letter does not always lead back to
  // one type.
  const std::vector<TCase> cases = {
      {TIlvarFieldType::Unknown, 0, 's'},   {TIlvarFieldType::SmallInt, 0, 'l'},
      {TIlvarFieldType::Integer, 0, 'i'},   {TIlvarFieldType::Int64, 0, 'e'},
      {TIlvarFieldType::Boolean, 0, 'b'},   {TIlvarFieldType::Double, 0, 'f'},
      {TIlvarFieldType::Currency, 0, 'c'},  {TIlvarFieldType::Date, 0, 'd'},
      {TIlvarFieldType::Time, 0, 'v'},      {TIlvarFieldType::DateTime, 0, 't'},
      {TIlvarFieldType::AutoInc, 0, 'a'},   {TIlvarFieldType::SmallStr, 0, '0'},
      {TIlvarFieldType::SmallStr, 9, '9'},  {TIlvarFieldType::SmallStr, 10, 'A'},
      {TIlvarFieldType::SmallStr, 20, 'K'}, {TIlvarFieldType::SmallStr, 35, 'Z'},
      {TIlvarFieldType::String, 36, 's'},   {TIlvarFieldType::BLOB, 0, 'o'},
      {TIlvarFieldType::Memo, 0, 'm'},      {TIlvarFieldType::FmtMemo, 0, 'r'},
      {TIlvarFieldType::Graphic, 0, 'g'},
  };
  for (const TCase& c : cases) {
    EXPECT_EQ(TypeCodeOf(c.type, c.size), c.letter) << static_cast<int>(c.type) << "/" << c.size;
  }
}

TEST(RecordValuesTest, ReplacesSpaces) {
  EXPECT_EQ(ReplaceSpaces(" grade  name ", '_'), "_grade__name_");
  EXPECT_EQ(ReplaceSpaces("\xCC\xE0\xF0\xEA\xE0", '_'), "\xCC\xE0\xF0\xEA\xE0");
}

TEST(RecordValuesTest, NextTabItemWalksTabSeparatedItems) {
  const std::string text = "20\t\t7,85";
  // Positions count from 1, and a call that meets a tab leaves pos just past it: 1, 4, 5. After
  // the last item pos is 9, the length plus one, and stays there.
  int pos = 1;
  EXPECT_EQ(NextTabItem(text, pos), "20");
  EXPECT_EQ(pos, 4);
  EXPECT_EQ(NextTabItem(text, pos), "");
  EXPECT_EQ(pos, 5);
  EXPECT_EQ(NextTabItem(text, pos), "7,85");
  EXPECT_EQ(pos, 9);
  EXPECT_EQ(NextTabItem(text, pos), "");
  EXPECT_EQ(pos, 9);
  int trailing = 1;
  const std::string ends_with_tab = "a\t";
  EXPECT_EQ(NextTabItem(ends_with_tab, trailing), "a");
  EXPECT_EQ(trailing, 3);
}

TEST(RecordValuesTest, SmallStrLengthStopsAtTheEndOfTheSlot) {
  // Four characters fill the slot with no terminator, so the slot size has to bound the search.
  const char slot[4] = {'a', 'b', 'c', 'd'};
  EXPECT_EQ(SmallStrLength(slot, 4), 4);
  EXPECT_EQ(SmallStrLength("ab\0d", 4), 2);
  EXPECT_EQ(SmallStrLength("", 1), 0);
}

TEST(RecordValuesTest, SaveOptionsAreASetOfFlags) {
  TIlvarSaveOptions options{savAutoBackup, savSortOnIndex};
  EXPECT_TRUE(options.Contains(savAutoBackup));
  EXPECT_FALSE(options.Contains(savSlowMode));
  // Both calls change the set in place, and Exclude returns the set itself, so the chained Include
  // acts on options too.
  options.Exclude(savAutoBackup).Include(savSlowMode);
  EXPECT_EQ(options, (TIlvarSaveOptions{savSlowMode, savSortOnIndex}));
  EXPECT_TRUE(TIlvarSaveOptions{}.Empty());
}

}  // namespace
}  // namespace ilvar
