// SPDX-License-Identifier: MIT
#pragma once

#include <array>
#include <string>
#include <string_view>

namespace plat {

// Locale-aware operations on single-byte Windows-1251 texts, Cyrillic
// included, by the Russian locale's rules.

// Upper-cases every letter ("сталь" -> "СТАЛЬ", "ё" -> "Ё").
std::string AnsiUpperCase(std::string_view text);
std::string AnsiLowerCase(std::string_view text);

// Compares without regard to letter case by the locale's collation: < 0, 0, > 0.
int AnsiCompareText(std::string_view a, std::string_view b);
// Compares with regard to case by the locale's collation.
int AnsiCompareStr(std::string_view a, std::string_view b);
bool AnsiSameText(std::string_view a, std::string_view b);

// True when the two texts are equal once every letter is upper-cased as
// AnsiUpperCase does; no collation and no allocation, for names (fields,
// keys) that are matched often.
bool AnsiSameName(std::string_view a, std::string_view b);

// The place of each byte's character in the case-blind collation's first
// level, for the bytes whose character is a letter or a digit (from 1 up;
// the two cases of a letter share one place, as do letters that differ only
// by an accent); 0 for every other byte. Every such character weighs as one
// unit at that level, so two texts of such characters that differ in their
// first level order as their places do at the first difference. All zero
// when the collation is not available or a letter and its other case would
// not share a place.
const std::array<unsigned char, 256>& AnsiPrimaryRanks();

// Upper-cases ASCII letters only.
std::string UpperCaseAscii(std::string_view text);
bool SameTextAscii(std::string_view a, std::string_view b);

}  // namespace plat
