// SPDX-License-Identifier: MIT
#include "dataset/DataTypes.h"

namespace ds {

// Gives each field type its printable name and picks out the four types whose values pass through
// blob streams. Both functions depend on their argument alone, and the names are string literals,
// so a caller must not free them.
const char* FieldTypeName(TFieldType type) {
  switch (type) {
    case ftUnknown:
      return "Unknown";
    case ftString:
      return "String";
    case ftSmallint:
      return "Smallint";
    case ftInteger:
      return "Integer";
    case ftWord:
      return "Word";
    case ftBoolean:
      return "Boolean";
    case ftFloat:
      return "Float";
    case ftCurrency:
      return "Currency";
    case ftDate:
      return "Date";
    case ftTime:
      return "Time";
    case ftDateTime:
      return "DateTime";
    case ftAutoInc:
      return "AutoInc";
    case ftBlob:
      return "Blob";
    case ftMemo:
      return "Memo";
    case ftFmtMemo:
      return "FmtMemo";
    case ftGraphic:
      return "Graphic";
    case ftLargeint:
      return "Largeint";
  }
  // Reached only by a value outside the enumeration, since every enumerator returns above.
  return "Unknown";
}

bool IsBlobType(TFieldType type) {
  return type == ftBlob || type == ftMemo || type == ftFmtMemo || type == ftGraphic;
}

}  // namespace ds
