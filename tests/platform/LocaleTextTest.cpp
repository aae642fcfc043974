// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>
#include <unicode/uchar.h>

#include <string>

#include "platform/CodePage.h"
#include "platform/LocaleText.h"

namespace {

using plat::Utf8ToCp1251;

// Checks casing, ordering and equality of Windows-1251 text. Literals with Cyrillic letters are
// mostly written in UTF-8 and passed through Utf8ToCp1251 first, since the tested functions work
// on one byte per character. Sign reduces a comparison result to -1, 0 or 1, so the tests depend
// on its direction and not its size. The two ordering tables are run with the arguments both ways
// round, so an ordering that is not symmetric fails.
int Sign(int v) { return v < 0 ? -1 : (v > 0 ? 1 : 0); }

TEST(LocaleText, UpperAndLowerCaseCyrillicAndLatin) {
  struct Case {
    const char* lower;
    const char* upper;
  };
  const Case cases[] = {
      {"сталь 20х13", "СТАЛЬ 20Х13"},
      {"ёжик ё", "ЁЖИК Ё"},
      {"abc xyz", "ABC XYZ"},
      {"ђѓљњќћџ ўјґєїіѕ", "ЂЃЉЊЌЋЏ ЎЈҐЄЇІЅ"},
      {"абвгдежзийклмнопрстуфхцчшщъыьэюя", "АБВГДЕЖЗИЙКЛМНОПРСТУФХЦЧШЩЪЫЬЭЮЯ"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Utf8ToCp1251(c.upper), plat::AnsiUpperCase(Utf8ToCp1251(c.lower))) << c.upper;
    EXPECT_EQ(Utf8ToCp1251(c.lower), plat::AnsiLowerCase(Utf8ToCp1251(c.upper))) << c.lower;
  }
}

TEST(LocaleText, CaseMappingIsTheUnicodeLibrarysForEveryByte) {
  // The mapping is kept without the library; it must be the library's.
  for (int b = 0; b < 256; ++b) {
    const char16_t ch = plat::Cp1251ToUnicode(static_cast<unsigned char>(b));
    for (bool upper : {true, false}) {
      // A negative result means the mapped character has no byte in the code page; the expected
      // byte is then the original, as for the micro sign 0xB5.
      const int mapped = plat::UnicodeToCp1251(
          static_cast<char32_t>(upper ? u_toupper(ch) : u_tolower(ch)));
      const std::string byte(1, static_cast<char>(b));
      const std::string expected(1, static_cast<char>(mapped < 0 ? b : mapped));
      EXPECT_EQ(upper ? plat::AnsiUpperCase(byte) : plat::AnsiLowerCase(byte), expected)
          << "byte " << b << (upper ? " upper" : " lower");
    }
  }
}

TEST(LocaleText, CaseMappingKeepsEveryNonLetterByte) {
  // Digits, punctuation, controls, signs, and the micro sign, whose capital
  // has no byte in the code page.
  const std::string others = std::string("0123456789 .,;-+*/\t\x01\x7F\x98\xB5\xB9\xA9\xAD", 23);
  EXPECT_EQ(others, plat::AnsiUpperCase(others));
  EXPECT_EQ(others, plat::AnsiLowerCase(others));
  // The length is passed because building from the literal alone would stop at the zero byte.
  const std::string with_nul("a\0b", 3);
  EXPECT_EQ(std::string("A\0B", 3), plat::AnsiUpperCase(with_nul));
}

TEST(LocaleText, CompareTextFollowsRussianCollationWithoutCase) {
  struct Case {
    const char* a;
    const char* b;
    int expected;
  };
  // Ё must sort between Е and Ж, although its code lies outside the А to Я run. "10" comes before
  // "9" because digits are compared as characters, not as numbers.
  const Case cases[] = {
      {"а", "б", -1},
      {"б", "Б", 0},
      {"СТАЛЬ", "сталь", 0},
      {"е", "Е", 0},
      {"Е", "ё", -1},
      {"ё", "Ё", 0},
      {"Ё", "ж", -1},
      {"ab", "abc", -1},
      {"ab", "AB", 0},
      {"10", "9", -1},
      {"", "", 0},
      {"", "a", -1},
      // The Russian locale puts Cyrillic before Latin; code-point order would not.
      {"я", "a", -1},
      {"Ст3", "ст3сп", -1},
  };
  for (const Case& c : cases) {
    const std::string a = Utf8ToCp1251(c.a);
    const std::string b = Utf8ToCp1251(c.b);
    EXPECT_EQ(c.expected, Sign(plat::AnsiCompareText(a, b))) << c.a << " vs " << c.b;
    EXPECT_EQ(-c.expected, Sign(plat::AnsiCompareText(b, a))) << c.b << " vs " << c.a;
    // Equality must agree with a zero comparison for every pair.
    EXPECT_EQ(c.expected == 0, plat::AnsiSameText(a, b)) << c.a << " vs " << c.b;
  }
}

TEST(LocaleText, CompareTextHandlesLongTexts) {
  // 0xE0 and 0xC0 are the small and capital А. The texts differ only after 300 equal letters, so a
  // comparison that looked at a shorter prefix would call them equal.
  const std::string base(300, '\xE0');
  EXPECT_TRUE(plat::AnsiSameText(base + "\xE1", std::string(300, '\xC0') + "\xC1"));
  EXPECT_EQ(-1, Sign(plat::AnsiCompareText(base + "\xE0", base + "\xE1")));
  EXPECT_EQ(1, Sign(plat::AnsiCompareText(base + "x", base)));
}

TEST(LocaleText, CompareStrRespectsCaseAndCallsOnlyIdenticalTextsEqual) {
  struct Case {
    std::string a;
    std::string b;
    int expected;
  };
  // By byte value "a" (0x61) would follow "B" (0x42), yet -1 is expected. The literals are split
  // after \xAD and \x01 because "b" is a hex digit and would be taken into the escape.
  const Case cases[] = {
      {"a", "A", -1},  // lower case first
      {"a", "B", -1},  // by collation, not by byte value
      {Utf8ToCp1251("ё"), Utf8ToCp1251("Ё"), -1},
      {Utf8ToCp1251("Ё"), Utf8ToCp1251("ж"), -1},
      {Utf8ToCp1251("сталь"), Utf8ToCp1251("сталь"), 0},
      {"ab",
       "a\xAD"
       "b",
       -1},  // a soft hyphen the collation ignores still counts
      {"ab",
       "a\x01"
       "b",
       1},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.expected, Sign(plat::AnsiCompareStr(c.a, c.b))) << c.a << " vs " << c.b;
    EXPECT_EQ(-c.expected, Sign(plat::AnsiCompareStr(c.b, c.a))) << c.b << " vs " << c.a;
  }
}

TEST(LocaleText, SameNameIgnoresTheCaseOfEveryLetterOnly) {
  struct Case {
    const char* a;
    const char* b;
    bool same;
  };
  // The two spellings of МАРКА look alike but one is Cyrillic and the other Latin, so they are
  // different names. A trailing space counts, and е and ё stay distinct letters.
  const Case cases[] = {
      {"koef", "KOEF", true},          {"марка", "МАРКА", true},  {"ёлка", "ЁЛКА", true},
      {"їжак", "ЇЖАК", true},          {"ўзор", "ЎЗОР", true},    {"MS", "MS ", false},
      {"МАРКА", "MAPKA", false},       {"е", "ё", false},         {"", "", true},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.same, plat::AnsiSameName(Utf8ToCp1251(c.a), Utf8ToCp1251(c.b))) << c.a << c.b;
  }
}

TEST(LocaleText, AsciiOperationsLeaveCyrillicAlone) {
  const std::string mixed = Utf8ToCp1251("ms.d Сталь");
  EXPECT_EQ(Utf8ToCp1251("MS.D Сталь"), plat::UpperCaseAscii(mixed));
  EXPECT_TRUE(plat::SameTextAscii("Ed1", "ED1"));
  EXPECT_FALSE(plat::SameTextAscii("Ed1", "Ed"));
  // These bytes, 0xFF and 0xDF, differ by 0x20 just as Latin case pairs do, so folding by that bit
  // without checking for A to Z would wrongly match them.
  EXPECT_FALSE(plat::SameTextAscii(Utf8ToCp1251("я"), Utf8ToCp1251("Я")));
}

}  // namespace
