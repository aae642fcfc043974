// SPDX-License-Identifier: MIT
#pragma once

#include <string_view>
#include <vector>

#include "engine/TIlvarField.h"

namespace ilvar {

struct TIlvarRecordHandle;

// The orderings of the engine. Only the sign of a result counts: negative,
// the first operand comes first; zero, equal; positive, the second first.
// None of them allocates or changes anything.

// Two zero-terminated texts (null is the empty text). An empty text comes
// first, then the common prefix decides (bytes, or the locale's comparison
// without letter case), then the shorter text comes first.
int CompareTexts(const char* text_a, const char* text_b, bool case_insensitive);
int CompareTexts(std::string_view text_a, std::string_view text_b, bool case_insensitive);

// Two values of `field`, given by the addresses of their slots. Right-aligned
// SmallStr texts of different lengths order by length; true sorts before
// false; NaN equals everything; BLOB-family and Unknown values are equal.
int CompareFieldValues(const void* value_a, const void* value_b, const TIlvarField& field,
                       bool case_insensitive);

// Two record blocks on the first `count` fields of `fields` (all of them when
// count is negative), with letter case significant.
int CompareRecordKeys(const void* data_a, const void* data_b,
                      const std::vector<TIlvarField*>& fields, int count);

// What one sort compares by; each sort has its own.
struct TIlvarSortContext {
  std::vector<TIlvarField*> KeyFields;
  bool CaseInsensitive = false;
  bool Descending = false;
};

// Two record handles on the context's keys; a deleted or purged first
// handle compares equal on every key, and so does a second handle without
// data.
int CompareForSort(const TIlvarRecordHandle& handle_a, const TIlvarRecordHandle& handle_b,
                   const TIlvarSortContext& context);

}  // namespace ilvar
