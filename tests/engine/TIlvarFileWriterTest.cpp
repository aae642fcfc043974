// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "engine/TIlvarCursor.h"
#include "platform/Stream.h"
#include "tests/engine/TableBytes.h"

namespace ilvar {
namespace {

using testing::Bytes;
using testing::DoubleBytes;
using testing::Finish;
using testing::Header;
using testing::Le16;
using testing::Le32;
using testing::LoadBytes;
using testing::SaveBytes;
using testing::TBlock;
using testing::TextOf;
using testing::ValueOf;

// Entries end in 0x12 and the list in 0x14, so this description takes 8 + 1 + 10 + 1 + 1 = 21
// bytes. Behind the 17-byte header, the records of a file without notes start at offset 38.
const std::string kMsKoef = testing::Description({"XXX.MS K", "XXX.KOEF f"});

// An empty table with the given description, ready for PostRecord.
void LoadEmpty(TIlvarCursor& store, int fields, const std::string& description) {
  std::string message;
  // A fatal assertion returns from this helper only; the calling test runs on with a store that
  // did not load.
  ASSERT_TRUE(LoadBytes(store, Header(0, fields, description), message)) << message;
}

// Pins the whole layout: total size, 'S', record count, field count and description length take 17
// bytes, the description 21, and each record has one length byte per field followed by the values.
// 17 + 21 + 12 + 4 = 54, or 0x36.
TEST(TIlvarFileWriterTest, WritesTheWorkedExampleByteForByte) {
  TIlvarCursor store;
  LoadEmpty(store, 2, kMsKoef);
  std::string message;
  TBlock first(store);
  first.SetText("MS", "20").Set<double>("KOEF", 7.85);
  ASSERT_TRUE(store.PostRecord(first.Data(), nullptr, message));
  TBlock second(store);
  // KOEF stays unset, so its length byte is 0 and no value follows: 2 + 2 = 4 bytes, against 2 + 2
  // + 8 = 12 for the first record.
  second.SetText("MS", "45");
  ASSERT_TRUE(store.PostRecord(second.Data(), nullptr, message));

  // The length is passed explicitly because the literal holds zero bytes, at which a string built
  // from the pointer alone would end.
  const std::string expected(
      "\x36\x00\x00\x00\x53\x02\x00\x00\x00\x02\x00\x00\x00\x15\x00\x00\x00"
      "\x58\x58\x58\x2E\x4D\x53\x20\x4B\x12"
      "\x58\x58\x58\x2E\x4B\x4F\x45\x46\x20\x66\x12\x14"
      "\x02\x08\x32\x30\x66\x66\x66\x66\x66\x66\x1F\x40"
      "\x02\x00\x34\x35",
      54);
  plat::TMemoryStream stream;
  EXPECT_EQ(store.WriteToStream(stream, message), 54);
  EXPECT_EQ(message, "");
  EXPECT_EQ(stream.Position(), 54);
  ASSERT_EQ(stream.Size(), 54);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(stream.Memory()), 54), expected);
  EXPECT_EQ(store.HandleAt(0)->StoredSize, 12);
  EXPECT_EQ(store.HandleAt(1)->StoredSize, 4);
  EXPECT_EQ(store.EstimateSize(), 54);

  // And what was written reads back as the same table.
  TIlvarCursor reread;
  ASSERT_TRUE(LoadBytes(reread, expected, message)) << message;
  EXPECT_EQ(SaveBytes(reread), expected);
}

TEST(TIlvarFileWriterTest, WritesAtTheStreamPositionAndCountsFromThere) {
  TIlvarCursor store;
  LoadEmpty(store, 2, kMsKoef);
  plat::TMemoryStream stream;
  // Bytes ahead of the table move its start but must not enter its size: the total stays 38 while
  // the stream grows to 41.
  stream.WriteBuffer("pre", 3);
  std::string message;
  EXPECT_EQ(store.WriteToStream(stream, message), 17 + 21);
  EXPECT_EQ(stream.Size(), 3 + 17 + 21);
  std::int32_t total = 0;
  std::memcpy(&total, stream.Memory() + 3, 4);
  EXPECT_EQ(total, 38);

  // Over a longer stream it overwrites, as a write there would, and keeps
  // what lies beyond.
  plat::TMemoryStream longer;
  const std::string filler(100, 'f');
  longer.WriteBuffer(filler.data(), 100);
  longer.SetPosition(3);
  EXPECT_EQ(store.WriteToStream(longer, message), 38);
  EXPECT_EQ(longer.Size(), 100);
  // 3 + 38 = 41, right behind the table and not at the stream's end. Bytes 2 and 41 are the
  // neighbours that must keep their filler; byte 7 is the 'S' after the four size bytes.
  EXPECT_EQ(longer.Position(), 41);
  EXPECT_EQ(longer.Memory()[2], 'f');
  EXPECT_EQ(longer.Memory()[7], 'S');
  EXPECT_EQ(longer.Memory()[41], 'f');
}

TEST(TIlvarFileWriterTest, RoundTripsEveryFieldType) {
  // An entry is origin, dot, name, space and type, then an optional default between tildes and
  // extra text behind them. F has a default, K an empty default with extra text.
  const std::string description =
      testing::Description({"db.L l", "XXX.I i", "XXX.E e", "XXX.B b", "XXX.F f~1,5~", "XXX.C c",
                            "XXX.D d", "XXX.V v", "XXX.T t", "XXX.A a", "XXX.K K~~extra",
                            "XXX.S s200", "XXX.O o", "XXX.M m", "XXX.R r", "XXX.G g", "XXX.Z 0"});
  TIlvarCursor store;
  LoadEmpty(store, 17, description);
  std::string message;
  TBlock full(store);
  // The values expose a wrong width or a lost byte: 1 << 32 has only zeros in its low 32 bits, the
  // text of S exceeds both its declared 200 and what one byte can count, and O carries a zero byte
  // inside. Z gets no value.
  full.Set<std::int16_t>("L", -2)
      .Set<std::int32_t>("I", -2000000000)
      .Set<std::int64_t>("E", std::int64_t{1} << 32)
      .Set<std::int16_t>("B", -1)
      .Set<double>("F", 7.85)
      .Set<double>("C", 12.5)
      .Set<std::int32_t>("D", 693594)
      .Set<std::int32_t>("V", 45296789)
      .Set<double>("T", 693594.0 * 86400000 + 1)
      .Set<std::int32_t>("A", 7)
      .SetText("K", "\xD1\xF2\xE0\xEB\xFC 20")
      .SetText("S", std::string(300, 's'))
      .SetText("O", std::string("bl\0b", 4))
      .SetText("M", "memo")
      .SetText("R", "{\\rtf}")
      .SetText("G", "GIF");
  ASSERT_TRUE(store.PostRecord(full.Data(), nullptr, message));
  TBlock empty(store);
  ASSERT_TRUE(store.PostRecord(empty.Data(), nullptr, message));

  const std::string saved = SaveBytes(store);
  TIlvarCursor reread;
  ASSERT_TRUE(LoadBytes(reread, saved, message)) << message;
  // Equal bytes alone would not show a value misread and written back alike, so the fields are
  // checked one by one as well.
  EXPECT_EQ(SaveBytes(reread), saved);
  ASSERT_EQ(reread.DescriptorCount(), 17);
  EXPECT_EQ(reread.DescriptorAt(0)->Origin, "db");
  EXPECT_EQ(reread.DescriptorAt(4)->DefaultValue, "1,5");
  EXPECT_EQ(reread.DescriptorAt(10)->ExtraText, "extra");
  EXPECT_EQ(reread.DescriptorAt(11)->Size, 200);
  ASSERT_EQ(reread.HandleCount(), 2);
  const std::uint8_t* data = reread.HandleAt(0)->Data;
  EXPECT_EQ(ValueOf<std::int16_t>(reread, data, "L"), -2);
  EXPECT_EQ(ValueOf<std::int32_t>(reread, data, "I"), -2000000000);
  EXPECT_EQ(ValueOf<std::int64_t>(reread, data, "E"), std::int64_t{1} << 32);
  EXPECT_EQ(ValueOf<std::int16_t>(reread, data, "B"), -1);
  EXPECT_EQ(ValueOf<double>(reread, data, "F"), 7.85);
  EXPECT_EQ(ValueOf<double>(reread, data, "C"), 12.5);
  EXPECT_EQ(ValueOf<std::int32_t>(reread, data, "D"), 693594);
  EXPECT_EQ(ValueOf<std::int32_t>(reread, data, "V"), 45296789);
  EXPECT_EQ(ValueOf<double>(reread, data, "T"), 693594.0 * 86400000 + 1);
  EXPECT_EQ(ValueOf<std::int32_t>(reread, data, "A"), 7);
  EXPECT_EQ(TextOf(reread, data, "K"), "\xD1\xF2\xE0\xEB\xFC 20");
  EXPECT_EQ(TextOf(reread, data, "S"), std::string(300, 's'));
  EXPECT_EQ(TextOf(reread, data, "O"), std::string("bl\0b", 4));
  EXPECT_EQ(TextOf(reread, data, "M"), "memo");
  EXPECT_EQ(TextOf(reread, data, "R"), "{\\rtf}");
  EXPECT_EQ(TextOf(reread, data, "G"), "GIF");
  // The empty record costs one length byte per field.
  EXPECT_EQ(reread.HandleAt(1)->StoredSize, 17);
  EXPECT_TRUE(IsZeroBytes(reread.HandleAt(1)->Data, reread.RecordSize()));
}

TEST(TIlvarFileWriterTest, LeavesZeroNegativeZeroAndNaNUnwritten) {
  TIlvarCursor store;
  LoadEmpty(store, 2, kMsKoef);
  std::string message;
  // Negative zero has its sign bit set and NaN is unequal to everything, so neither a test for
  // zero bytes nor one against 0.0 covers all three. Each costs only its length byte: 2 + 1 for
  // 'x' = 3.
  for (double value : {0.0, -0.0, std::numeric_limits<double>::quiet_NaN()}) {
    TBlock block(store);
    block.SetText("MS", "x").Set<double>("KOEF", value);
    ASSERT_TRUE(store.PostRecord(block.Data(), nullptr, message));
    EXPECT_EQ(store.HandleAt(store.HandleCount() - 1)->StoredSize, 3);
  }
  const std::string saved = SaveBytes(store);
  // The escape \x00 ends before 'x', which is no hex digit, and the length 9 keeps the zero bytes.
  EXPECT_EQ(saved.substr(38), std::string("\x01\x00x\x01\x00x\x01\x00x", 9));
  TIlvarCursor reread;
  ASSERT_TRUE(LoadBytes(reread, saved, message));
  for (int i = 0; i < 3; ++i) {
    // KOEF lies at offset 21 of the record. The sign of -0.0 and the NaN do not survive: all three
    // read back as plain zero.
    EXPECT_TRUE(IsZeroBytes(reread.HandleAt(i)->Data + 21, 8));
  }
}

TEST(TIlvarFileWriterTest, WritesNeitherDeletedNorPurgedRecords) {
  TIlvarCursor store;
  std::string message;
  std::string bytes =
      Header(3, 2, kMsKoef) + Bytes({1, 0}) + "a" + Bytes({1, 0}) + "b" + Bytes({1, 0}) + "c";
  ASSERT_TRUE(LoadBytes(store, bytes, message));
  // A deleted record keeps its place in the handle list, which is why the one posted next is found
  // at index 3.
  ASSERT_TRUE(store.DeleteRecord(store.HandleAt(1), message));
  TBlock inserted(store);
  inserted.SetText("MS", "d");
  ASSERT_TRUE(store.PostRecord(inserted.Data(), nullptr, message));
  ASSERT_TRUE(store.DeleteRecord(store.HandleAt(3), message));
  EXPECT_EQ(store.HandleAt(3)->State, rsPurged);

  EXPECT_EQ(SaveBytes(store),
            Finish(Header(2, 2, kMsKoef) + Bytes({1, 0}) + "a" + Bytes({1, 0}) + "c"));
}

TEST(TIlvarFileWriterTest, ReportsSaveProgressOverEveryHandle) {
  TIlvarCursor store;
  std::string message;
  std::string bytes = Header(4, 2, kMsKoef);
  for (int i = 0; i < 4; ++i) bytes += Bytes({1, 0}) + "a";
  ASSERT_TRUE(LoadBytes(store, bytes, message));
  ASSERT_TRUE(store.DeleteRecord(store.HandleAt(1), message));
  std::vector<int> reports;
  // Set after loading, so only the save's reports are collected. With the second of four handles
  // deleted they are 1/4, 3/4 and 4/4.
  store.OnProgress = [&reports](int percent) { reports.push_back(percent); };
  SaveBytes(store);
  // Deleted handles count in the total but report nothing themselves.
  EXPECT_EQ(reports, (std::vector<int>{25, 75, 100}));
}

TEST(TIlvarFileWriterTest, WritesNotesAndAnEmptyNotesBlockAheadOfAStarRecord) {
  TIlvarCursor store;
  std::string message;
  // 32767 is the most a signed 16-bit count can hold. The block is '*', two length bytes and the
  // text, between the description and the records.
  const std::string notes(32767, 'n');
  ASSERT_TRUE(LoadBytes(store, Header(0, 2, kMsKoef) + "*" + Le16(32767) + notes, message));
  EXPECT_EQ(store.FileNotes(), notes);
  const std::string saved = SaveBytes(store);
  EXPECT_EQ(saved, Finish(Header(0, 2, kMsKoef) + "*" + Le16(32767) + notes));

  // A first record whose length byte reads as '*' (a 42-character value):
  // without notes it would be taken for a notes block when read back.
  const std::string wide = testing::Description({"XXX.W h"});
  const std::string record = std::string(1, '*') + std::string(42, 'w');
  // The notes block of a single zero byte keeps the reader from taking the record for notes; it
  // comes back as empty notes.
  const std::string foreign = Header(1, 1, wide) + "*" + Le16(1) + std::string(1, '\0') + record;
  TIlvarCursor star;
  ASSERT_TRUE(LoadBytes(star, foreign, message)) << message;
  EXPECT_EQ(star.FileNotes(), "");
  const std::string written = SaveBytes(star);
  // The reader consumes the empty block first and then meets the record's own '*' as a length
  // byte.
  EXPECT_EQ(written, Finish(Header(1, 1, wide) + "*" + Le16(0) + record));
  TIlvarCursor reread;
  ASSERT_TRUE(LoadBytes(reread, written, message)) << message;
  ASSERT_EQ(reread.HandleCount(), 1);
  EXPECT_EQ(TextOf(reread, reread.HandleAt(0)->Data, "W"), std::string(42, 'w'));
}

TEST(TIlvarFileWriterTest, RefusesValuesTheFileCannotCarry) {
  TIlvarCursor store;
  LoadEmpty(store, 2, testing::Description({"XXX.MS K", "XXX.NOTE s9000"}));
  std::string message;
  TBlock fits(store);
  // 8191 is 2^13 - 1, the longest text that can be written; the declared size of 9000 is not the
  // bound.
  fits.SetText("NOTE", std::string(8191, 'x'));
  ASSERT_TRUE(store.PostRecord(fits.Data(), nullptr, message));
  plat::TMemoryStream stream;
  EXPECT_GT(store.WriteToStream(stream, message), 0);
  EXPECT_EQ(message, "");

  TBlock too_long(store);
  too_long.SetText("NOTE", std::string(8192, 'x'));
  // Posting accepts the text, and the limit applies only when writing. The message counts records
  // from 1.
  ASSERT_TRUE(store.PostRecord(too_long.Data(), nullptr, message));
  plat::TMemoryStream refused;
  EXPECT_EQ(store.WriteToStream(refused, message), -1);
  EXPECT_EQ(message, "String field 'NOTE' is too long to save (8192 characters) in record 2");
  // Not even the header has gone out, although the record before the refused one could be written.
  EXPECT_EQ(refused.Size(), 0);

  TIlvarCursor notes;
  LoadEmpty(notes, 2, kMsKoef);
  notes.SetFileNotes(std::string(32768, 'n'));
  EXPECT_EQ(notes.WriteToStream(refused, message), -1);
  EXPECT_EQ(message, "File notes are too long to save (32768 bytes)");
}

TEST(TIlvarFileWriterTest, RefusesABlobOverTheReadersLimit) {
  TIlvarCursor store;
  LoadEmpty(store, 1, testing::Description({"XXX.O o"}));
  std::string message;
  TBlock empty(store);
  ASSERT_TRUE(store.PostRecord(empty.Data(), nullptr, message));
  // The count alone decides, so the record is given a one-byte value that
  // claims more than the reader accepts; the bytes are never reached.
  char byte = 'b';
  std::uint8_t* slot = store.HandleAt(0)->Data;
  SetSlotPointer(slot, &byte);
  SetBlobCount(slot, 1073741824);
  plat::TMemoryStream stream;
  EXPECT_EQ(store.WriteToStream(stream, message), -1);
  EXPECT_EQ(message, "BLOB field 'O' is too long to save (1073741824 bytes) in record 1");
  EXPECT_EQ(stream.Size(), 0);
  // The pointer leads to a local variable, so it is taken out before the store is destroyed with
  // the record.
  SetSlotPointer(slot, nullptr);
}

TEST(TIlvarFileWriterTest, RefusesADescriptionTheReaderWouldRefuse) {
  // A foreign file's bare entries "s" grow to "XXX. s100" when written, so a
  // description the reader took can come out at 100000 bytes or more.
  const int fields = 12000;
  // Two bytes per entry make 24001 bytes as read. Written, each entry takes 9 characters and 0x12,
  // so 12000 * 10 + 1 = 120001.
  std::string entries;
  for (int i = 0; i < fields; ++i) entries += "s\x12";
  TIlvarCursor foreign;
  std::string message;
  ASSERT_TRUE(LoadBytes(foreign, Header(0, fields, entries + '\x14'), message)) << message;
  plat::TMemoryStream stream;
  EXPECT_EQ(foreign.WriteToStream(stream, message), -1);
  EXPECT_EQ(message, "Field description is too long to save (120001 bytes)");
  EXPECT_EQ(stream.Size(), 0);

  // "XXX.A K~" + the default value + "~", 0x12, 0x14: 99999 bytes still fit.
  TIlvarCursor store;
  LoadEmpty(store, 1, testing::Description({"XXX.A K"}));
  // 8 + 99988 + 1 + 2 = 99999. The descriptor is changed directly, so saving has to build the
  // description anew; the one character added below makes 100000, the first length refused.
  store.DescriptorAt(0)->DefaultValue = std::string(99988, 'd');
  const std::string saved = SaveBytes(store);
  TIlvarCursor reread;
  ASSERT_TRUE(LoadBytes(reread, saved, message)) << message;
  EXPECT_EQ(reread.DescriptionLength(), 99999);
  store.DescriptorAt(0)->DefaultValue += 'd';
  plat::TMemoryStream refused;
  EXPECT_EQ(store.WriteToStream(refused, message), -1);
  EXPECT_EQ(message, "Field description is too long to save (100000 bytes)");
}

TEST(TIlvarFileWriterTest, WritesNamesWithUnderscoresForSpaces) {
  TIlvarCursor store;
  LoadEmpty(store, 1, testing::Description({"XXX.A K"}));
  // A space separates name and type in an entry, so a name holding one would be split on reading.
  // The replacement is one-way: the reread name keeps its underscore.
  store.DescriptorAt(0)->Name = "grade name";
  store.BuildDescription();
  EXPECT_EQ(store.DescriptionText(), "XXX.grade_name K\x12\x14");
  std::string message;
  TIlvarCursor reread;
  ASSERT_TRUE(LoadBytes(reread, SaveBytes(store), message));
  EXPECT_EQ(reread.DescriptorAt(0)->Name, "grade_name");
}

TEST(TIlvarFileWriterTest, EstimatesTheBufferFromTheStoredSizes) {
  TIlvarCursor store;
  std::string message;
  ASSERT_TRUE(LoadBytes(store, Header(0, 2, kMsKoef) + "*" + Le16(2) + "nn", message));
  // Header 17, description 21, '*' with its length 3, notes 2: 43 bytes before there is a record.
  EXPECT_EQ(store.EstimateSize(), 17 + 21 + 3 + 2);
  TBlock block(store);
  block.SetText("MS", "abc").Set<double>("KOEF", 1.0);
  ASSERT_TRUE(store.PostRecord(block.Data(), nullptr, message));
  // Known once the record is posted, before any save. The estimate becomes 43 + 13 = 56 and must
  // equal the file size exactly.
  EXPECT_EQ(store.HandleAt(0)->StoredSize, 2 + 3 + 8);
  EXPECT_EQ(store.EstimateSize(), static_cast<std::int64_t>(SaveBytes(store).size()));
}

}  // namespace
}  // namespace ilvar
