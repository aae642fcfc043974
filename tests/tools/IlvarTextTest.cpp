// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/CodePage.h"
#include "tools/IlvarFieldList.h"
#include "tools/IlvarText.h"

namespace ilvar::tool {
namespace {

// The input holds a tab, a line feed, one backslash and a carriage return, and each becomes two
// characters. The backslash has to be escaped too: otherwise a backslash and a t in the text would
// come back as a tab.
TEST(IlvarText, EscapesSeparatorsAndBackslashesAndTakesThemBack) {
  const std::string text = "a\tb\nc\\d\re";
  EXPECT_EQ("a\\tb\\nc\\\\d\\re", EscapeCell(text));
  EXPECT_EQ(text, UnescapeCell(EscapeCell(text)));
  // A backslash before anything else, or at the end, is itself.
  EXPECT_EQ("C:\\base\\", UnescapeCell("C:\\base\\"));
}

TEST(IlvarText, ACodePageCellComesOutAsItsUtf8Escaped) {
  std::string every_byte;
  // The counter is an int because an 8-bit one would never reach 256 and the loop would not end.
  // Byte 0 is left out.
  for (int byte = 1; byte < 256; ++byte) every_byte += static_cast<char>(byte);
  // The x already in the cell shows that the call appends and does not replace.
  std::string cell = "x";
  AppendCp1251Cell(every_byte, cell);
  EXPECT_EQ("x" + EscapeCell(plat::Cp1251ToUtf8(every_byte)), cell);
  cell.clear();
  // The 3 is written \x33 because a hex escape takes in every hex digit after it, so \xf2 and a
  // plain 3 would run together.
  AppendCp1251Cell("\xd1\xf2\x33\xf1\xef\t\x88", cell);
  EXPECT_EQ("Ст3сп\\t€", cell);
}

TEST(IlvarText, HexIsLowercaseAndReadsEitherCase) {
  // The length is given because the text starts with a zero byte, where a plain C string would
  // end.
  EXPECT_EQ("00ff10ab", HexOf(std::string("\x00\xff\x10\xab", 4)));
  std::string bytes;
  ASSERT_TRUE(BytesOfHex("00FF10aB", bytes));
  EXPECT_EQ(std::string("\x00\xff\x10\xab", 4), bytes);
  // Three digits make no whole number of bytes, and z is no hex digit.
  EXPECT_FALSE(BytesOfHex("abc", bytes));
  EXPECT_FALSE(BytesOfHex("zz", bytes));
}

TEST(IlvarText, Utf8ToCp1251RefusesWhatTheCodePageLacks) {
  std::string out;
  std::string reason;
  ASSERT_TRUE(Utf8ToCp1251Exact("Ст3сп №5", out, reason));
  EXPECT_EQ("\xd1\xf2\x33\xf1\xef \xb9\x35", out);

  EXPECT_FALSE(Utf8ToCp1251Exact("Ωmega", out, reason));
  EXPECT_EQ("the character \"Ω\" (U+03A9) has no Windows-1251 byte", reason);
  EXPECT_FALSE(Utf8ToCp1251Exact("\xF0\x9F\x94\xA5", out, reason));
  EXPECT_EQ("the character \"\xF0\x9F\x94\xA5\" (U+1F525) has no Windows-1251 byte", reason);

  // In order: a lead byte with nothing after it, "/" in an overlong two-byte form, a surrogate, a
  // stray continuation byte, and "/" in an overlong three-byte form.
  for (const char* malformed : {"\xd1", "\xc0\xaf", "\xed\xa0\x80", "a\x80", "\xe0\x80\xaf"}) {
    EXPECT_FALSE(Utf8ToCp1251Exact(malformed, out, reason)) << malformed;
    EXPECT_EQ("malformed UTF-8", reason);
  }
}

TEST(IlvarText, LinesEndAtLineFeedsAndBlankLastLinesAreNoLines) {
  // The byte order mark and the CR before a line feed are dropped, the blank line between a and b
  // stays, and those at the end go. The extra parentheses keep the macro from splitting its
  // arguments at the commas in the braces.
  EXPECT_EQ((std::vector<std::string_view>{"a", "", "b"}), SplitLines("\xEF\xBB\xBF"
                                                                      "a\r\n\nb\n\n\r\n"));
  EXPECT_EQ((std::vector<std::string_view>{"a", "b"}), SplitLines("a\nb"));
  EXPECT_TRUE(SplitLines("").empty());
  // Unlike blank last lines, empty cells at either end count: two tabs make three cells.
  EXPECT_EQ((std::vector<std::string_view>{"", "x", ""}), SplitCells("\tx\t"));
}

TEST(IlvarFieldList, NamesEveryEngineType) {
  std::vector<TIlvarFieldSpec> fields;
  std::string message;
  // INTEGER shows that case does not matter, and the semicolon at the end adds no eighteenth
  // field.
  ASSERT_TRUE(
      ParseFieldList("A:smallint;B:INTEGER;C:int64;D:boolean;E:float;F:double;G:currency;"
                     "H:date;I:time;J:datetime;K:autoinc;L:smallstr:35;M:string:8191;"
                     "N:blob;O:memo;P:fmtmemo;Q:graphic;",
                     fields, message))
      << message;
  const std::vector<ds::TFieldType> types = {
      ds::ftSmallint, ds::ftInteger, ds::ftLargeint, ds::ftBoolean,  ds::ftFloat,   ds::ftFloat,
      ds::ftCurrency, ds::ftDate,    ds::ftTime,     ds::ftDateTime, ds::ftAutoInc, ds::ftString,
      ds::ftString,   ds::ftBlob,    ds::ftMemo,     ds::ftFmtMemo,  ds::ftGraphic};
  // This must stop the test on a mismatch, since the loop below indexes both lists by the same
  // number.
  ASSERT_EQ(types.size(), fields.size());
  for (std::size_t i = 0; i < types.size(); ++i) EXPECT_EQ(types[i], fields[i].DataType) << i;
  EXPECT_EQ(35, fields[11].Size);
  EXPECT_EQ(8191, fields[12].Size);
}

TEST(IlvarFieldList, RefusesWhatNoTableCanHave) {
  struct TCase {
    const char* Text;
    const char* Message;
  };
  // Sizes are tried just outside their limits, 0 and 8192 for string and 36 for smallstr. Names
  // are compared without case, so ms and MS collide, and the message quotes the later spelling.
  const TCase cases[] = {
      {"MS:text", "unknown field type 'text' in 'MS:text'"},
      {"MS", "field definition 'MS' has no type, as in NAME:integer"},
      {":integer", "field definition ':integer' has no name"},
      {"MS:string", "field type 'string' needs a size, as in MS:string:20"},
      {"MS:string:0", "size '0' in 'MS:string:0' is not a number from 1 to 8191"},
      {"MS:string:8192", "size '8192' in 'MS:string:8192' is not a number from 1 to 8191"},
      {"MS:smallstr:36", "size '36' in 'MS:smallstr:36' is not a number from 1 to 35"},
      {"MS:string:2x", "size '2x' in 'MS:string:2x' is not a number from 1 to 8191"},
      {"N:integer:4", "field type 'integer' takes no size, in 'N:integer:4'"},
      {"A~B:integer", "field name 'A~B' holds a character a table cannot keep"},
      {"Ω:integer", "field name 'Ω': the character \"Ω\" (U+03A9) has no Windows-1251 byte"},
      {"ms:integer;MS:float", "field 'MS' is defined twice"},
      {";", "no field definitions, as in MS:string:20;KOEF:float"},
  };
  for (const TCase& c : cases) {
    // Both are new for each case, so that a message left by the case before cannot pass for this
    // one's.
    std::vector<TIlvarFieldSpec> fields;
    std::string message;
    EXPECT_FALSE(ParseFieldList(c.Text, fields, message)) << c.Text;
    EXPECT_EQ(c.Message, message) << c.Text;
  }
}

}  // namespace
}  // namespace ilvar::tool
