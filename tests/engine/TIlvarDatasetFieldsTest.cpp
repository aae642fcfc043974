// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "dataset/TField.h"
#include "engine/RecordValues.h"
#include "engine/TIlvarDataset.h"
#include "platform/Errors.h"
#include "platform/Stream.h"
#include "tests/engine/TIlvarDatasetTestTable.h"
#include "tests/support/ErrorOf.h"

namespace ilvar::testing {
namespace {

using testsupport::ErrorOf;

// One column of every type; the first row holds only empty values, the
// second a few real ones.
std::string AllTypes() {
  TTableBytes bytes;
  // Column order matters: a row is a plain list of slots, so the 14 values in each Row call below
  // must follow these entries one for one.
  for (const char* entry :
       {"XXX.SI l", "XXX.I i", "XXX.I64 e", "XXX.B b", "XXX.D f", "XXX.C c", "XXX.DT d", "XXX.TM v",
        "XXX.TS t", "XXX.AI a", "XXX.SS A", "XXX.STR s5", "XXX.MEMO m", "XXX.BIN o"}) {
    bytes.Field(entry);
  }
  bytes.Row({Empty(), Empty(), Empty(), Empty(), Empty(), Empty(), Empty(), Empty(), Empty(),
             Empty(), Empty(), Empty(), Empty(), Empty()});
  // The values are chosen to expose bad reads. The I64 value has no bits in its lower 32, so a
  // 32-bit read would give 0. STR gets 8 characters for a size of 5, and BIN starts with a zero
  // byte, so its length is passed explicitly.
  bytes.Row({Fixed<std::int16_t>(-3), Fixed<std::int32_t>(5), Fixed<std::int64_t>(1LL << 32),
             Fixed<std::int16_t>(-1), Fixed(2.5), Fixed(9.75), Fixed<std::int32_t>(732000),
             Fixed<std::int32_t>(3600000), Fixed(732000.0 * 86400000), Fixed<std::int32_t>(42),
             Text("ten chars!"), Heap("abcdefgh"), Heap("memo"), Heap(std::string("\0\1", 2))});
  return bytes.Bytes();
}

// Reads a blob through a stream and takes the length from the stream, so zero bytes inside the
// value are kept. An empty value has size 0 and comes back as an empty string.
std::string BlobText(TTestTable& table, const char* name) {
  auto stream = table.CreateBlobStream(table.FieldByName(name), ds::bmRead);
  std::string bytes(static_cast<std::size_t>(stream->Size()), '\0');
  stream->ReadBuffer(bytes.data(), stream->Size());
  return bytes;
}

// Whether an empty slot is null depends on the field type. For SI, I, B, D, C, TM and AI zero is
// an ordinary value. For I64, DT, TS and for the text and blob columns it means no value.
TEST(TIlvarDatasetFields, EmptySlotsFollowTheNullRuleOfTheirType) {
  TTestTable table(AllTypes());
  table.Open();
  const struct {
    const char* Name;
    bool Null;
  } cases[] = {{"SI", false}, {"I", false},  {"I64", true},  {"B", false}, {"D", false},
               {"C", false},  {"DT", true},  {"TM", false},  {"TS", true}, {"AI", false},
               {"SS", true},  {"STR", true}, {"MEMO", true}, {"BIN", true}};
  for (const auto& c : cases) {
    EXPECT_EQ(table.FieldByName(c.Name)->IsNull(), c.Null) << c.Name;
  }
  // The second row fills every column, so none of them may read as null. Together with the first
  // row this shows that null follows from the slot's content, not from the column alone.
  table.Next();
  for (const auto& c : cases) EXPECT_FALSE(table.FieldByName(c.Name)->IsNull()) << c.Name;
  EXPECT_EQ(table.FieldByName("SI")->AsInteger(), -3);
  EXPECT_EQ(table.FieldByName("I64")->AsLargeInt(), 1LL << 32);
  EXPECT_TRUE(table.FieldByName("B")->AsBoolean());
  EXPECT_EQ(table.FieldByName("C")->AsFloat(), 9.75);
  EXPECT_EQ(table.FieldByName("AI")->AsInteger(), 42);
  EXPECT_EQ(table.FieldByName("SS")->AsString(), "ten chars!");
  EXPECT_EQ(BlobText(table, "BIN"), std::string("\0\1", 2));
}

// Clear does not make a null of its own; it empties the slot, and the rule for empty slots then
// decides. A cleared B therefore reads as false and not null, while a cleared DT reads as null.
TEST(TIlvarDatasetFields, ClearingStoresZeroWhichOnlySomeTypesReadAsNull) {
  TTestTable table(AllTypes());
  table.Open();
  table.Next();
  table.Edit();
  for (const char* name : {"SI", "B", "D", "TM", "DT", "I64", "TS", "SS", "STR"}) {
    table.FieldByName(name)->Clear();
  }
  table.Post();
  EXPECT_FALSE(table.FieldByName("B")->IsNull());
  EXPECT_FALSE(table.FieldByName("B")->AsBoolean());
  EXPECT_FALSE(table.FieldByName("SI")->IsNull());
  EXPECT_FALSE(table.FieldByName("D")->IsNull());
  EXPECT_FALSE(table.FieldByName("TM")->IsNull());
  EXPECT_TRUE(table.FieldByName("DT")->IsNull());
  EXPECT_TRUE(table.FieldByName("I64")->IsNull());
  EXPECT_TRUE(table.FieldByName("TS")->IsNull());
  EXPECT_TRUE(table.FieldByName("SS")->IsNull());
  EXPECT_TRUE(table.FieldByName("STR")->IsNull());
}

TEST(TIlvarDatasetFields, TextsKeepTheirDeclaredSize) {
  TTestTable table(AllTypes());
  table.Open();
  table.Next();
  // The file held 8 characters in a String of size 5.
  EXPECT_EQ(table.FieldByName("STR")->AsString(), "abcde");
  table.Edit();
  // Ten characters fill SS completely and must come back uncut, so a terminator may not cost it a
  // character.
  table.FieldByName("SS")->SetAsString("0123456789");
  table.FieldByName("STR")->SetAsString("xyz");
  table.Post();
  EXPECT_EQ(table.FieldByName("SS")->AsString(), "0123456789");
  EXPECT_EQ(table.FieldByName("STR")->AsString(), "xyz");

  table.Edit();
  table.FieldByName("SS")->SetAsString("");
  table.FieldByName("STR")->SetAsString("");
  table.Post();
  EXPECT_TRUE(table.FieldByName("SS")->IsNull());
  EXPECT_TRUE(table.FieldByName("STR")->IsNull());
  const TIlvarField* str = table.Store->FindDescriptor("STR");
  // An empty text is stored as a null pointer, not as a pointer to an empty string. IsNull depends
  // on this, and the check looks into the record's own slot to make sure of it.
  EXPECT_EQ(SlotPointer(table.VisibleRecords[1]->Data + str->Offset), nullptr);
}

// A field object made in advance may declare fewer characters than the
// column: the value delivered fits the field's own buffer.
TEST(TIlvarDatasetFields, TextsAreCutToTheSizeOfAShorterFieldObject) {
  TTableBytes bytes;
  bytes.Field("XXX.SS K").Field("XXX.STR s400");
  bytes.Row({Text("ten chars!"), Heap(std::string(350, 'x'))});
  TTestTable table(bytes.Bytes());
  // The table takes ownership of the field objects, and the returned pointers are kept for the
  // reads below. SS is declared with 4 characters for a 10-character value and STR with 300 for
  // one of 350.
  ds::TField* ss = table.AddField(std::make_unique<ds::TStringField>("SS", 4));
  ds::TField* str = table.AddField(std::make_unique<ds::TStringField>("STR", 300));
  table.Open();
  const std::pair<ds::TField*, std::string> cases[] = {{ss, "ten "}, {str, std::string(300, 'x')}};
  for (const auto& [field, expected] : cases) {
    // Exactly the field's native size, so that a longer copy is caught.
    std::vector<char> native(static_cast<std::size_t>(field->DataSize()), '\x7F');
    ASSERT_TRUE(table.GetFieldData(field, native.data())) << field->FieldName();
    // strnlen stops at the end of the buffer even if no terminator was written. The fill byte is
    // not zero, so a missing terminator would show as extra characters and not pass by luck.
    EXPECT_EQ(std::string(native.data(), strnlen(native.data(), native.size())), expected)
        << field->FieldName();
  }
  EXPECT_EQ(str->AsString(), std::string(300, 'x'));
}

// Assigning to an auto-increment field raises no error and changes nothing: 42 stays both before
// and after Post. In a new record the field reads 0 until then, even after 7 has been assigned.
TEST(TIlvarDatasetFields, AutoIncAssignmentsAreIgnored) {
  TTestTable table(AllTypes());
  table.Open();
  table.Next();
  table.Edit();
  table.FieldByName("AI")->SetAsInteger(7);
  EXPECT_EQ(table.FieldByName("AI")->AsInteger(), 42);
  table.Post();
  EXPECT_EQ(table.FieldByName("AI")->AsInteger(), 42);

  table.Append();
  table.FieldByName("AI")->SetAsInteger(7);
  EXPECT_EQ(table.FieldByName("AI")->AsInteger(), 0);
  table.Cancel();
}

TEST(TIlvarDatasetFields, ReadOnlyFieldRefusesEditsButTakesSearchKeys) {
  TTestTable table(GradeTable({{"A", 1}}));
  table.Open();
  ds::TField* ms = table.FieldByName("MS");
  ms->SetReadOnly(true);
  ms->SetDisplayLabel("Grade");
  table.Edit();
  // The message names the field by its display label, Grade, not by its field name MS.
  EXPECT_EQ(ErrorOf([&] { ms->SetAsString("B"); }), "T: Field 'Grade' is read only!");
  table.Cancel();

  TIlvarKeySlot* slot = table.KeySlots[TIlvarDataset::SearchKey].get();
  // The slot has to be chosen before the state changes, because in dsSetKey a field assignment
  // goes to the active slot's key buffer and not to the record.
  table.ActiveKeySlot = slot;
  const ds::TDataSetState previous = table.SetTempState(ds::dsSetKey);
  ms->SetAsString("key");
  table.RestoreState(previous);
  const TIlvarField* descriptor = table.Store->FindDescriptor("MS");
  // A key buffer is laid out like a record, so the field's record offset finds the key in it. The
  // current record still reads A once the state is restored.
  EXPECT_STREQ(reinterpret_cast<const char*>(slot->KeyBuffer + descriptor->Offset), "key");
  EXPECT_EQ(ms->AsString(), "A");
}

// Browsing allows no assignment. The write is refused with an error before it reaches the record,
// so the old value can be read back unchanged.
TEST(TIlvarDatasetFields, WritesOutsideEditingAreRefused) {
  TTestTable table(GradeTable({{"A", 1}}));
  table.Open();
  EXPECT_EQ(ErrorOf([&] { table.FieldByName("MS")->SetAsString("B"); }),
            "T: Table is not in edit or insert mode");
  EXPECT_EQ(table.FieldByName("MS")->AsString(), "A");
}

// With no records there is nothing to read from, so KOEF is null even though a zero KOEF would not
// be. Once Insert has made a record, the same field reads as a value before anything is assigned.
TEST(TIlvarDatasetFields, EmptyDatasetReadsNullWhileBrowsingAndTheNewRecordWhileInserting) {
  TTestTable table(GradeTable({}));
  table.Open();
  EXPECT_TRUE(table.FieldByName("KOEF")->IsNull());
  table.Insert();
  EXPECT_FALSE(table.FieldByName("KOEF")->IsNull());
  table.FieldByName("MS")->SetAsString("st3");
  EXPECT_EQ(table.FieldByName("MS")->AsString(), "st3");
  table.Post();
  EXPECT_EQ(table.RecordCount(), 1);
  EXPECT_EQ(table.FieldByName("MS")->AsString(), "st3");
}

TEST(TIlvarDatasetFields, MemoWrittenThroughAStreamIsPostedWithTheSameBytes) {
  TTestTable table(AllTypes());
  table.Open();
  // The length is explicit because of the zero byte in the middle: 6 characters, 2 for the line
  // break, 1 zero and 6 more make 15. A text-based copy would stop after 8.
  const std::string bytes("line 1\r\n\0line 2", 15);
  table.Edit();
  {
    // The inner block ends the stream's life before the field is checked and the record posted, so
    // the written bytes have been handed over by then.
    auto stream = table.CreateBlobStream(table.FieldByName("MEMO"), ds::bmWrite);
    stream->WriteBuffer(bytes.data(), static_cast<std::int64_t>(bytes.size()));
  }
  EXPECT_TRUE(table.FieldByName("MEMO")->Modified());
  table.Post();
  EXPECT_EQ(BlobText(table, "MEMO"), bytes);
  EXPECT_FALSE(table.FieldByName("MEMO")->IsNull());

  // Moving on shows that writing the first record's memo did not touch the second. A write stream
  // that is opened and closed with nothing written then empties that memo, because bmWrite does
  // not start from the old value.
  table.Next();
  EXPECT_EQ(BlobText(table, "MEMO"), "memo");
  table.Edit();
  { auto stream = table.CreateBlobStream(table.FieldByName("MEMO"), ds::bmWrite); }
  table.Post();
  EXPECT_TRUE(table.FieldByName("MEMO")->IsNull());
}

// The filter runs while the visible list is being filled, so it is empty
// when the first records are tested.
TEST(TIlvarDatasetFields, FilterReadsMemosOfTheRecordUnderTest) {
  TTableBytes bytes;
  bytes.Field("XXX.MS K").Field("XXX.NOTE m");
  bytes.Row({Text("A"), Heap("keep")})
      .Row({Text("B"), Heap("drop")})
      .Row({Text("C"), Heap("keep")});
  TTestTable table(bytes.Bytes());
  table.OnFilterRecord = [](ds::TDataSet& dataset, bool& accept) {
    accept = dataset.FieldByName("NOTE")->AsString() == "keep";
  };
  // The filter is switched on before Open, so it already runs during the first fill. B is dropped
  // because its own memo is read, not that of a neighbouring record.
  table.SetFiltered(true);
  table.Open();
  EXPECT_EQ(Column(table, "MS"), "A,C");
}

// A bmReadWrite stream is loaded with the 4 bytes of the existing memo. The seek to the end makes
// the next 5 bytes an addition, giving 9 in all. The first round is cancelled to show that the
// posted memo was not altered through the stream.
TEST(TIlvarDatasetFields, ReadWriteStreamStartsFromTheValue) {
  TTestTable table(AllTypes());
  table.Open();
  table.Next();
  table.Edit();
  {
    auto stream = table.CreateBlobStream(table.FieldByName("MEMO"), ds::bmReadWrite);
    EXPECT_EQ(stream->Size(), 4);
    stream->Seek(0, plat::soEnd);
    stream->WriteBuffer(" more", 5);
  }
  table.Cancel();
  EXPECT_EQ(BlobText(table, "MEMO"), "memo");
  table.Edit();
  {
    auto stream = table.CreateBlobStream(table.FieldByName("MEMO"), ds::bmReadWrite);
    stream->Seek(0, plat::soEnd);
    stream->WriteBuffer(" more", 5);
  }
  table.Post();
  EXPECT_EQ(BlobText(table, "MEMO"), "memo more");
}

TEST(TIlvarDatasetFields, StreamsForWritingNeedAnEditableField) {
  TTestTable table(AllTypes());
  table.Open();
  ds::TField* memo = table.FieldByName("MEMO");
  // The mode is checked when the stream is created, not when it is written to. A read stream is
  // still allowed while browsing, as the next check shows.
  EXPECT_EQ(ErrorOf([&] { table.CreateBlobStream(memo, ds::bmWrite); }),
            "T: Table is not in edit or insert mode");
  EXPECT_EQ(BlobText(table, "MEMO"), "");
  table.Edit();
  memo->SetReadOnly(true);
  EXPECT_EQ(ErrorOf([&] { table.CreateBlobStream(memo, ds::bmReadWrite); }),
            "T: Field 'MEMO' is read only!");
  table.Cancel();
}

// A calculated memo has no storage for its text. Assigning to it in edit state is accepted without
// an error and dropped, and the record can still be posted with its data fields intact.
TEST(TIlvarDatasetFields, StreamOfACalculatedMemoIsEmpty) {
  TTestTable table(GradeTable({{"A", 7.85}}));
  table.AddField(std::make_unique<ds::TStringField>("MS", 20));
  table.AddField(std::make_unique<ds::TFloatField>("KOEF"));
  auto note = std::make_unique<ds::TMemoField>("NOTE");
  note->SetFieldKind(ds::fkCalculated);
  ds::TField* calc = table.AddField(std::move(note));
  table.Open();
  EXPECT_EQ(calc->AsString(), "");
  table.Edit();
  calc->SetAsString("text");
  EXPECT_EQ(calc->AsString(), "");
  table.Post();
  EXPECT_EQ(table.FieldByName("MS")->AsString(), "A");
}

TEST(TIlvarDatasetFields, CalculatedFieldsLiveInTheCalcArea) {
  TTestTable table(GradeTable({{"A", 7.85}, {"B", 2}}));
  table.AddField(std::make_unique<ds::TStringField>("MS", 20));
  table.AddField(std::make_unique<ds::TFloatField>("KOEF"));
  auto twice = std::make_unique<ds::TFloatField>("TWICE");
  twice->SetFieldKind(ds::fkCalculated);
  ds::TField* calc = table.AddField(std::move(twice));
  table.OnCalcFields = [](ds::TDataSet& dataset) {
    dataset.FieldByName("TWICE")->SetAsFloat(dataset.FieldByName("KOEF")->AsFloat() * 2);
  };
  table.Open();
  // An exact comparison works here because doubling a floating-point number only changes its
  // exponent, so twice 7.85 is the very number that 15.7 stands for.
  EXPECT_EQ(calc->AsFloat(), 15.7);
  table.Next();
  EXPECT_EQ(calc->AsFloat(), 4);
  // A record buffer is the record block, the calculated area and a trailer, with nothing else
  // between or after them. Code that finds the trailer or the calculated area by offset depends on
  // this sum.
  EXPECT_EQ(table.RecordBufferSize, table.RecordSize + table.CalcFieldsSize() + kTrailerSize);
  EXPECT_GE(table.CalcFieldsSize(), 1 + 8);
}

// A record under a filter and a key buffer are bare record blocks: they have
// no calculated area to read from or write to.
TEST(TIlvarDatasetFields, CalculatedFieldsHaveNoValueWhileFilteringOrSettingAKey) {
  TTestTable table(GradeTable({{"A", 7.85}, {"B", 2}}));
  table.AddField(std::make_unique<ds::TStringField>("MS", 20));
  table.AddField(std::make_unique<ds::TFloatField>("KOEF"));
  auto calc = std::make_unique<ds::TFloatField>("TWICE");
  calc->SetFieldKind(ds::fkCalculated);
  table.AddField(std::move(calc));
  table.OnCalcFields = [](ds::TDataSet& dataset) {
    dataset.FieldByName("TWICE")->SetAsFloat(dataset.FieldByName("KOEF")->AsFloat() * 2);
  };
  // The checks inside the handler prove nothing unless it runs, so the calls are counted: both
  // records must pass through it.
  int filtered = 0;
  table.OnFilterRecord = [&](ds::TDataSet& dataset, bool& accept) {
    ds::TField* twice = dataset.FieldByName("TWICE");
    EXPECT_TRUE(twice->IsNull());
    // The write must be dropped without an error. Written anyway, the value would land beyond the
    // end of a block that has no room for it.
    twice->SetAsFloat(1);
    EXPECT_TRUE(twice->IsNull());
    accept = dataset.FieldByName("KOEF")->AsFloat() > 5;
    ++filtered;
  };
  table.SetFiltered(true);
  table.Open();
  EXPECT_EQ(filtered, 2);
  EXPECT_EQ(Column(table, "MS"), "A");
  EXPECT_EQ(table.FieldByName("TWICE")->AsFloat(), 15.7);

  // As with any key entry, the active slot is set before the state. After the state is restored,
  // TWICE reads 15.7 again, so neither the 1 written here nor the one in the filter reached the
  // current record.
  table.ActiveKeySlot = table.KeySlots[TIlvarDataset::SearchKey].get();
  const ds::TDataSetState previous = table.SetTempState(ds::dsSetKey);
  ds::TField* twice = table.FieldByName("TWICE");
  EXPECT_TRUE(twice->IsNull());
  twice->SetAsFloat(1);
  EXPECT_TRUE(twice->IsNull());
  table.RestoreState(previous);
  EXPECT_EQ(twice->AsFloat(), 15.7);
}

// While fields are being calculated, writes to data fields are refused. The first record is
// calculated during Open, so that is where the error comes out.
TEST(TIlvarDatasetFields, CalculationMayNotWriteDataFields) {
  TTestTable table(GradeTable({{"A", 7.85}}));
  table.AddField(std::make_unique<ds::TStringField>("MS", 20));
  table.AddField(std::make_unique<ds::TFloatField>("KOEF"));
  auto calc = std::make_unique<ds::TFloatField>("CALC");
  calc->SetFieldKind(ds::fkCalculated);
  table.AddField(std::move(calc));
  table.OnCalcFields = [](ds::TDataSet& dataset) { dataset.FieldByName("KOEF")->SetAsFloat(1); };
  EXPECT_EQ(ErrorOf([&] { table.Open(); }), "T: Cannot edit CalcFields");
}

}  // namespace
}  // namespace ilvar::testing
