// SPDX-License-Identifier: MIT
#include "tools/IlvarFieldList.h"

#include <charconv>

#include "platform/LocaleText.h"
#include "platform/ProgramInfo.h"
#include "tools/IlvarText.h"

namespace ilvar::tool {

namespace {

// Turns the field definitions of an import into a list of specs, and supplies type names for
// listings and help. ParseFieldList cuts the text at ";" and hands each item to ParseOne, which
// cuts it at ":", converts the name to Windows-1251 and looks the type up in kTypeNames. The
// MaxSize found there decides whether a size is refused or required. The first bad item ends the
// parse with its reason, while the list keeps the items before it, so callers must check the
// result first. EngineTypeName and FieldTypeNamesHelp do not read the table, so a new type must be
// added to them by hand.
struct TTypeName {
  const char* Name;
  ds::TFieldType DataType;
  int MaxSize;  // 0: the type takes no size
};

// The longest text the table file carries in a String field.
constexpr int kMaxStringSize = 8191;

// Names must be lowercase here, because SameAscii folds only the typed text. "smallstr" and
// "string" give the same DataType and differ only in their limit, so smallstr:20 and string:20
// produce equal specs.
constexpr TTypeName kTypeNames[] = {
    {"smallint", ds::ftSmallint, 0},
    {"integer", ds::ftInteger, 0},
    {"int64", ds::ftLargeint, 0},
    {"boolean", ds::ftBoolean, 0},
    {"float", ds::ftFloat, 0},
    {"double", ds::ftFloat, 0},
    {"currency", ds::ftCurrency, 0},
    {"date", ds::ftDate, 0},
    {"time", ds::ftTime, 0},
    {"datetime", ds::ftDateTime, 0},
    {"autoinc", ds::ftAutoInc, 0},
    {"smallstr", ds::ftString, MaxSmallStrSize},
    {"string", ds::ftString, kMaxStringSize},
    {"blob", ds::ftBlob, 0},
    {"memo", ds::ftMemo, 0},
    {"fmtmemo", ds::ftFmtMemo, 0},
    {"graphic", ds::ftGraphic, 0},
};

// Only `a` is folded, so the order of arguments matters: "INT64" against "int64" matches, the
// reverse does not.
bool SameAscii(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    char x = a[i];
    if (x >= 'A' && x <= 'Z') x = static_cast<char>(x - 'A' + 'a');
    if (x != b[i]) return false;
  }
  return true;
}

// "MS:string:20" is cut into "MS", "string" and "20". `def` is filled step by step and may be half
// set when the result is false.
bool ParseOne(std::string_view item, TIlvarFieldSpec& def, std::string& message) {
  const std::string whole(item);
  const std::size_t colon = item.find(':');
  if (colon == std::string_view::npos) {
    message = "field definition '" + whole + "' has no type, as in NAME:integer";
    return false;
  }
  const std::string_view name = item.substr(0, colon);
  std::string_view type = item.substr(colon + 1);
  std::string_view size_text;
  const std::size_t second = type.find(':');
  // Kept apart from the size text, because "MS:string:" has a size that is present but empty; it
  // is reported as a bad number, not as a missing size.
  const bool has_size = second != std::string_view::npos;
  if (has_size) {
    size_text = type.substr(second + 1);
    type = type.substr(0, second);
  }
  if (name.empty()) {
    message = "field definition '" + whole + "' has no name";
    return false;
  }
  // The field description of the file has no quoting: these bytes would
  // end or split the entry.
  if (name.find_first_of(std::string_view("~\x12\x14\0", 4)) != std::string_view::npos) {
    message = "field name '" + std::string(name) + "' holds a character a table cannot keep";
    return false;
  }
  std::string reason;
  if (!Utf8ToCp1251Exact(name, def.Name, reason)) {
    message = "field name '" + std::string(name) + "': " + reason;
    return false;
  }
  const TTypeName* found = nullptr;
  for (const TTypeName& candidate : kTypeNames) {
    if (SameAscii(type, candidate.Name)) found = &candidate;
  }
  if (found == nullptr) {
    message = "unknown field type '" + std::string(type) + "' in '" + whole + "'";
    return false;
  }
  def.DataType = found->DataType;
  def.Size = 0;
  if (found->MaxSize == 0) {
    if (has_size) {
      message = "field type '" + std::string(type) + "' takes no size, in '" + whole + "'";
      return false;
    }
    return true;
  }
  if (!has_size) {
    message = "field type '" + std::string(type) + "' needs a size, as in " + std::string(name) +
              ":" + std::string(type) + ":20";
    return false;
  }
  int size = 0;
  const auto [end, error] =
      std::from_chars(size_text.data(), size_text.data() + size_text.size(), size);
  // from_chars stops at the first character that is no digit, so "20x" is caught by `end`; an
  // empty text or a number too big for int is caught by `error`.
  if (error != std::errc() || end != size_text.data() + size_text.size() || size < 1 ||
      size > found->MaxSize) {
    message = "size '" + std::string(size_text) + "' in '" + whole +
              "' is not a number from 1 to " + std::to_string(found->MaxSize);
    return false;
  }
  def.Size = size;
  return true;
}

}  // namespace

bool ParseFieldList(std::string_view text, std::vector<TIlvarFieldSpec>& fields,
                    std::string& message) {
  fields.clear();
  message.clear();
  std::size_t start = 0;
  // With "<=" a text ending in ";" runs once more on an empty item: for "A:date;" `start` is 7,
  // the size, and then 8, which ends the loop.
  while (start <= text.size()) {
    std::size_t end = text.find(';', start);
    if (end == std::string_view::npos) end = text.size();
    const std::string_view item = text.substr(start, end - start);
    start = end + 1;
    // A ";" at the end, or doubled, leaves an empty item that names nothing.
    if (item.empty()) continue;
    TIlvarFieldSpec def;
    if (!ParseOne(item, def, message)) return false;
    // Both names are already Windows-1251 here. The message takes the name from `item` instead,
    // which is still UTF-8 for the terminal.
    for (const TIlvarFieldSpec& earlier : fields) {
      if (plat::AnsiSameText(earlier.Name, def.Name)) {
        message = "field '" + std::string(item.substr(0, item.find(':'))) + "' is defined twice";
        return false;
      }
    }
    fields.push_back(def);
  }
  // Reached by an empty text and by one of separators only, such as ";;".
  if (fields.empty()) {
    message = "no field definitions, as in MS:string:20;KOEF:float";
    return false;
  }
  return true;
}

// The results are string literals, so callers neither free them nor need to copy them.
const char* EngineTypeName(TIlvarFieldType type) {
  using T = TIlvarFieldType;
  switch (type) {
    case T::Unknown:
      return "Unknown";
    case T::SmallInt:
      return "SmallInt";
    case T::Integer:
      return "Integer";
    case T::Int64:
      return "Int64";
    case T::Boolean:
      return "Boolean";
    case T::Double:
      return "Double";
    case T::Currency:
      return "Currency";
    case T::Date:
      return "Date";
    case T::Time:
      return "Time";
    case T::DateTime:
      return "DateTime";
    case T::AutoInc:
      return "AutoInc";
    case T::SmallStr:
      return "SmallStr";
    case T::String:
      return "String";
    case T::BLOB:
      return "BLOB";
    case T::Memo:
      return "Memo";
    case T::FmtMemo:
      return "FmtMemo";
    case T::Graphic:
      return "Graphic";
  }
  // Catches a value that matches no enumerator, so the function returns a name for it too.
  return "Unknown";
}

// Printed straight after IlvarHelp, with the final newline added by RunIlvar. The limits 35 and
// 8191 are typed into both texts and must be changed together with MaxSmallStrSize and
// kMaxStringSize.
const char* FieldTypeNamesHelp() {
  // The note follows the language of the rest of the help.
  return plat::RussianLocale()
             ? "smallint, integer, int64, boolean, float (double), currency, date, time,\n"
               "datetime, autoinc, smallstr:N (N<=35), string:N (N<=8191), blob, memo,\n"
               "fmtmemo, graphic.\n"
               "string:N до 35 хранится как smallstr; autoinc при импорте значений не\n"
               "принимает (его номера приходят только из файла)."
             : "smallint, integer, int64, boolean, float (double), currency, date, time,\n"
               "datetime, autoinc, smallstr:N (N<=35), string:N (N<=8191), blob, memo,\n"
               "fmtmemo, graphic.\n"
               "string:N up to 35 is kept as smallstr; autoinc takes no values on import (its\n"
               "numbers only ever come from a file).";
}

}  // namespace ilvar::tool
