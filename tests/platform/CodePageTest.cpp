// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>
#include <unicode/ucnv.h>

#include <memory>
#include <string>

#include "platform/CodePage.h"

namespace {

// ICU's own converter is an independent reference for the defined bytes.
std::u16string IcuDecode1251(const std::string& bytes) {
  // ICU calls return at once when the status passed in already holds a failure, so it must start
  // as success.
  UErrorCode status = U_ZERO_ERROR;
  std::unique_ptr<UConverter, void (*)(UConverter*)> conv(ucnv_open("windows-1251", &status),
                                                          ucnv_close);
  EXPECT_FALSE(U_FAILURE(status));
  // Room for two UTF-16 units per byte and the terminator; the count returned, which leaves the
  // terminator out, then trims it.
  std::u16string out(bytes.size() * 2 + 1, u'\0');
  const int32_t n = ucnv_toUChars(conv.get(), out.data(), static_cast<int32_t>(out.size()),
                                  bytes.data(), static_cast<int32_t>(bytes.size()), &status);
  EXPECT_FALSE(U_FAILURE(status));
  out.resize(static_cast<std::size_t>(n));
  return out;
}

TEST(CodePage, EveryByteRoundTripsAlone) {
  for (int b = 0; b < 256; ++b) {
    // Built from a count and a character, so byte 0 gives a string of length one and not an empty
    // one.
    const std::string byte(1, static_cast<char>(b));
    EXPECT_EQ(byte, plat::Utf8ToCp1251(plat::Cp1251ToUtf8(byte))) << "byte " << b;
  }
}

TEST(CodePage, AllBytesRoundTripTogether) {
  std::string all;
  // Byte 0 comes first, so a conversion that stopped at a terminator would lose all the rest.
  for (int b = 0; b < 256; ++b) all += static_cast<char>(b);
  const std::string utf8 = plat::Cp1251ToUtf8(all);
  EXPECT_EQ(all, plat::Utf8ToCp1251(utf8));
  // The byte the code page leaves undefined travels as U+0098.
  EXPECT_NE(std::string::npos, utf8.find("\xC2\x98"));
}

TEST(CodePage, DefinedBytesAgreeWithIcu) {
  for (int b = 0; b < 256; ++b) {
    // Left out of the comparison with ICU and checked by itself after the loop.
    if (b == 0x98) continue;
    const std::string byte(1, static_cast<char>(b));
    const std::u16string icu = IcuDecode1251(byte);
    // An assertion that ends the test, since the next line reads the first unit.
    ASSERT_EQ(1u, icu.size()) << "byte " << b;
    EXPECT_EQ(icu[0], plat::Cp1251ToUnicode(static_cast<unsigned char>(b))) << "byte " << b;
  }
  EXPECT_EQ(u'\u0098', plat::Cp1251ToUnicode(0x98));
}

TEST(CodePage, RussianTextsConvertBothWays) {
  struct Case {
    const char* utf8;
    const char* cp1251;
  };
  // The digit 5 after the numero sign is written as \x35 because a hex escape takes in every hex
  // digit that follows it: "\xB95" would be read as one escape.
  const Case cases[] = {
      {"кг.", "\xEA\xE3\x2E"},
      {"тн.", "\xF2\xED\x2E"},
      {"Ёж ёж", "\xA8\xE6 \xB8\xE6"},
      {"Сталь 20 — №5 «€»", "\xD1\xF2\xE0\xEB\xFC 20 \x97 \xB9\x35 \xAB\x88\xBB"},
      {"", ""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.cp1251, plat::Utf8ToCp1251(c.utf8)) << c.utf8;
    EXPECT_EQ(c.utf8, plat::Cp1251ToUtf8(c.cp1251)) << c.utf8;
  }
}

TEST(CodePage, UnmappableAndMalformedInputBecomesQuestionMarks) {
  struct Case {
    const char* utf8;
    const char* cp1251;
  };
  // A well-formed character without a byte gives one question mark however long it is, so four
  // bytes of emoji become one. Malformed input gives one for each bad byte, so the three bytes of
  // a surrogate become three. Decoding resumes right after a bad byte, which is why the "z" after
  // a cut-off lead byte survives.
  const Case cases[] = {
      {"a日b", "a?b"},               // no byte for the character
      {"\xF0\x9F\x98\x80!", "?!"},   // outside the BMP
      {"\x80z", "?z"},               // stray continuation byte
      {"\xD0", "?"},                 // truncated at the end
      {"\xD0z", "?z"},               // truncated before a plain byte
      {"\xC0\xAF", "??"},            // overlong slash
      {"\xED\xA0\x80", "???"},       // surrogate
      {"\xF4\x90\x80\x80", "????"},  // beyond U+10FFFF
  };
  for (const Case& c : cases) EXPECT_EQ(c.cp1251, plat::Utf8ToCp1251(c.utf8)) << c.cp1251;
  // No byte has the value -1, so it can't be mistaken for a result in 0 to 255.
  EXPECT_EQ(-1, plat::UnicodeToCp1251(U'\u00E9'));
  EXPECT_EQ(0xB9, plat::UnicodeToCp1251(U'\u2116'));
}

TEST(CodePage, FirstUnmappableNamesTheFirstQuestionMarkTheConversionWouldMake) {
  struct Case {
    const char* utf8;
    std::size_t at;
  };
  // Positions count bytes of the UTF-8 text, not characters: the two Cyrillic letters before the
  // emoji take two bytes each, which puts it at 4. With nothing to replace the answer is npos, for
  // empty text too.
  const Case cases[] = {
      {"", std::string::npos},
      {"Ст3сп №5 «a?b»", std::string::npos},  // a "?" of the text itself is kept
      {"a日b", 1},
      {"Ст\xF0\x9F\x98\x80", 4},
      {"ab\x80", 2},
      {"\xD0", 0},
      {"x\xC0\xAF", 1},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.at, plat::FirstUnmappableUtf8(c.utf8)) << c.utf8;
    // Where nothing is lost the text comes back byte for byte.
    if (c.at == std::string::npos) {
      EXPECT_EQ(c.utf8, plat::Cp1251ToUtf8(plat::Utf8ToCp1251(c.utf8)));
    }
  }
}

TEST(CodePage, AQuotedUtf8TextStopsAfterSixtyFourCharactersNeverInOne) {
  // Each letter takes two bytes, so this is 64 characters in 128 bytes, and a limit counted in
  // bytes would cut it short.
  const std::string cyrillic64 = [] {
    std::string text;
    for (int i = 0; i < 64; ++i) text += "Ж";
    return text;
  }();
  struct Case {
    std::string utf8;
    std::string quoted;
  };
  // Exactly 64 characters are quoted whole. From the 65th on, the rest gives way to one ellipsis
  // (U+2026) inside the closing quote, whether one character is dropped or 36.
  const Case cases[] = {
      {"", "''"},
      {"Ст3", "'Ст3'"},
      {cyrillic64, "'" + cyrillic64 + "'"},
      {cyrillic64 + "Ы", "'" + cyrillic64 + "\xE2\x80\xA6'"},
      {cyrillic64 + "\xF0\x9F\x98\x80", "'" + cyrillic64 + "\xE2\x80\xA6'"},
      {std::string(100, 'a'), "'" + std::string(64, 'a') + "\xE2\x80\xA6'"},
  };
  for (const Case& c : cases) EXPECT_EQ(c.quoted, plat::QuotedUtf8(c.utf8)) << c.utf8;
}

}  // namespace
