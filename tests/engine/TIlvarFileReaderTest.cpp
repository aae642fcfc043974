// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "engine/TIlvarCursor.h"
#include "platform/FileUtil.h"
#include "platform/Stream.h"
#include "tests/engine/TableBytes.h"
#include "tests/support/ScratchDir.h"

namespace ilvar {
namespace {

using testing::Bytes;
using testing::DoubleBytes;
using testing::Header;
using testing::Le16;
using testing::Le32;
using testing::LoadBytes;
using testing::TextOf;
using testing::ValueOf;

// The steel-grade table: MS "20" with KOEF 7.85 and MS "45" with KOEF 0.
const std::string kWorkedExample(
    "\x36\x00\x00\x00"
    "\x53"
    "\x02\x00\x00\x00"
    "\x02\x00\x00\x00"
    "\x15\x00\x00\x00"
    "\x58\x58\x58\x2E\x4D\x53\x20\x4B\x12"
    "\x58\x58\x58\x2E\x4B\x4F\x45\x46\x20\x66\x12"
    "\x14"
    "\x02\x08"
    "\x32\x30"
    "\x66\x66\x66\x66\x66\x66\x1F\x40"
    "\x02\x00"
    "\x34\x35",
    54);

// Rows after this description start with two length bytes, MS then KOEF. MS may take up to 21
// bytes, the slot of a SmallStr of size 20, and KOEF up to 8.
const std::string kMsKoef = testing::Description({"XXX.MS K", "XXX.KOEF f"});

// The 54 bytes split into a header of 17, a description of 21 and records of 12 and 4. The message
// starts as "stale" to show that a successful load empties it.
TEST(TIlvarFileReaderTest, ReadsTheWorkedExample) {
  TIlvarCursor store;
  std::string message = "stale";
  ASSERT_TRUE(LoadBytes(store, kWorkedExample, message));
  EXPECT_EQ(message, "");
  ASSERT_EQ(store.DescriptorCount(), 2);
  const TIlvarField& ms = *store.DescriptorAt(0);
  EXPECT_EQ(ms.Origin, "XXX");
  EXPECT_EQ(ms.Name, "MS");
  EXPECT_EQ(ms.FieldType, TIlvarFieldType::SmallStr);
  // The type letter K carries the size: its character code 75 less 55 is 20. The slot has one byte
  // more, so KOEF starts at 21 and the record takes 21 + 8 = 29 bytes.
  EXPECT_EQ(ms.Size, 20);
  EXPECT_EQ(ms.DataSize, 21);
  EXPECT_EQ(ms.Offset, 0);
  EXPECT_EQ(ms.Alignment, kAlignLeft);
  const TIlvarField& koef = *store.DescriptorAt(1);
  EXPECT_EQ(koef.Name, "KOEF");
  EXPECT_EQ(koef.FieldType, TIlvarFieldType::Double);
  EXPECT_EQ(koef.DataSize, 8);
  EXPECT_EQ(koef.Offset, 21);
  EXPECT_EQ(koef.Alignment, kAlignRight);
  EXPECT_EQ(store.RecordSize(), 29);
  EXPECT_EQ(store.DeclaredFieldCount(), 2);
  EXPECT_EQ(store.DescriptionLength(), 21);
  EXPECT_EQ(store.FileNotes(), "");

  ASSERT_EQ(store.HandleCount(), 2);
  const TIlvarRecordHandle* first = store.HandleAt(0);
  EXPECT_EQ(first->State, rsUnchanged);
  EXPECT_EQ(store.BackupOf(first), nullptr);
  // StoredSize counts the bytes in the file, length bytes included: 2 + 2 + 8 here and 2 + 2 for
  // the second record, while both take 29 bytes in memory.
  EXPECT_EQ(first->StoredSize, 12);
  EXPECT_EQ(TextOf(store, first->Data, "MS"), "20");
  EXPECT_EQ(ValueOf<double>(store, first->Data, "KOEF"), 7.85);
  const TIlvarRecordHandle* second = store.HandleAt(1);
  EXPECT_EQ(second->StoredSize, 4);
  EXPECT_EQ(TextOf(store, second->Data, "MS"), "45");
  // A length byte of 0 means that no value bytes follow, and the slot then reads as zero.
  EXPECT_EQ(ValueOf<double>(store, second->Data, "KOEF"), 0.0);
}

TEST(TIlvarFileReaderTest, ReadsFromAFileStreamAndLeavesThePositionAfterTheLastRecord) {
  const testsupport::TScratchDir scratch;
  const std::string path = scratch.File("reader_stream.d");
  {
    plat::TFileStream file(path, plat::fmCreate);
    file.WriteBuffer(kWorkedExample.data(), 54);
    file.WriteBuffer("tail", 4);
  }
  plat::TFileStream file(path, plat::fmOpenRead);
  TIlvarCursor store;
  std::string message;
  ASSERT_TRUE(store.LoadFromStream(file, message)) << message;
  EXPECT_EQ(store.HandleCount(), 2);
  // The four tail bytes stay unread for the caller: the position is left where the last record
  // ends.
  EXPECT_EQ(file.Position(), 54);
}

TEST(TIlvarFileReaderTest, ReadsFromTheStreamPositionOn) {
  plat::TMemoryStream stream;
  stream.WriteBuffer("junk", 4);
  stream.WriteBuffer(kWorkedExample.data(), 54);
  // The load starts at the current position; from 0 the junk bytes would be taken for the start of
  // the header. It ends at 4 + 54 = 58.
  stream.SetPosition(4);
  TIlvarCursor store;
  std::string message;
  ASSERT_TRUE(store.LoadFromStream(stream, message)) << message;
  EXPECT_EQ(store.HandleCount(), 2);
  EXPECT_EQ(stream.Position(), 58);
}

// Descriptors built from one description entry.
struct TEntryCase {
  // default_value is the text between the first two tildes and extra_text what follows the second.
  // With a single tilde there is no default, and the text after it is extra_text.
  std::string entry;
  std::string origin;
  std::string name;
  TIlvarFieldType type;
  int size;
  int data_size;
  std::string default_value;
  std::string extra_text;
};

TEST(TIlvarFileReaderTest, ParsesDescriptionEntries) {
  // A character up to '9' gives its code less 48 as the size, a higher one its code less 55 unless
  // it is a type letter: ':' is 58 - 55 = 3, and byte FF, taken as unsigned, is 255 - 55 = 200.
  // After s the size is a decimal number, 100 when absent. The origin ends at the first dot, so
  // db.tab.A gives db and tab.A; without a dot it is XXX, while a leading dot leaves it empty.
  const std::vector<TEntryCase> cases = {
      {"XXX.A l", "XXX", "A", TIlvarFieldType::SmallInt, 0, 2, "", ""},
      {"XXX.A i", "XXX", "A", TIlvarFieldType::Integer, 0, 4, "", ""},
      {"XXX.A e", "XXX", "A", TIlvarFieldType::Int64, 0, 8, "", ""},
      {"XXX.A b", "XXX", "A", TIlvarFieldType::Boolean, 0, 2, "", ""},
      {"XXX.A f", "XXX", "A", TIlvarFieldType::Double, 0, 8, "", ""},
      {"XXX.A c", "XXX", "A", TIlvarFieldType::Currency, 0, 8, "", ""},
      {"XXX.A d", "XXX", "A", TIlvarFieldType::Date, 0, 4, "", ""},
      {"XXX.A v", "XXX", "A", TIlvarFieldType::Time, 0, 4, "", ""},
      {"XXX.A t", "XXX", "A", TIlvarFieldType::DateTime, 0, 8, "", ""},
      {"XXX.A a", "XXX", "A", TIlvarFieldType::AutoInc, 0, 4, "", ""},
      {"XXX.A o", "XXX", "A", TIlvarFieldType::BLOB, 0, kBlobSlotSize, "", ""},
      {"XXX.A m", "XXX", "A", TIlvarFieldType::Memo, 0, kBlobSlotSize, "", ""},
      {"XXX.A r", "XXX", "A", TIlvarFieldType::FmtMemo, 0, kBlobSlotSize, "", ""},
      {"XXX.A g", "XXX", "A", TIlvarFieldType::Graphic, 0, kBlobSlotSize, "", ""},
      {"XXX.A 0", "XXX", "A", TIlvarFieldType::SmallStr, 0, 1, "", ""},
      {"XXX.A 9", "XXX", "A", TIlvarFieldType::SmallStr, 9, 10, "", ""},
      {"XXX.A Z", "XXX", "A", TIlvarFieldType::SmallStr, 35, 36, "", ""},
      {"XXX.A :", "XXX", "A", TIlvarFieldType::SmallStr, 3, 4, "", ""},
      {"XXX.A h", "XXX", "A", TIlvarFieldType::SmallStr, 49, 50, "", ""},
      {"XXX.A \xFF", "XXX", "A", TIlvarFieldType::SmallStr, 200, 201, "", ""},
      {"XXX.A s", "XXX", "A", TIlvarFieldType::String, 100, kStringSlotSize, "", ""},
      {"XXX.A s36", "XXX", "A", TIlvarFieldType::String, 36, kStringSlotSize, "", ""},
      {"XXX.A s007~1~2", "XXX", "A", TIlvarFieldType::String, 7, kStringSlotSize, "1", "2"},
      {"A K", "XXX", "A", TIlvarFieldType::SmallStr, 20, 21, "", ""},
      {"db.tab.A K", "db", "tab.A", TIlvarFieldType::SmallStr, 20, 21, "", ""},
      {".A K", "", "A", TIlvarFieldType::SmallStr, 20, 21, "", ""},
      {"K", "XXX", "", TIlvarFieldType::SmallStr, 20, 21, "", ""},
      {"XXX.A K~only", "XXX", "A", TIlvarFieldType::SmallStr, 20, 21, "", "only"},
      {"XXX.A K~~only", "XXX", "A", TIlvarFieldType::SmallStr, 20, 21, "", "only"},
      {"XXX.A K~def~", "XXX", "A", TIlvarFieldType::SmallStr, 20, 21, "def", ""},
      {"XXX.A K~d~e~f", "XXX", "A", TIlvarFieldType::SmallStr, 20, 21, "d", "e~f"},
      {"XXX.A Kjunk~d~e", "XXX", "A", TIlvarFieldType::SmallStr, 20, 21, "d", "e"},
  };
  for (const TEntryCase& c : cases) {
    SCOPED_TRACE(c.entry);
    TIlvarCursor store;
    std::string message;
    ASSERT_TRUE(LoadBytes(store, Header(0, 1, testing::Description({c.entry})), message))
        << message;
    ASSERT_EQ(store.DescriptorCount(), 1);
    const TIlvarField& field = *store.DescriptorAt(0);
    EXPECT_EQ(field.Origin, c.origin);
    EXPECT_EQ(field.Name, c.name);
    EXPECT_EQ(field.FieldType, c.type);
    EXPECT_EQ(field.Size, c.size);
    EXPECT_EQ(field.DataSize, c.data_size);
    EXPECT_EQ(field.DefaultValue, c.default_value);
    EXPECT_EQ(field.ExtraText, c.extra_text);
  }
}

TEST(TIlvarFileReaderTest, LaysOutSlotsPackedInTableOrder) {
  TIlvarCursor store;
  std::string message;
  ASSERT_TRUE(LoadBytes(
      store, Header(0, 4, testing::Description({"XXX.A b", "XXX.B s", "XXX.C 3", "XXX.D m"})),
      message));
  // Offsets are sums of the slot sizes before them, with no padding: the String slot starts at 2,
  // right after the Boolean. A value may thus lie unaligned and has to be copied out of the record
  // rather than read through a cast pointer.
  EXPECT_EQ(store.DescriptorAt(0)->Offset, 0);
  EXPECT_EQ(store.DescriptorAt(1)->Offset, 2);
  EXPECT_EQ(store.DescriptorAt(2)->Offset, 2 + kStringSlotSize);
  EXPECT_EQ(store.DescriptorAt(3)->Offset, 2 + kStringSlotSize + 4);
  EXPECT_EQ(store.RecordSize(), 2 + kStringSlotSize + 4 + kBlobSlotSize);
}

TEST(TIlvarFileReaderTest, ReadsNotesUpToTheirFirstZeroByte) {
  TIlvarCursor store;
  std::string message;
  // A star after the description opens the notes, and a 16-bit length follows it. The test string
  // is built with an explicit length because a plain literal would already end at the zero byte.
  ASSERT_TRUE(
      LoadBytes(store, Header(0, 2, kMsKoef) + "*" + Le16(5) + std::string("ab\0cd", 5), message))
      << message;
  EXPECT_EQ(store.FileNotes(), "ab");
}

TEST(TIlvarFileReaderTest, IgnoresBytesAfterTheDeclaredRecords) {
  TIlvarCursor store;
  std::string message;
  ASSERT_TRUE(LoadBytes(store, kWorkedExample + "\x07garbage", message)) << message;
  EXPECT_EQ(store.HandleCount(), 2);
  // With no records declared, a notes probe needs three bytes and nothing
  // else after the header is read.
  TIlvarCursor empty;
  // The first byte after the description is 2 and not a star, so there are no notes. The literals
  // are split because the hex escape 08 would otherwise take in the digits of "20".
  ASSERT_TRUE(LoadBytes(empty,
                        Header(0, 2, kMsKoef) + "\x02\x08"
                                                "20",
                        message))
      << message;
  EXPECT_EQ(empty.HandleCount(), 0);
  EXPECT_EQ(empty.FileNotes(), "");
}

TEST(TIlvarFileReaderTest, ReadsShortFixedWidthValuesIntoTheStartOfTheSlot) {
  TIlvarCursor store;
  std::string message;
  const std::string bytes = Header(1, 3, testing::Description({"XXX.I i", "XXX.B b", "XXX.E e"})) +
                            "\x01\x01\x08"
                            "\x05"
                            "\x01" +
                            std::string("\0\0\0\0\1\0\0\0", 8);
  ASSERT_TRUE(LoadBytes(store, bytes, message)) << message;
  const std::uint8_t* data = store.HandleAt(0)->Data;
  EXPECT_EQ(ValueOf<std::int32_t>(store, data, "I"), 5);
  EXPECT_EQ(ValueOf<std::int16_t>(store, data, "B"), 1);
  EXPECT_EQ(ValueOf<std::int64_t>(store, data, "E"), std::int64_t{1} << 32);
}

TEST(TIlvarFileReaderTest, AcceptsStringsUpTo8191Characters) {
  TIlvarCursor store;
  std::string message;
  const std::string text(8191, 'x');
  // The length byte of a String is 4, the size of the 32-bit length in front of its text. The text
  // itself may have 8191 characters at most; 8192 is one of the damage cases.
  ASSERT_TRUE(LoadBytes(
      store, Header(1, 1, testing::Description({"XXX.S s9000"})) + "\x04" + Le32(8191) + text,
      message))
      << message;
  EXPECT_EQ(TextOf(store, store.HandleAt(0)->Data, "S"), text);
  EXPECT_EQ(store.HandleAt(0)->StoredSize, 1 + 4 + 8191);
}

TEST(TIlvarFileReaderTest, BoundsASmallStrThatFillsItsSlot) {
  TIlvarCursor store;
  std::string message;
  // L equals DataSize: three bytes in the slot of a SmallStr of size 2.
  ASSERT_TRUE(LoadBytes(
      store, Header(1, 2, testing::Description({"XXX.A 2", "XXX.B 2"})) + "\x03\x01" + "abc" + "z",
      message))
      << message;
  // A full slot has no room for a closing zero, so reading the text must stop at DataSize. B
  // follows at offset 3, and reading on would give "abcz".
  EXPECT_EQ(TextOf(store, store.HandleAt(0)->Data, "A"), "abc");
  EXPECT_EQ(TextOf(store, store.HandleAt(0)->Data, "B"), "z");
}

// A failure message and whether the load still succeeds with partial open,
// keeping what was read.
struct TDamageCase {
  // The message is expected from the strict and the lenient load alike. partial_succeeds is the
  // lenient result alone, as the strict load fails in each case. The two counts tell what the
  // lenient store still holds, and both are 0 where it fails too.
  const char* what;
  std::string bytes;
  std::string message;
  bool partial_succeeds;
  int partial_fields;
  int partial_records;
};

// A length past its limit is reported as a wrong length: 9 for the 8-byte Double, 22 for the
// 21-byte slot of MS, 8192 for a String. A BLOB length of 1073741824 is refused the same way,
// while 1000 passes that check and fails only because the bytes run out.
std::vector<TDamageCase> DamageCases() {
  const std::string one_record = Header(2, 2, kMsKoef) +
                                 "\x02\x08"
                                 "20" +
                                 DoubleBytes(7.85);
  const std::string strings = testing::Description({"XXX.S s", "XXX.O o"});
  // A bad kind, a description of 100000 bytes, an error buffer or a malformed entry defeats even a
  // partial open. A cut header, a negative field count or a bad string size opens as an empty
  // table, without the valid entries before it. Past the description, the columns stay and so do
  // the complete records before the damage. Data that ends between records is reported by the
  // count: with 2000000000 declared and one present, that one is read and the mismatch named.
  return {
      {"kind neither S nor E", std::string("\0\0\0\0X", 5) + Le32(0) + Le32(0) + Le32(0),
       "Buffer structure corruption!", false, 0, 0},
      {"description of 100000 bytes", Le32(0) + "S" + Le32(0) + Le32(0) + Le32(100000),
       "Buffer structure corruption!", false, 0, 0},
      {"error buffer", std::string("\0\0\0\0E", 5) + "Table is locked" + std::string("\0xyz", 4),
       "Table is locked", false, 0, 0},
      {"empty buffer", "", "Buffer structure corruption!", true, 0, 0},
      {"header cut inside the counts", Le32(0) + "S" + Le32(1), "Buffer structure corruption!",
       true, 0, 0},
      {"description cut short", Header(0, 2, kMsKoef).substr(0, 25), "Buffer structure corruption!",
       true, 0, 0},
      {"negative description length", Le32(0) + "S" + Le32(0) + Le32(0) + Le32(-1),
       "Buffer structure corruption!", true, 0, 0},
      {"negative field count", Le32(0) + "S" + Le32(0) + Le32(-1) + Le32(1) + "\x14",
       "Buffer structure corruption!", true, 0, 0},
      {"string size not a number", Header(0, 2, testing::Description({"XXX.A K", "XXX.S s1x"})),
       "Buffer structure corruption!", true, 0, 0},
      {"string size right before a tilde", Header(0, 1, testing::Description({"XXX.S s~a~b"})),
       "Buffer structure corruption!", true, 0, 0},
      {"empty entry", Header(0, 2, testing::Description({"XXX.MS K", ""})),
       "Error in buffer structure (field description section)", false, 0, 0},
      {"entry without separator", Header(0, 1, std::string("XXX.MS K")),
       "Error in buffer structure (field description section)", false, 0, 0},
      {"fewer entries than fields", Header(0, 3, kMsKoef),
       "Error in buffer structure (field description section)", false, 0, 0},
      {"fewer entries and no terminator", Header(0, 2, std::string("XXX.MS K\x12")),
       "Error in buffer structure (field description section)", false, 0, 0},
      {"type letter below '0'", Header(0, 1, testing::Description({"XXX.A !"})),
       "Error in buffer structure (field description section)", false, 0, 0},
      {"no type letter", Header(0, 1, testing::Description({"XXX.A "})),
       "Error in buffer structure (field description section)", false, 0, 0},
      {"tilde as type letter", Header(0, 1, testing::Description({"XXX.A ~x"})),
       "Error in buffer structure (field description section)", false, 0, 0},
      {"tilde in the name", Header(0, 1, testing::Description({"XXX.A~B K"})),
       "Error in buffer structure (field description section)", false, 0, 0},
      {"negative notes length", Header(0, 2, kMsKoef) + "*" + Le16(-1) + "abc",
       "Buffer structure corruption!", true, 2, 0},
      {"notes running past the end", Header(0, 2, kMsKoef) + "*" + Le16(10) + "abc",
       "Buffer structure corruption!", true, 2, 0},
      {"fixed-width length too long",
       Header(2, 2, kMsKoef) +
           "\x02\x08"
           "20" +
           DoubleBytes(7.85) +
           "\x02\x09"
           "45" +
           DoubleBytes(1) + "x",
       "Field 'KOEF' has wrong length 9 in record 2", true, 2, 1},
      {"SmallStr length past its slot",
       Header(1, 2, kMsKoef) + Bytes({22, 0}) + std::string(22, 'a'),
       "Field 'MS' has wrong length 22 in record 1", true, 2, 0},
      {"heap length other than 4", Header(1, 2, strings) + Bytes({3, 0}) + "abc",
       "Field 'S' has wrong length 3 in record 1", true, 2, 0},
      {"string of 8192 characters",
       Header(1, 2, strings) + Bytes({4, 0}) + Le32(8192) + std::string(8192, 'x'),
       "String field 'S' has wrong length 8192 in record 1", true, 2, 0},
      {"negative string length", Header(1, 2, strings) + Bytes({4, 0}) + Le32(-1),
       "String field 'S' has wrong length -1 in record 1", true, 2, 0},
      {"BLOB length too large", Header(1, 2, strings) + Bytes({0, 4}) + Le32(1073741824),
       "BLOB field 'O' has wrong length 1073741824 in record 1", true, 2, 0},
      {"negative BLOB length", Header(1, 2, strings) + Bytes({0, 4}) + Le32(-5),
       "BLOB field 'O' has wrong length -5 in record 1", true, 2, 0},
      {"BLOB longer than the buffer", Header(1, 2, strings) + Bytes({0, 4}) + Le32(1000) + "abc",
       "Unexpected end of buffer", true, 2, 0},
      {"cut inside a record's values",
       one_record +
           "\x02\x08"
           "45" +
           DoubleBytes(1).substr(0, 3),
       "Unexpected end of buffer", true, 2, 1},
      {"cut after the last complete record", one_record,
       "Number of records read (1) does not match declared record count (2)", true, 2, 1},
      {"negative record count", Header(-5, 2, kMsKoef),
       "Number of records read (0) does not match declared record count (-5)", true, 2, 0},
      {"huge record count", Header(2000000000, 2, kMsKoef) + Bytes({2, 0}) + "45",
       "Number of records read (1) does not match declared record count (2000000000)", true, 2, 1},
      {"records without fields", Header(1, 0, testing::Description({})) + "abc",
       "Unexpected end of buffer", true, 0, 0},
  };
}

TEST(TIlvarFileReaderTest, ReportsEachDamageWithItsMessage) {
  for (const TDamageCase& c : DamageCases()) {
    SCOPED_TRACE(c.what);
    TIlvarCursor strict;
    std::string message;
    EXPECT_FALSE(LoadBytes(strict, c.bytes, message));
    EXPECT_EQ(message, c.message);
    // A failed strict load leaves the store empty, even where fields and records had been read
    // before the damage.
    EXPECT_EQ(strict.DescriptorCount(), 0);
    EXPECT_EQ(strict.HandleCount(), 0);
    EXPECT_EQ(strict.FileNotes(), "");
    EXPECT_EQ(strict.DescriptionLength(), 0);

    TIlvarCursor lenient;
    lenient.SetPartialOpen(true);
    // A lenient load can return true and still set the message, so the result alone doesn't tell
    // whether the data was whole.
    EXPECT_EQ(LoadBytes(lenient, c.bytes, message), c.partial_succeeds);
    EXPECT_EQ(message, c.message);
    EXPECT_EQ(lenient.DescriptorCount(), c.partial_fields);
    EXPECT_EQ(lenient.HandleCount(), c.partial_records);
    // The declared count follows the fields that were kept: after a field count of -1 it is 0.
    EXPECT_EQ(lenient.DeclaredFieldCount(), lenient.DescriptorCount());
  }
}

TEST(TIlvarFileReaderTest, PartialOpenKeepsTheRecordsBeforeTheDamage) {
  TIlvarCursor store;
  store.SetPartialOpen(true);
  std::string message;
  // The third record's KOEF length of 9 is refused before its bytes are read, so the message names
  // the length and not the end of the buffer. The record is dropped whole, though its MS "xx" was
  // complete.
  const std::string bytes = Header(3, 2, kMsKoef) +
                            "\x02\x08"
                            "20" +
                            DoubleBytes(7.85) + Bytes({2, 0}) + "45" +
                            "\x02\x09"
                            "xx";
  ASSERT_TRUE(LoadBytes(store, bytes, message));
  EXPECT_EQ(message, "Field 'KOEF' has wrong length 9 in record 3");
  ASSERT_EQ(store.HandleCount(), 2);
  EXPECT_EQ(TextOf(store, store.HandleAt(1)->Data, "MS"), "45");
}

TEST(TIlvarFileReaderTest, AStoreCanBeLoadedAgainAfterAFailedLoad) {
  TIlvarCursor store;
  std::string message;
  // Three records are declared and none follows, so the load fails after the fields have been
  // read. Anything it left behind would show up in the next load.
  EXPECT_FALSE(LoadBytes(store, Header(3, 2, kMsKoef), message));
  ASSERT_TRUE(LoadBytes(store, kWorkedExample, message)) << message;
  EXPECT_EQ(store.HandleCount(), 2);
  // A second load replaces the first entirely.
  ASSERT_TRUE(LoadBytes(store, kWorkedExample, message)) << message;
  // Adding to the first load instead of replacing it would give 4 records and 4 fields.
  EXPECT_EQ(store.HandleCount(), 2);
  EXPECT_EQ(store.DescriptorCount(), 2);
}

TEST(TIlvarFileReaderTest, ReportsLoadProgressWhenThePercentChanges) {
  std::string bytes = Header(3, 2, kMsKoef);
  // Each row is an MS of one character with no KOEF. One of three is 33.3 percent and rounds to
  // 33, two of three is 66.7 and rounds to 67, so the percent changes with each record.
  for (int i = 0; i < 3; ++i) bytes += Bytes({1, 0}) + "a";
  TIlvarCursor store;
  std::vector<int> reports;
  store.OnProgress = [&reports](int percent) { reports.push_back(percent); };
  std::string message;
  ASSERT_TRUE(LoadBytes(store, bytes, message)) << message;
  EXPECT_EQ(reports, (std::vector<int>{33, 67, 100}));

  reports.clear();
  // Without records there is no step to report, not even a final 100.
  ASSERT_TRUE(LoadBytes(store, Header(0, 2, kMsKoef), message));
  EXPECT_TRUE(reports.empty());
}

// Rounding halves up would give 1, 2 and 3 for 0.5, 1.5 and 2.5, where 0, 2 and 2 are expected. A
// total of 0 gives 0 instead of a division by zero.
TEST(TIlvarFileReaderTest, ProgressPercentRoundsHalvesToEven) {
  EXPECT_EQ(ProgressPercent(1, 1), 100);
  EXPECT_EQ(ProgressPercent(1, 3), 33);
  EXPECT_EQ(ProgressPercent(2, 3), 67);
  EXPECT_EQ(ProgressPercent(1, 200), 0);  // 0.5 goes to 0
  EXPECT_EQ(ProgressPercent(3, 200), 2);  // 1.5 goes to 2
  EXPECT_EQ(ProgressPercent(5, 200), 2);  // 2.5 goes to 2
  EXPECT_EQ(ProgressPercent(1, 0), 0);
}

}  // namespace
}  // namespace ilvar
