// SPDX-License-Identifier: MIT
#include "engine/TIlvarCompare.h"

#include <algorithm>
#include <cstring>

#include "engine/RecordValues.h"
#include "engine/TIlvarCursor.h"
#include "platform/LocaleText.h"

namespace ilvar {

namespace {

// Orders field values, whole record keys and record handles for the engine. CompareFieldValues
// picks the comparison by field type and passes text on to CompareTexts; CompareRecordKeys and
// CompareForSort walk a list of fields, add each field's Offset to the two block addresses and
// stop at the first difference. Values are read through LoadSlot because slots are packed without
// alignment. Nothing here keeps state between calls.
template <typename T>
int CompareNumbers(const void* a, const void* b) {
  const T x = LoadSlot<T>(a);
  const T y = LoadSlot<T>(b);
  // Compared rather than subtracted, since the difference of two large integers could overflow.
  // With a NaN both tests are false, which gives 0.
  return x < y ? -1 : (y < x ? 1 : 0);
}

std::string_view SlotText(const void* slot) {
  const char* text = SlotPointer(slot);
  return text == nullptr ? std::string_view() : std::string_view(text);
}

}  // namespace

int CompareTexts(std::string_view text_a, std::string_view text_b, bool case_insensitive) {
  const int la = static_cast<int>(text_a.size());
  const int lb = static_cast<int>(text_b.size());
  // An empty text needs no content comparison: "" against "abc" gives 0 - 3, so it comes first.
  if (la == 0 || lb == 0) return la - lb;
  const std::size_t n = static_cast<std::size_t>(la < lb ? la : lb);
  int result;
  if (case_insensitive) {
    result = plat::AnsiCompareText(text_a.substr(0, n), text_b.substr(0, n));
  } else {
    // memcmp compares bytes as unsigned, so bytes above 127 sort after the ASCII letters. "ab"
    // against "abc" compares two bytes as equal, and the lengths then give 2 - 3 = -1.
    result = std::memcmp(text_a.data(), text_b.data(), n);
  }
  return result != 0 ? result : la - lb;
}

// A string_view must not be built from a null pointer, so null becomes an empty view before the
// other overload is called.
int CompareTexts(const char* text_a, const char* text_b, bool case_insensitive) {
  return CompareTexts(text_a == nullptr ? std::string_view() : std::string_view(text_a),
                      text_b == nullptr ? std::string_view() : std::string_view(text_b),
                      case_insensitive);
}

int CompareFieldValues(const void* value_a, const void* value_b, const TIlvarField& field,
                       bool case_insensitive) {
  // The type loaded in each case must match the width SlotWidth gives it; a wider one would read
  // into the neighbouring field.
  switch (field.FieldType) {
    case TIlvarFieldType::SmallInt:
      return CompareNumbers<std::int16_t>(value_a, value_b);
    case TIlvarFieldType::Integer:
    case TIlvarFieldType::Date:
    case TIlvarFieldType::Time:
    case TIlvarFieldType::AutoInc:
      return CompareNumbers<std::int32_t>(value_a, value_b);
    case TIlvarFieldType::Int64:
      return CompareNumbers<std::int64_t>(value_a, value_b);
    case TIlvarFieldType::Boolean: {
      const bool a = LoadSlot<std::int16_t>(value_a) != 0;
      const bool b = LoadSlot<std::int16_t>(value_b) != 0;
      if (a == b) return 0;
      return a ? -1 : 1;
    }
    case TIlvarFieldType::Double:
    case TIlvarFieldType::Currency:
    case TIlvarFieldType::DateTime:
      return CompareNumbers<double>(value_a, value_b);
    case TIlvarFieldType::SmallStr: {
      const std::string_view a(static_cast<const char*>(value_a),
                               static_cast<std::size_t>(SmallStrLength(value_a, field.DataSize)));
      const std::string_view b(static_cast<const char*>(value_b),
                               static_cast<std::size_t>(SmallStrLength(value_b, field.DataSize)));
      // Length first makes digit texts sort like numbers: "10" against "9" gives 2 - 1 = 1, so "9"
      // comes first, whereas comparing bytes would put "10" first. Texts of equal length fall
      // through to CompareTexts.
      if (field.Alignment == kAlignRight && a.size() != b.size()) {
        return static_cast<int>(a.size()) - static_cast<int>(b.size());
      }
      return CompareTexts(a, b, case_insensitive);
    }
    case TIlvarFieldType::String: {
      // A null pointer is the empty value and sorts before a stored text; two nulls are equal.
      const bool has_a = SlotPointer(value_a) != nullptr;
      const bool has_b = SlotPointer(value_b) != nullptr;
      if (has_a && has_b) {
        return CompareTexts(SlotText(value_a), SlotText(value_b), case_insensitive);
      }
      if (has_a) return 1;
      return has_b ? -1 : 0;
    }
    case TIlvarFieldType::Unknown:
    case TIlvarFieldType::BLOB:
    case TIlvarFieldType::Memo:
    case TIlvarFieldType::FmtMemo:
    case TIlvarFieldType::Graphic:
      return 0;
  }
  return 0;
}

// Earlier fields take precedence, and a later one is read only while those before it are equal. A
// count beyond the list is cut to its size, and a count of 0 makes any two records equal. Both
// data pointers must be valid, as they are not checked here.
int CompareRecordKeys(const void* data_a, const void* data_b,
                      const std::vector<TIlvarField*>& fields, int count) {
  const std::size_t limit =
      count < 0 ? fields.size() : std::min(fields.size(), static_cast<std::size_t>(count));
  const auto* a = static_cast<const std::uint8_t*>(data_a);
  const auto* b = static_cast<const std::uint8_t*>(data_b);
  for (std::size_t i = 0; i < limit; ++i) {
    const TIlvarField& field = *fields[i];
    const int result = CompareFieldValues(a + field.Offset, b + field.Offset, field, false);
    if (result != 0) return result;
  }
  return 0;
}

int CompareForSort(const TIlvarRecordHandle& handle_a, const TIlvarRecordHandle& handle_b,
                   const TIlvarSortContext& context) {
  if (handle_a.State == rsDeleted || handle_a.State == rsPurged) return 0;
  // A purged second handle has no data to read.
  if (handle_a.Data == nullptr || handle_b.Data == nullptr) return 0;
  for (const TIlvarField* field : context.KeyFields) {
    int result = CompareFieldValues(handle_a.Data + field->Offset, handle_b.Data + field->Offset,
                                    *field, context.CaseInsensitive);
    // Reduced to its sign first, so that negating cannot overflow.
    result = (result > 0) - (result < 0);
    // Descending turns round each key, not just the first: for ("a", 1) and ("a", 2) the first key
    // ties, the second gives -1, and 1 is returned. Ties stay 0 either way.
    if (context.Descending) result = -result;
    if (result != 0) return result;
  }
  return 0;
}

}  // namespace ilvar
