// SPDX-License-Identifier: MIT
#pragma once

#include <cstdint>
#include <vector>

#include "engine/TIlvarCursor.h"

namespace ilvar {

// The live records of a store ordered by a list of key fields, so that the
// records within a range of those fields are found by binary search instead
// of a pass over every record. A detail dataset keeps one over its range
// fields: each move of its master then costs a search and the records shown.
//
// The order is built on first use and built again whenever the store's
// records changed (its ChangeStamp moved), the store or the fields are
// others, or a field's alignment (which orders right-aligned texts) changed.
// Records holding NaN in a key field, which compares equal to every value
// and so has no place in an order, are kept apart and tested one by one.
class TIlvarRangeIndex {
 public:
  // Appends to `records`, in store order, every live record (neither
  // deleted nor purged) whose first `start_count` key fields compare at or
  // after those of `start` and whose first `end_count` key fields compare
  // at or before those of `end` (CompareRecordKeys over `fields`), exactly
  // the records a pass over the store would find.
  void RecordsInRange(const TIlvarCursor& store, const std::vector<TIlvarField*>& fields,
                      const std::uint8_t* start, int start_count, const std::uint8_t* end,
                      int end_count, std::vector<TIlvarRecordHandle*>& records);
  // Keeps the order current after one record was posted, deleted or
  // reverted: `before` is the store's ChangeStamp before that change, which
  // touched `handle` alone. An order that was not current before it is left
  // to be built again on the next use.
  void RecordChanged(const TIlvarCursor& store, std::uint64_t before, TIlvarRecordHandle* handle);
  // Forgets the order (it is built again on the next use).
  void Clear();

 private:
  struct TEntry {
    TIlvarRecordHandle* Handle;
    std::int32_t Place;  // position in the store's record list
  };

  bool IsCurrent(const TIlvarCursor& store, const std::vector<TIlvarField*>& fields) const;
  void Build(const TIlvarCursor& store, const std::vector<TIlvarField*>& fields);
  // Where an entry belongs among the ordered ones: by key, then by place.
  bool Before(const TEntry& a, const TEntry& b) const;

  const TIlvarCursor* store_ = nullptr;
  std::uint64_t stamp_ = 0;
  std::vector<TIlvarField*> fields_;
  std::vector<std::uint8_t> alignments_;
  std::vector<TEntry> ordered_;
  std::vector<TEntry> unordered_;
};

}  // namespace ilvar
