// SPDX-License-Identifier: MIT
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "dataset/DataTypes.h"
#include "engine/IlvarTypes.h"

namespace ilvar::tool {

// One field of a table that ilvar import creates.
struct TIlvarFieldSpec {
  std::string Name;  // Windows-1251
  ds::TFieldType DataType = ds::ftUnknown;
  int Size = 0;
};

// The field definitions of ilvar import, "NAME:TYPE[:SIZE]" separated by
// ";", in UTF-8, such as "MS:string:20;KOEF:float". Every engine type has a
// name (case does not matter): smallint, integer, int64, boolean, float
// (also double), currency, date, time, datetime, autoinc, smallstr:N (N 1 to
// 35), string:N (N 1 to 8191; kept as smallstr up to 35), blob, memo,
// fmtmemo, graphic. False with the reason in `message`, such as
// "unknown field type 'text' in 'MS:text'".
bool ParseFieldList(std::string_view text, std::vector<TIlvarFieldSpec>& fields,
                    std::string& message);

// The engine's name of its type, as in "SmallStr" or "Double".
const char* EngineTypeName(TIlvarFieldType type);

// The type names ParseFieldList takes, for the help text.
const char* FieldTypeNamesHelp();

}  // namespace ilvar::tool
