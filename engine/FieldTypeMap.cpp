// SPDX-License-Identifier: MIT
#include "engine/FieldTypeMap.h"

namespace ilvar {

// The size matters for ftString alone, and a size of exactly MaxSmallStrSize is still SmallStr.
// Unknown is an answer, not an error raised here, so callers must check for it.
TIlvarFieldType FieldTypeFromDataType(ds::TFieldType data_type, int size) {
  using T = TIlvarFieldType;
  switch (data_type) {
    case ds::ftString:
      return size <= MaxSmallStrSize ? T::SmallStr : T::String;
    case ds::ftSmallint:
    // Two dataset types share one engine type, so the way back is not exact: ftWord returns from
    // DataTypeOf as ftSmallint.
    case ds::ftWord:
      return T::SmallInt;
    case ds::ftInteger:
      return T::Integer;
    case ds::ftLargeint:
      return T::Int64;
    case ds::ftBoolean:
      return T::Boolean;
    case ds::ftFloat:
      return T::Double;
    case ds::ftCurrency:
      return T::Currency;
    case ds::ftDate:
      return T::Date;
    case ds::ftTime:
      return T::Time;
    case ds::ftDateTime:
      return T::DateTime;
    case ds::ftAutoInc:
      return T::AutoInc;
    case ds::ftBlob:
      return T::BLOB;
    case ds::ftMemo:
      return T::Memo;
    case ds::ftFmtMemo:
      return T::FmtMemo;
    case ds::ftGraphic:
      return T::Graphic;
    default:
      return T::Unknown;
  }
}

// A type added to the engine needs a case here and one in FieldTypeFromDataType, or it is
// presented as ftUnknown.
ds::TFieldType DataTypeOf(TIlvarFieldType type) {
  using T = TIlvarFieldType;
  switch (type) {
    case T::Unknown:
      return ds::ftUnknown;
    case T::SmallInt:
      return ds::ftSmallint;
    case T::Integer:
      return ds::ftInteger;
    case T::Int64:
      return ds::ftLargeint;
    case T::Boolean:
      return ds::ftBoolean;
    case T::Double:
      return ds::ftFloat;
    case T::Currency:
      return ds::ftCurrency;
    case T::Date:
      return ds::ftDate;
    case T::Time:
      return ds::ftTime;
    case T::DateTime:
      return ds::ftDateTime;
    case T::AutoInc:
      return ds::ftAutoInc;
    case T::SmallStr:
    // Both string types become ftString; their difference survives only in the field's size.
    case T::String:
      return ds::ftString;
    case T::BLOB:
      return ds::ftBlob;
    case T::Memo:
      return ds::ftMemo;
    case T::FmtMemo:
      return ds::ftFmtMemo;
    case T::Graphic:
      return ds::ftGraphic;
  }
  // Reached by a value that matches no case, such as a number cast to the enum.
  return ds::ftUnknown;
}

}  // namespace ilvar
