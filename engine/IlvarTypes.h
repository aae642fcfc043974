// SPDX-License-Identifier: MIT
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/SmallSet.h"

namespace ilvar {

// The engine's own field types; the values are those of the table file's
// type table and must not be renumbered.
enum class TIlvarFieldType : std::uint8_t {
  Unknown = 0,
  SmallInt = 1,
  Integer = 2,
  Int64 = 3,
  Boolean = 4,
  Double = 5,
  Currency = 6,
  Date = 7,
  Time = 8,
  DateTime = 9,
  AutoInc = 10,
  SmallStr = 11,
  String = 12,
  BLOB = 13,
  Memo = 14,
  FmtMemo = 15,
  Graphic = 16,
};

// Change state of a stored record.
enum TIlvarRecordState : std::uint8_t { rsUnchanged, rsModified, rsInserted, rsDeleted, rsPurged };

// Options of a save; savSlowMode is accepted and changes nothing.
enum TIlvarSaveOption : std::uint8_t { savAutoBackup, savSlowMode, savSortOnIndex };
using TIlvarSaveOptions = plat::TSmallSet<TIlvarSaveOption>;

// Alignment values as the dataset layer numbers them (taLeftJustify,
// taRightJustify); the core knows no dataset, so it keeps them as bytes.
inline constexpr std::uint8_t kAlignLeft = 0;
inline constexpr std::uint8_t kAlignRight = 1;

// Text fields up to this declared size are held inline as SmallStr.
inline constexpr int MaxSmallStrSize = 35;

// In memory a String slot is one pointer and a BLOB-family slot a pointer
// followed by a signed 32-bit byte count. On a 64-bit build these are 8 and
// 12 bytes; slots are packed without alignment, so they are always read and
// written through memcpy. No byte of the table file depends on these widths.
inline constexpr int kStringSlotSize = static_cast<int>(sizeof(void*));
inline constexpr int kBlobSlotSize = static_cast<int>(sizeof(void*) + sizeof(std::int32_t));

constexpr bool IsBlobType(TIlvarFieldType type) {
  return type == TIlvarFieldType::BLOB || type == TIlvarFieldType::Memo ||
         type == TIlvarFieldType::FmtMemo || type == TIlvarFieldType::Graphic;
}

// String and the BLOB family keep their values outside the record block.
constexpr bool IsHeapType(TIlvarFieldType type) {
  return type == TIlvarFieldType::String || IsBlobType(type);
}

}  // namespace ilvar
