// SPDX-License-Identifier: MIT
#include "dbwidgets/QtText.h"

#include <gtest/gtest.h>

#include <QString>
#include <string>

namespace {

// Checks the conversion between Windows-1251 byte strings and QString. All 256 byte values survive
// the round trip; a character without a code-page byte makes FromQt return false and leave its
// output alone, while KeepCp1251 drops just that character.
TEST(QtText, EveryByteComesBackUnchanged) {
  std::string all;
  for (int b = 0; b < 256; ++b) all.push_back(static_cast<char>(b));
  const QString text = dbw::ToQt(all);
  ASSERT_EQ(text.size(), 256);
  std::string back;
  ASSERT_TRUE(dbw::FromQt(text, back));
  EXPECT_EQ(back, all);
}

TEST(QtText, CyrillicCrossesBothWays) {
  const std::string ansi = "\xD1\xF2\x33\xF1\xEF";  // "Ст3сп"
  EXPECT_EQ(dbw::ToQt(ansi), QString::fromUtf8("Ст3сп"));
  std::string back;
  ASSERT_TRUE(dbw::FromQt(QString::fromUtf8("Ёё№"), back));
  EXPECT_EQ(back, "\xA8\xB8\xB9");
}

TEST(QtText, CharacterOutsideTheCodePageIsRefusedAndDropped) {
  std::string out = "kept";
  EXPECT_FALSE(dbw::FromQt(QString::fromUtf8("a✓"), out));
  EXPECT_EQ(out, "kept");
  // The emoji is a surrogate pair, two QChars for one character.
  EXPECT_FALSE(dbw::FromQt(QString::fromUtf8("😀"), out));
  EXPECT_EQ(dbw::KeepCp1251(QString::fromUtf8("a✓б😀")), QString::fromUtf8("aб"));
}

}  // namespace
