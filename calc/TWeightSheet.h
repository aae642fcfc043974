// SPDX-License-Identifier: MIT
#pragma once

#include <string>
#include <string_view>

namespace vorn {

// The two weight-unit captions, which are the unit state itself.
inline constexpr std::string_view kKilograms = "\xEA\xE3.";  // "кг."
inline constexpr std::string_view kTonnes = "\xF2\xED.";     // "тн."

// The texts of the main window's number fields and of its two weight-unit
// captions, in Windows-1251. The calculation reads its inputs from these
// texts and writes its results back as texts; empty means an empty field.
struct TWeightSheet {
  std::string Diameter;     // mm
  std::string Wall;         // mm
  std::string PieceLength;  // mm
  std::string GivenWeight;  // in GivenWeightUnit
  std::string GivenWeightUnit = std::string(kTonnes);
  std::string GivenLength;  // m
  std::string GivenCount;   // pieces
  std::string MetreWeight;  // kg, result
  std::string TotalWeight;  // in TotalWeightUnit, result
  std::string TotalWeightUnit = std::string(kTonnes);
  std::string TotalLength;  // m, result
  std::string TotalCount;   // pieces, result
};

// Only the exact caption "кг." means kilograms; every other unit text,
// "тн." and a hand-edited one alike, means tonnes, the program's default.
inline bool IsKilograms(std::string_view unit) { return unit == kKilograms; }

}  // namespace vorn
