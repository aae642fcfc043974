// SPDX-License-Identifier: MIT
#include "engine/TIlvarRangeIndex.h"

#include <algorithm>
#include <cmath>
#include <iterator>

#include "engine/RecordValues.h"
#include "engine/TIlvarCompare.h"

namespace ilvar {

namespace {

bool HoldsNaN(const TIlvarRecordHandle& handle, const std::vector<TIlvarField*>& fields) {
  for (const TIlvarField* field : fields) {
    switch (field->FieldType) {
      case TIlvarFieldType::Double:
      case TIlvarFieldType::Currency:
      case TIlvarFieldType::DateTime:
        if (std::isnan(LoadSlot<double>(handle.Data + field->Offset))) return true;
        break;
      default:
        break;
    }
  }
  return false;
}

}  // namespace

void TIlvarRangeIndex::Clear() {
  store_ = nullptr;
  stamp_ = 0;
  fields_.clear();
  alignments_.clear();
  std::vector<TEntry>().swap(ordered_);
  std::vector<TEntry>().swap(unordered_);
}

bool TIlvarRangeIndex::IsCurrent(const TIlvarCursor& store,
                                 const std::vector<TIlvarField*>& fields) const {
  // Only pointers are compared until the store is known to be the same and
  // unchanged: the old ones may name freed descriptors.
  if (store_ != &store || stamp_ != store.ChangeStamp() || fields_ != fields) return false;
  for (std::size_t i = 0; i < fields.size(); ++i) {
    if (alignments_[i] != fields[i]->Alignment) return false;
  }
  return true;
}

void TIlvarRangeIndex::Build(const TIlvarCursor& store, const std::vector<TIlvarField*>& fields) {
  Clear();
  const int count = store.HandleCount();
  ordered_.reserve(static_cast<std::size_t>(count));
  for (int i = 0; i < count; ++i) {
    TIlvarRecordHandle* handle = store.HandleAt(i);
    if (handle->State == rsDeleted || handle->State == rsPurged) continue;
    (HoldsNaN(*handle, fields) ? unordered_ : ordered_).push_back({handle, i});
  }
  fields_ = fields;
  // Equal keys keep their store order, so a range of one key value comes out
  // in store order as it stands.
  std::sort(ordered_.begin(), ordered_.end(),
            [this](const TEntry& a, const TEntry& b) { return Before(a, b); });
  store_ = &store;
  stamp_ = store.ChangeStamp();
  for (const TIlvarField* field : fields) alignments_.push_back(field->Alignment);
}

bool TIlvarRangeIndex::Before(const TEntry& a, const TEntry& b) const {
  const int rc = CompareRecordKeys(a.Handle->Data, b.Handle->Data, fields_, -1);
  return rc != 0 ? rc < 0 : a.Place < b.Place;
}

void TIlvarRangeIndex::RecordChanged(const TIlvarCursor& store, std::uint64_t before,
                                     TIlvarRecordHandle* handle) {
  if (store_ != &store || stamp_ != before || handle == nullptr) return;
  const int place = handle->Place;
  if (place < 0 || place >= store.HandleCount() || store.HandleAt(place) != handle) {
    Clear();
    return;
  }
  // The entry is found by its handle: its key may be the one just replaced.
  const auto same = [handle](const TEntry& e) { return e.Handle == handle; };
  auto old = std::find_if(ordered_.begin(), ordered_.end(), same);
  if (old != ordered_.end()) {
    ordered_.erase(old);
  } else {
    unordered_.erase(std::remove_if(unordered_.begin(), unordered_.end(), same), unordered_.end());
  }
  if (handle->State != rsDeleted && handle->State != rsPurged) {
    const TEntry entry{handle, place};
    if (HoldsNaN(*handle, fields_)) {
      const auto at =
          std::lower_bound(unordered_.begin(), unordered_.end(), entry,
                           [](const TEntry& a, const TEntry& b) { return a.Place < b.Place; });
      unordered_.insert(at, entry);
    } else {
      const auto at =
          std::lower_bound(ordered_.begin(), ordered_.end(), entry,
                           [this](const TEntry& a, const TEntry& b) { return Before(a, b); });
      ordered_.insert(at, entry);
    }
  }
  stamp_ = store.ChangeStamp();
}

void TIlvarRangeIndex::RecordsInRange(const TIlvarCursor& store,
                                      const std::vector<TIlvarField*>& fields,
                                      const std::uint8_t* start, int start_count,
                                      const std::uint8_t* end, int end_count,
                                      std::vector<TIlvarRecordHandle*>& records) {
  if (!IsCurrent(store, fields)) Build(store, fields);
  auto in_range = [&](const TIlvarRecordHandle* handle) {
    return CompareRecordKeys(handle->Data, start, fields, start_count) >= 0 &&
           CompareRecordKeys(handle->Data, end, fields, end_count) <= 0;
  };
  // The order is lexicographic over every key field, so the records at or
  // after the start on a leading part of them form a tail of it, and those
  // at or before the end a head.
  const auto first = std::partition_point(ordered_.begin(), ordered_.end(), [&](const TEntry& e) {
    return CompareRecordKeys(e.Handle->Data, start, fields, start_count) < 0;
  });
  const auto last = std::partition_point(first, ordered_.end(), [&](const TEntry& e) {
    return CompareRecordKeys(e.Handle->Data, end, fields, end_count) <= 0;
  });
  std::vector<TEntry> found(first, last);
  // A range over several key values interleaves their store orders.
  const auto by_place = [](const TEntry& a, const TEntry& b) { return a.Place < b.Place; };
  if (!std::is_sorted(found.begin(), found.end(), by_place)) {
    std::sort(found.begin(), found.end(), by_place);
  }
  if (!unordered_.empty()) {
    std::vector<TEntry> loose;
    for (const TEntry& entry : unordered_) {
      if (in_range(entry.Handle)) loose.push_back(entry);
    }
    std::vector<TEntry> merged;
    merged.reserve(found.size() + loose.size());
    std::merge(found.begin(), found.end(), loose.begin(), loose.end(), std::back_inserter(merged),
               by_place);
    found.swap(merged);
  }
  records.reserve(records.size() + found.size());
  for (const TEntry& entry : found) records.push_back(entry.Handle);
}

}  // namespace ilvar
