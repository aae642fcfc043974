// SPDX-License-Identifier: MIT
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "dataset/TField.h"
#include "engine/IlvarConst.h"
#include "engine/TIlvarCompare.h"
#include "engine/TIlvarDataset.h"
#include "engine/TIlvarSortKeys.h"
#include "platform/Parallel.h"

namespace ilvar {

TIlvarKeySlot& TIlvarDataset::PrepareKeySlot(TIlvarKeySlot& slot, const std::string& field_names) {
  // String values in the buffer are heap pointers, so they are released before the memset wipes
  // the reference to them.
  if (IsCursorOpen()) Store->FreeRecordValues(slot.KeyBuffer);
  std::memset(slot.KeyBuffer, 0, RecordSize);
  const std::string* names = &field_names;
  if (slot.SlotNumber == IndexKey) {
    names = &index_field_names_;
  } else if (slot.SlotNumber == RangeStart || slot.SlotNumber == RangeEnd) {
    names = &range_field_names_;
  }
  slot.KeyFields.clear();
  slot.KeyDescriptors.clear();
  slot.KeyFieldCount = 0;
  if (!names->empty() && IsCursorOpen()) {
    slot.KeyFields = GetFieldList(*names);
    GetKeyDescriptors(*Store, slot.KeyDescriptors, *names);
  }
  // A refused list leaves the slot without key fields, so that nothing sorts
  // or compares by the part of it that was accepted.
  auto refuse = [&] {
    slot.KeyFields.clear();
    slot.KeyDescriptors.clear();
    DatabaseError(kMsgBadKeyFields);
  };
  // A name that only one of the two lookups accepts shows as a difference in count, such as two
  // fields against one descriptor.
  if (slot.KeyFields.size() != slot.KeyDescriptors.size()) refuse();
  for (const ds::TField* field : slot.KeyFields) {
    // A calculated field with a store field's name would pass the count test.
    if (field->Calculated()) refuse();
  }
  for (std::size_t i = 0; i < slot.KeyFields.size(); ++i) {
    slot.KeyDescriptors[i]->Alignment = slot.KeyFields[i]->Alignment();
  }
  slot.KeyFieldCount = static_cast<int>(slot.KeyDescriptors.size());
  return slot;
}

void TIlvarDataset::CreateKeySlots() {
  try {
    for (int i = 0; i < static_cast<int>(KeySlots.size()); ++i) {
      auto slot = std::make_unique<TIlvarKeySlot>();
      slot->SlotNumber = static_cast<std::uint8_t>(i);
      slot->KeyBuffer =
          Store != nullptr ? Store->AllocRecord() : static_cast<std::uint8_t*>(std::calloc(1, 1));
      // Stored before it is prepared, so that if preparing throws, FreeKeySlots finds the slot and
      // releases its buffer.
      KeySlots[static_cast<std::size_t>(i)] = std::move(slot);
      PrepareKeySlot(*KeySlots[static_cast<std::size_t>(i)]);
    }
  } catch (...) {
    FreeKeySlots();
    throw;
  }
  RangeActive = false;
}

// The buffer goes back to the allocator that made it, chosen by the same test as in
// CreateKeySlots, so Store must not come or go in between.
void TIlvarDataset::FreeKeySlots() {
  for (auto& slot : KeySlots) {
    if (!slot) continue;
    if (Store != nullptr) {
      Store->FreeRecord(slot->KeyBuffer);
    } else {
      std::free(slot->KeyBuffer);
    }
    slot.reset();
  }
  ActiveKeySlot = nullptr;
}

void TIlvarDataset::RebuildVisibleRecords(bool reset_position) {
  TIlvarRecordHandle* remembered = nullptr;
  const bool open_complete = OpenComplete;
  if (open_complete) {
    CheckBrowseMode();
    if (!VisibleRecords.Empty()) {
      const int index = GetRecNo() - 1;
      if (index >= 0 && index < VisibleRecords.Count()) remembered = VisibleRecords[index];
    }
    DisableControls();
    try {
      DoBeforeScroll();
    } catch (...) {
      // A before-scroll that refuses leaves the list as it was.
      EnableControls();
      throw;
    }
  }
  const TIlvarKeySlot* index_slot = KeySlots[IndexKey].get();
  const bool sorting = index_slot != nullptr && !index_slot->KeyDescriptors.empty();
  try {
    VisibleRecords.Clear();
    // A detail that follows a master finds the records of its range through
    // its range index; they come in store order, as from the pass.
    std::vector<TIlvarRecordHandle*> candidates;
    const bool indexed = MasterRangeCandidates(candidates);
    const int total = indexed ? static_cast<int>(candidates.size()) : Store->HandleCount();
    const TFilterPass pass(*this);
    const bool filtering = Filtered() && static_cast<bool>(OnFilterRecord);
    // Every live record, as a table is shown after its open, comes in one
    // pass; otherwise each record is asked in turn.
    const bool every_live = !indexed && !RangeActive && !filtering;
    // Shown in store order, a table whose handles are all loaded ones, in
    // the order they were loaded, and all live is the run of those handles:
    // the list keeps the run instead of an entry for each.
    TIlvarRecordHandle* const run = every_live && !sorting ? StoreRun() : nullptr;
    if (run != nullptr) {
      VisibleRecords.SetRun(run, total);
    } else {
      VisibleRecords.Reserve(total);
    }
    if (every_live && !VisibleRecords.IsRun()) {
      TIlvarRecordHandle** out = VisibleRecords.Extend(total);
      VisibleRecords.Truncate(total - Store->CopyLiveHandles(out));
    }
    for (int i = 0; i < total && !every_live; ++i) {
      TIlvarRecordHandle* handle =
          indexed ? candidates[static_cast<std::size_t>(i)] : Store->HandleAt(i);
      if (handle->State == rsDeleted || handle->State == rsPurged) continue;
      if (RangeActive && !RecordInRange(handle)) continue;
      if (filtering) {
        FilterRecord = handle;
        bool accept = true;
        OnFilterRecord(*this, accept);
        if (!accept) continue;
      }
      VisibleRecords.Add(handle);
    }
  } catch (...) {
    CurrentIndex = -1;
    if (open_complete) EnableControls();
    throw;
  }
  if (sorting) {
    TIlvarSortContext context;
    context.KeyFields = index_slot->KeyDescriptors;
    context.CaseInsensitive = sort_options_.Contains(vsoCaseInsensitive);
    context.Descending = sort_options_.Contains(vsoDescendSort);
    TIlvarRecordHandle** items = VisibleRecords.Contiguous();
    TIlvarSortedKeys sorted;
    SortHandles(items, static_cast<std::size_t>(VisibleRecords.Count()), context, &sorted);
    if (!sorted.Keys.empty()) {
      VisibleRecords.SetKeys(std::move(sorted.Keys), context.KeyFields.front(),
                             context.CaseInsensitive, sorted.PlaceOrdered, Store->DataVersion());
    }
    InKeyOrder = true;
  }
  CurrentIndex = -1;
  if (open_complete) {
    CursorPosChanged();
    if (!VisibleRecords.Empty() && remembered != nullptr && !reset_position) {
      CurrentIndex = VisibleRecords.IndexOf(remembered);
    }
    try {
      Resync({});
      DoAfterScroll();
    } catch (...) {
      EnableControls();
      throw;
    }
    EnableControls();
  }
}

TIlvarRecordHandle* TIlvarDataset::StoreRun() {
  const int count = Store->HandleCount();
  if (count == 0) return nullptr;
  TIlvarRecordHandle* const first = Store->HandleAt(0);
  const auto base = reinterpret_cast<std::uintptr_t>(first);
  auto in_place = [&](int index, const TIlvarRecordHandle* handle) {
    return reinterpret_cast<std::uintptr_t>(handle) ==
           base + static_cast<std::uintptr_t>(index) * sizeof(TIlvarRecordHandle);
  };
  if (!in_place(count - 1, Store->HandleAt(count - 1))) return nullptr;
  // Known at once after a load (its handles are one array, in the order
  // they were loaded, none gone), or after a pass that found so while the
  // store has not changed since.
  if (Store->ChangeStamp() == run_stamp_) return first;
  // The pass reads every handle, as a copy of the live ones would: shared
  // out the same way.
  const std::size_t total = static_cast<std::size_t>(count);
  const int workers = Store->Parallel.WorkersFor(total / 4);
  std::vector<char> found(static_cast<std::size_t>(workers), 1);
  plat::RunParallel(workers, [&](int worker) {
    const auto [begin, end] = ShareOf(total, workers, worker);
    for (std::size_t i = begin; i < end; ++i) {
      const TIlvarRecordHandle* handle = Store->HandleAt(static_cast<int>(i));
      if (!in_place(static_cast<int>(i), handle) || handle->State == rsDeleted ||
          handle->State == rsPurged) {
        found[static_cast<std::size_t>(worker)] = 0;
        return;
      }
    }
  });
  if (std::find(found.begin(), found.end(), 0) != found.end()) return nullptr;
  run_stamp_ = Store->ChangeStamp();
  return first;
}

// Expects the new record as the last entry, where PostNewRecord put it. False means it stays there
// unplaced, and InternalPost then clears InKeyOrder.
bool TIlvarDataset::PlaceInsertedRecord() {
  if (index_field_names_.empty() || !InKeyOrder || !sort_options_.Contains(vsoInsertInOrder)) {
    return false;
  }
  std::vector<TIlvarField*> descriptors;
  GetKeyDescriptors(*Store, descriptors, index_field_names_);
  const int last = VisibleRecords.Count() - 1;
  const TIlvarRecordHandle* inserted = VisibleRecords[last];
  const bool descending = sort_options_.Contains(vsoDescendSort);
  // Finds the first entry that does not sort before the new one. For ascending keys 10, 20, 20, 30
  // and a new 20, mid is 1, then 0, and pos ends at 1, so the record goes ahead of its equals.
  int lo = 0;
  int hi = last - 1;
  int pos = -1;
  while (lo <= hi) {
    const int mid = (lo + hi) / 2;
    const int rc = CompareRecordKeys(VisibleRecords[mid]->Data, inserted->Data, descriptors, -1);
    if (descending ? rc > 0 : rc < 0) {
      lo = mid + 1;
    } else {
      hi = mid - 1;
      pos = mid;
    }
  }
  // A pos of -1 means that the new record belongs at the end, where it already is.
  if (pos >= 0) {
    VisibleRecords.Move(last, pos);
    CurrentIndex = pos;
  }
  return true;
}

// Both bounds are included: from 10 to 20, a key of 10 or 20 passes and 21 fails because e is
// positive. If either slot is missing, every record passes.
bool TIlvarDataset::RecordInRange(const TIlvarRecordHandle* handle) const {
  const TIlvarKeySlot* start = KeySlots[RangeStart].get();
  const TIlvarKeySlot* end = KeySlots[RangeEnd].get();
  if (start == nullptr || end == nullptr) return true;
  const int s = CompareRecordKeys(handle->Data, start->KeyBuffer, start->KeyDescriptors,
                                  start->KeyFieldCount);
  const int e =
      CompareRecordKeys(handle->Data, end->KeyBuffer, end->KeyDescriptors, end->KeyFieldCount);
  return s >= 0 && e <= 0;
}

void TIlvarDataset::SetIndexFieldNames(const std::string& names) {
  if (names == index_field_names_) return;
  index_field_names_ = names;
  // The list is in the order of the old names, not the new ones, until a
  // rebuild sorts it; a refused list never gets that far.
  InKeyOrder = false;
  if (Active()) {
    // The rebuild sorts by the slot's descriptors, so the slot is refreshed first.
    PrepareKeySlot(*KeySlots[IndexKey]);
    RebuildVisibleRecords(false);
  }
}

void TIlvarDataset::SetSortOptions(TIlvarSortOptions options) {
  sort_options_ = options;
  if (Active()) RebuildVisibleRecords(false);
}

void TIlvarDataset::SetFiltered(bool value) {
  if (Active()) {
    // A pending edit is finished under the old filter setting, before the flag changes and the
    // list is made again. First then gives up the position that the rebuild kept.
    CheckBrowseMode();
    ds::TDataSet::SetFiltered(value);
    RebuildVisibleRecords(false);
    First();
  } else {
    ds::TDataSet::SetFiltered(value);
  }
}

}  // namespace ilvar
