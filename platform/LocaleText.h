#pragma once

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

// Upper-cases ASCII letters only.
std::string UpperCaseAscii(std::string_view text);
bool SameTextAscii(std::string_view a, std::string_view b);

}  // namespace plat
