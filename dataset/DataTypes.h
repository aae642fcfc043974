// SPDX-License-Identifier: MIT
#pragma once

#include <cstdint>
#include <vector>

#include "platform/SmallSet.h"

namespace ds {

// The field types of the framework. Native value forms, which a dataset's
// GetFieldData/SetFieldData hooks must produce and take byte for byte:
//   ftString              Size + 1 bytes: the text, zero-terminated
//   ftSmallint            std::int16_t
//   ftWord                std::uint16_t
//   ftInteger, ftAutoInc  std::int32_t
//   ftLargeint            std::int64_t
//   ftBoolean             std::int16_t (0 false, any other value true; true is written as -1)
//   ftFloat, ftCurrency   double
//   ftDate                std::int32_t day number (day 1 is 1 January of year 1)
//   ftTime                std::int32_t milliseconds since midnight
//   ftDateTime            double: day number * 86400000 + milliseconds
//   ftBlob, ftMemo, ftFmtMemo, ftGraphic
//                         no native buffer; values pass through CreateBlobStream
enum TFieldType : std::uint8_t {
  ftUnknown,
  ftString,
  ftSmallint,
  ftInteger,
  ftWord,
  ftBoolean,
  ftFloat,
  ftCurrency,
  ftDate,
  ftTime,
  ftDateTime,
  ftAutoInc,
  ftBlob,
  ftMemo,
  ftFmtMemo,
  ftGraphic,
  ftLargeint,
};

// "String", "Integer" and so on, as type messages print them.
const char* FieldTypeName(TFieldType type);
// True for ftBlob, ftMemo, ftFmtMemo and ftGraphic.
bool IsBlobType(TFieldType type);

enum TDataSetState : std::uint8_t {
  dsInactive,
  dsBrowse,
  dsEdit,
  dsInsert,
  dsSetKey,
  dsCalcFields,
  dsFilter,
  dsNewValue,
  dsOldValue,
  dsCurValue,
  dsBlockRead,
  dsInternalCalc,
  dsOpening,
};

// States in which a record is being edited.
constexpr bool IsEditMode(TDataSetState s) { return s == dsEdit || s == dsInsert || s == dsSetKey; }

enum TGetMode : std::uint8_t { gmCurrent, gmNext, gmPrior };
enum TGetResult : std::uint8_t { grOK, grBOF, grEOF, grError };
enum TBookmarkFlag : std::uint8_t { bfCurrent, bfBOF, bfEOF, bfInserted };
enum TBlobStreamMode : std::uint8_t { bmRead, bmWrite, bmReadWrite };
enum TFieldKind : std::uint8_t { fkData, fkCalculated, fkLookup, fkInternalCalc };
enum TAlignment : std::uint8_t { taLeftJustify = 0, taRightJustify = 1, taCenter = 2 };
enum TUpdateStatus : std::uint8_t { usUnmodified, usModified, usInserted, usDeleted };

enum TLocateOption : std::uint8_t { loCaseInsensitive, loPartialKey };
using TLocateOptions = plat::TSmallSet<TLocateOption>;

enum TResyncModeItem : std::uint8_t { rmExact, rmCenter };
using TResyncMode = plat::TSmallSet<TResyncModeItem>;

// What a dataset tells its data sources and links. The info that goes with
// an event: deFieldChange, deRecordChange and deFocusControl carry the
// TField* (or none); deDataSetScroll carries how far the records moved in
// the window's slots (negative when the window moved towards the end).
enum TDataEvent : std::uint8_t {
  deFieldChange,
  deRecordChange,
  deDataSetChange,
  deDataSetScroll,
  deLayoutChange,
  deUpdateRecord,
  deUpdateState,
  deCheckBrowseMode,
  dePropertyChange,
  deFieldListChange,
  deFocusControl,
};

// A record buffer: a block of bytes that the dataset's AllocRecordBuffer hook
// makes and lays out as it pleases.
using TRecordBuffer = std::uint8_t*;
// A bookmark: BookmarkSize bytes that the dataset's hooks give and take;
// empty when there is none.
using TBookmark = std::vector<std::uint8_t>;

}  // namespace ds
