// SPDX-License-Identifier: MIT
#pragma once

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "dataset/DataTypes.h"
#include "dataset/TDataSet.h"
#include "dataset/TDataSource.h"
#include "engine/IlvarTypes.h"
#include "engine/TIlvarCursor.h"
#include "engine/TIlvarMasterLink.h"
#include "engine/TIlvarRangeIndex.h"
#include "engine/TIlvarSortKeys.h"
#include "platform/Errors.h"
#include "platform/LargeBlock.h"
#include "platform/SmallSet.h"

namespace plat {
class TStream;
}

namespace ilvar {

// A save refused because the file it would replace is no longer the one the
// table was loaded from: another window or program wrote it since. The
// message is "File \"<name>\" has changed on disk since it was read".
class EIlvarFileChanged : public plat::EDatabaseError {
 public:
  using plat::EDatabaseError::EDatabaseError;
};

class TIlvarDataset;
class TIlvarDatabase;
class TIlvarTable;

// How the visible records are ordered and how a new record is placed.
enum TIlvarSortOption : std::uint8_t { vsoCaseInsensitive, vsoDescendSort, vsoInsertInOrder };
using TIlvarSortOptions = plat::TSmallSet<TIlvarSortOption>;

// Progress of a load or a save: the dataset and a percentage 0..100.
using TCallbackEvent = std::function<void(TIlvarDataset& sender, std::int32_t percent)>;

// The end of every record buffer. A buffer is laid out as
//   0 .. RecordSize-1          the record data, in the store's layout
//   RecordSize ..              the framework's calculated-field area
//   last kTrailerSize bytes    this trailer:
//     +0   Handle         pointer-sized: the store record (the bookmark)
//     +P   BookmarkFlag   1 byte, then 3 bytes of padding
//     +P+4 RecordNumber   int32: 1-based position in VisibleRecords, -1 when new
// where P is the pointer size (8 on a 64-bit build, so the trailer is 16
// bytes and the bookmark 8). The trailer may lie at any byte offset, so it is
// read and written through memcpy.
struct TIlvarBufferTrailer {
  TIlvarRecordHandle* Handle = nullptr;
  std::uint8_t BookmarkFlag = ds::bfCurrent;
  std::uint8_t Padding[3] = {0, 0, 0};
  std::int32_t RecordNumber = 0;
};
inline constexpr int kTrailerSize = static_cast<int>(sizeof(void*)) + 8;
static_assert(sizeof(TIlvarBufferTrailer) == kTrailerSize);
inline constexpr int kBookmarkSize = static_cast<int>(sizeof(TIlvarRecordHandle*));

// Key-field lists and key values of one role. KeyDescriptors and KeyFields
// name the same fields in the same order; KeyBuffer is a record data block of
// the store's layout holding the key values.
struct TIlvarKeySlot {
  std::uint8_t* KeyBuffer = nullptr;
  std::uint8_t SlotNumber = 0;
  std::vector<TIlvarField*> KeyDescriptors;
  std::vector<ds::TField*> KeyFields;
  int KeyFieldCount = 0;
};

// The records a dataset shows, in display order: references to store
// records. Kept as a gap buffer so that indexing stays O(1) while deleting or
// inserting one record after another at the same place (deleting every record
// in turn, placing new records in key order) costs O(1) each instead of
// shifting the whole list.
//
// A list of handles that stand one after another in memory (a table shown
// in store order just after its open: the store's loaded handles) may be
// kept as that run alone, its first handle and its count, without an entry
// per record; the list writes its entries out before anything changes it
// other than a delete at either end.
//
// After a sort the list may also keep the packed first key of each entry
// (TIlvarSortedKeys), for searches that then read a record only where keys
// tie. The keys hold for the store's data version they were made at; they
// follow deletions, and any other change of the list drops them.
class TIlvarHandleList {
 public:
  int Count() const { return static_cast<int>(items_.size()) - (gap_end_ - gap_start_); }
  bool Empty() const { return Count() == 0; }
  TIlvarRecordHandle* operator[](int index) const {
    if (run_ != nullptr) return run_ + index;
    return items_[Slot(index)];
  }
  // Empties the list and keeps its room.
  void Clear() {
    DropKeys();
    run_ = nullptr;
    gap_start_ = 0;
    gap_end_ = static_cast<int>(items_.size());
  }
  // Empties the list and gives its room back.
  void Release() {
    DropKeys();
    run_ = nullptr;
    decltype(items_)().swap(items_);
    gap_start_ = gap_end_ = 0;
  }
  // Makes the list the `count` handles from `first` on, in memory order,
  // holding no entry for them; its room goes back.
  void SetRun(TIlvarRecordHandle* first, int count) {
    Release();
    if (count > 0) {
      run_ = first;
      gap_start_ = count;
    }
  }
  // Whether the list is kept as a run of handles (SetRun).
  bool IsRun() const { return run_ != nullptr; }
  void Reserve(int capacity) {
    WriteOutRun();
    if (capacity <= static_cast<int>(items_.size())) return;
    DropKeys();
    MoveGap(Count());
    items_.resize(static_cast<std::size_t>(capacity));
    gap_end_ = capacity;
  }
  void Add(TIlvarRecordHandle* handle) { Insert(Count(), handle); }
  // Room for `count` entries after the last one, which the caller writes
  // before the list is read; Truncate gives back what it did not write.
  TIlvarRecordHandle** Extend(int count) {
    WriteOutRun();
    DropKeys();
    if (gap_end_ - gap_start_ < count) Reserve(Count() + count);
    MoveGap(Count());
    TIlvarRecordHandle** at = items_.data() + gap_start_;
    gap_start_ += count;
    return at;
  }
  // Drops the last `count` entries.
  void Truncate(int count) {
    WriteOutRun();
    DropKeys();
    MoveGap(Count());
    gap_start_ -= count;
  }
  void Insert(int index, TIlvarRecordHandle* handle) {
    WriteOutRun();
    DropKeys();
    if (gap_start_ == gap_end_) Reserve(std::max(16, static_cast<int>(items_.size()) * 2));
    MoveGap(index);
    items_[static_cast<std::size_t>(gap_start_++)] = handle;
  }
  void Delete(int index) {
    DropSample();
    // A run loses its first or its last handle and stays a run (deleting
    // every record in turn from either end writes nothing).
    if (run_ != nullptr && (index == 0 || index == gap_start_ - 1)) {
      if (index == 0) ++run_;
      if (--gap_start_ == 0) run_ = nullptr;
      return;
    }
    WriteOutRun();
    MoveGap(index);
    ++gap_end_;
  }
  void Move(int from, int to) {
    TIlvarRecordHandle* handle = (*this)[from];
    Delete(from);
    Insert(to, handle);
  }
  // The first index from `start` on that holds `handle`, or -1.
  int IndexOf(const TIlvarRecordHandle* handle, int start = 0) const {
    const int count = Count();
    if (run_ != nullptr) {
      // Compared as addresses: a handle outside the run is not in it.
      const auto at = reinterpret_cast<std::uintptr_t>(handle);
      const auto first = reinterpret_cast<std::uintptr_t>(run_);
      if (at < first || (at - first) % sizeof(TIlvarRecordHandle) != 0) return -1;
      const std::uintptr_t index = (at - first) / sizeof(TIlvarRecordHandle);
      if (index >= static_cast<std::uintptr_t>(count)) return -1;
      return static_cast<int>(index) >= start ? static_cast<int>(index) : -1;
    }
    for (int i = std::max(start, 0); i < count; ++i) {
      if ((*this)[i] == handle) return i;
    }
    return -1;
  }
  // The entries as one contiguous array (the gap moves behind them).
  TIlvarRecordHandle** Contiguous() {
    WriteOutRun();
    MoveGap(Count());
    return items_.data();
  }

  // ---- Packed keys
  // Keeps `keys` (one per entry, in list order) for the first key field
  // `field` as it orders at `alignment`, with or without letter case.
  void SetKeys(TIlvarKeyVector&& keys, const TIlvarField* field, bool case_insensitive,
               bool place_ordered, std::uint64_t version) {
    WriteOutRun();
    DropKeys();
    if (keys.size() != static_cast<std::size_t>(Count())) return;
    MoveGap(Count());
    keys.resize(items_.size());
    keys_ = std::move(keys);
    key_field_ = field;
    key_alignment_ = field->Alignment;
    key_case_insensitive_ = case_insensitive;
    key_place_ordered_ = place_ordered;
    key_version_ = version;
  }
  // Whether keys are kept for `field` in that letter-case rule, still valid
  // at the store's `version`.
  bool HasKeys(const TIlvarField* field, bool case_insensitive, std::uint64_t version) const {
    return key_field_ != nullptr && key_field_ == field && key_alignment_ == field->Alignment &&
           key_case_insensitive_ == case_insensitive && key_version_ == version;
  }
  // Case-blind keys whose entries stand in the order of their collation
  // places (ComparePlaces).
  bool KeysPlaceOrdered() const { return key_place_ordered_; }
  // The field of the kept keys; null when none are kept.
  const TIlvarField* KeyField() const { return key_field_; }
  bool KeysCaseInsensitive() const { return key_case_insensitive_; }
  std::uint64_t KeyAt(int index) const { return keys_[Slot(index)]; }
  // For kept keys that stand in order (ascending, or descending): the first
  // index from `start` on whose key does not come before `key`; Count() when
  // there is none. Made at the first search, a sample of every 16th key, a
  // sample of every 16th of those and so on up to a level of at most 16
  // leave a search sixteen keys to look at on each level: two cache lines,
  // where halving the whole list or one large sample misses the cache at
  // nearly every step.
  int KeyLowerBound(int start, std::uint64_t key, bool descending) const {
    const int count = Count();
    if (sample_levels_ == 0 && count > 0) MakeSample();
    auto before = [&](std::uint64_t k) { return descending ? k > key : k < key; };
    // On each level the answer lies after the last entry of the level above
    // that comes before the key and no later than the next one: among the
    // sixteen entries from that last one on. Counted without branches, as a
    // search over random keys would mispredict every other step.
    std::size_t block = 0;
    for (int level = sample_levels_ - 1; level >= 0; --level) {
      const std::uint64_t* entries = sample_.data() + sample_start_[level];
      const std::size_t size = sample_size_[level];
      const std::size_t first = block == 0 ? 0 : (block - 1) * kSampleStride;
      std::size_t below = first;
      for (std::size_t i = first; i < first + kSampleStride; ++i) {
        below += static_cast<std::size_t>((i < size) & before(entries[i]));
      }
      block = below;
    }
    // The same among the keys themselves: a short run read in order.
    int lo = block == 0 ? 0 : static_cast<int>(block - 1) * kSampleStride + 1;
    const int hi = static_cast<int>(std::min<std::size_t>(count, block * kSampleStride));
    // The entries of that run are read next: fetched while its keys are.
    if (lo < count) {
      __builtin_prefetch(&items_[Slot(lo)]);
      __builtin_prefetch(&items_[Slot(std::max(lo, hi - 1))]);
    }
    int below = lo;
    for (int i = lo; i < hi; ++i) below += before(KeyAt(i)) ? 1 : 0;
    return std::max(below, start);
  }
  // The end of the run of entries from `first` on whose key is `key`.
  int KeyRunEnd(int first, std::uint64_t key, bool descending) const {
    if (first >= Count() || KeyAt(first) != key) return first;
    const std::uint64_t last = descending ? 0 : ~std::uint64_t{0};
    // Most runs are one entry long.
    const int count = Count();
    int end = first + 1;
    while (end < count && end < first + 4 && KeyAt(end) == key) ++end;
    if (end == count || KeyAt(end) != key) return end;
    if (key == last) return count;
    return KeyLowerBound(end, descending ? key - 1 : key + 1, descending);
  }
  // The keys stay valid across a change that left every key as it was.
  void RestampKeys(std::uint64_t version) {
    if (key_field_ != nullptr) key_version_ = version;
  }
  void DropKeys() {
    DropSample();
    if (key_field_ == nullptr) return;
    TIlvarKeyVector().swap(keys_);
    key_field_ = nullptr;
    key_place_ordered_ = false;
  }

 private:
  // The levels of KeyLowerBound's sample, level 0 every 16th key, each
  // level after it every 16th entry of the one before, the last of at most
  // 16 entries; each starts at a multiple of 16 entries and is padded to one.
  void MakeSample() const {
    const std::size_t count = static_cast<std::size_t>(Count());
    std::size_t size = count;
    std::size_t total = 0;
    int levels = 0;
    do {
      size = (size + kSampleStride - 1) / kSampleStride;
      sample_start_[levels] = total;
      sample_size_[levels] = size;
      total += (size + kSampleStride - 1) / kSampleStride * kSampleStride;
      ++levels;
    } while (size > static_cast<std::size_t>(kSampleStride));
    sample_.assign(total, 0);
    for (std::size_t j = 0; j < sample_size_[0]; ++j) {
      sample_[j] = KeyAt(static_cast<int>(j * kSampleStride));
    }
    for (int level = 1; level < levels; ++level) {
      const std::uint64_t* below = sample_.data() + sample_start_[level - 1];
      std::uint64_t* entries = sample_.data() + sample_start_[level];
      for (std::size_t j = 0; j < sample_size_[level]; ++j) entries[j] = below[j * kSampleStride];
    }
    sample_levels_ = levels;
  }
  void DropSample() {
    sample_levels_ = 0;
    sample_.clear();
  }
  // Gives a run its entries, so that the list can change as any other. The
  // entries are made before the run is let go of: a list that cannot have
  // them stays the run it was.
  void WriteOutRun() {
    if (run_ == nullptr) return;
    const int count = Count();
    decltype(items_) items(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i) items[static_cast<std::size_t>(i)] = run_ + i;
    Release();
    items_.swap(items);
    gap_start_ = gap_end_ = count;
  }
  std::size_t Slot(int index) const {
    return static_cast<std::size_t>(index < gap_start_ ? index : index + gap_end_ - gap_start_);
  }
  void MoveGap(int position) {
    MoveGapOf(items_.data(), position);
    if (key_field_ != nullptr) MoveGapOf(keys_.data(), position);
    if (position < gap_start_) {
      const int moved = gap_start_ - position;
      gap_start_ -= moved;
      gap_end_ -= moved;
    } else if (position > gap_start_) {
      const int moved = position - gap_start_;
      gap_start_ += moved;
      gap_end_ += moved;
    }
  }
  // Moves the entries of one parallel array; the gap itself moves after.
  template <typename T>
  void MoveGapOf(T* items, int position) const {
    if (position < gap_start_) {
      const int moved = gap_start_ - position;
      std::memmove(items + gap_end_ - moved, items + position, sizeof(*items) * moved);
    } else if (position > gap_start_) {
      const int moved = position - gap_start_;
      std::memmove(items + gap_start_, items + gap_end_, sizeof(*items) * moved);
    }
  }

  // Entries in the gap are never read, so growing the list leaves them
  // unwritten: a million-record list costs one pass, not two.
  std::vector<TIlvarRecordHandle*, plat::TLargeAllocator<TIlvarRecordHandle*, plat::TBlockUse::Table>>
      items_;
  int gap_start_ = 0;
  int gap_end_ = 0;
  // Non-null: the list is the handles from run_ on, and items_ is empty;
  // gap_start_ then holds their count and gap_end_ 0, so that Count() reads
  // the same in either form.
  TIlvarRecordHandle* run_ = nullptr;
  TIlvarKeyVector keys_;
  const TIlvarField* key_field_ = nullptr;  // null: no keys kept
  std::uint8_t key_alignment_ = 0;
  bool key_case_insensitive_ = false;
  bool key_place_ordered_ = false;
  std::uint64_t key_version_ = 0;
  static constexpr int kSampleStride = 16;
  // Levels enough for 2^31 entries.
  static constexpr int kSampleLevels = 8;
  mutable TIlvarKeyVector sample_;
  mutable int sample_levels_ = 0;  // 0: no sample made
  mutable std::array<std::size_t, kSampleLevels> sample_start_{};
  mutable std::array<std::size_t, kSampleLevels> sample_size_{};
};

// The engine's dataset: the framework's view of a table held whole in memory
// by a record store. It holds no record data of its own, only VisibleRecords
// (the store records it shows, in display order) and CurrentIndex (-1 before
// the first, Count() after the last). Every framework record buffer holds a
// private copy of one store record and a trailer pointing back to it.
//
// Abstract: a table component supplies where the store comes from
// (OpenByLoadMode), where it is saved (SaveChanges) and how it is released
// (ReleaseStore). The most derived class calls Destroy() in its destructor,
// while its overrides still exist.
//
// Errors are database errors with the component's name in front.
class TIlvarDataset : public ds::TDataSet {
 public:
  // Index numbers of the four key slots.
  static constexpr int IndexKey = 0;
  static constexpr int SearchKey = 1;
  static constexpr int RangeStart = 2;
  static constexpr int RangeEnd = 3;

  TIlvarDataset();
  ~TIlvarDataset() override;

  // ---- Published properties
  TIlvarDatabase* Database() const { return database_; }
  // A different database closes the dataset first.
  virtual void SetDatabase(TIlvarDatabase* database);
  const std::string& IndexFieldNames() const { return index_field_names_; }
  // Prepares the index slot again and rebuilds the visible records, keeping
  // the current record. "There are calc or BLOB fields in list of key fields"
  // (the new text is kept).
  void SetIndexFieldNames(const std::string& names);
  // The master's link fields, paired by position with RangeFieldNames.
  std::string MasterFields() const;
  void SetMasterFields(const std::string& names);
  ds::TDataSource* MasterSource() const { return MasterLink ? MasterLink->DataSource() : nullptr; }
  // "Circular data link" when the source's chain of masters leads back to
  // this dataset; "Use only TIlvarDataset descendants for master-detail
  // relationship" when its dataset is of another kind. A refused source is
  // not assigned: the link keeps the source it had.
  void SetMasterSource(ds::TDataSource* source);
  const std::string& Notes() const { return notes_; }
  void SetNotes(const std::string& notes) { notes_ = notes; }
  bool PartialOpen() const { return partial_open_; }
  void SetPartialOpen(bool value) { partial_open_ = value; }
  const std::string& RangeFieldNames() const { return range_field_names_; }
  void SetRangeFieldNames(const std::string& names);
  bool ReadOnly() const { return read_only_; }
  // Finishes a pending edit first when the dataset is active.
  void SetReadOnly(bool value);
  TIlvarSaveOptions SaveOptions() const { return save_options_; }
  void SetSaveOptions(TIlvarSaveOptions options) { save_options_ = options; }
  TIlvarSortOptions SortOptions() const { return sort_options_; }
  // Rebuilds the visible records when active, keeping the current record.
  void SetSortOptions(TIlvarSortOptions options);
  const std::string& UniqueFieldNames() const { return unique_field_names_; }
  void SetUniqueFieldNames(const std::string& names) { unique_field_names_ = names; }
  // "IlvarDB Engine v5.8"; assigning is accepted and changes nothing.
  std::string Version() const;
  void SetVersion(const std::string& text);

  // Fires when the unsaved-change count goes from 0 to 1, when a cancel
  // brings it back to 0, and on every revert or commit that runs.
  TDataSetNotifyEvent OnNeedToSaveChange;
  TCallbackEvent OnCallback;

  // ---- Engine operations
  virtual void SetAuxText(const std::string& text);
  // Posts a pending edit, then saves the table (SaveChanges).
  virtual void PostAndSave();
  // Undo, or accept as the new baseline, every unsaved change; both run only
  // when the dataset is active and has unsaved changes. A pending edit is
  // cancelled by a revert and finished (posted, or cancelled when unmodified)
  // before a commit, so that it becomes part of the baseline.
  virtual void RevertChanges();
  virtual void CommitChanges();
  bool NeedToSave() const { return ChangeCount > 0; }
  // "Cannot do this operation on closed dataset" without a loaded store.
  void CheckOpen() const;
  int CloneCount() const { return static_cast<int>(Clones.size()); }
  void DoCallback(int percent);

  // Loading, saving and clones (table layer).
  void LoadFromStream(plat::TStream& stream, bool keep_stream);
  // Raises EIlvarFileChanged when the file is the one the table was loaded
  // from and it changed since (unless `overwrite_changed`), and the save's
  // other failures as a database error.
  void SaveToFile(const std::string& file_name, bool overwrite_changed = false);
  void AttachClone(TIlvarTable* table);
  void DetachClone(TIlvarTable* table);
  // Tells every other dataset on the same store (its source, the source's
  // clones, theirs) of a change made through this one: purged records leave
  // their lists, and changed keys end their known key order.
  void SharedStoreChanged(bool keys_changed, bool records_purged);

  // Ranges and key texts (search layer).
  static std::string GetKeyText(ds::TDataSet& dataset, const std::string& field_names);
  void SetRange(const std::string& start_text, const std::string& end_text);
  void ApplyRange();
  void CancelRange();

  // The master link's two notifications (master-detail layer): follow the
  // master's current link values with a range (a pending edit is finished
  // first), or show every record again.
  void MasterRecordChanged();
  void MasterInactive();

  // ---- Field access
  // The buffer the current state reads and writes; false when it has none.
  bool GetStateBuffer(ds::TRecordBuffer& buffer) const;
  // Offset of the slot of a 1-based field number in the record data.
  int FieldOffset(int field_no) const;
  // Never raises: a missing store or buffer reads as no value.
  bool GetFieldData(ds::TField* field, void* buffer) override;
  bool GetFieldData(int field_no, void* buffer) override;
  // "Table is not in edit or insert mode", "Cannot edit CalcFields",
  // "Field '%s' is read only!"; an AutoInc field ignores the value.
  void SetFieldData(ds::TField* field, const void* buffer) override;
  std::unique_ptr<plat::TStream> CreateBlobStream(ds::TField* field,
                                                  ds::TBlobStreamMode mode) override;

  // ---- Framework operations
  void SetRecNo(int value) override;
  void SetFiltered(bool value) override;
  bool BookmarkValid(const ds::TBookmark& bookmark) override;
  int CompareBookmarks(const ds::TBookmark& b1, const ds::TBookmark& b2) override;
  ds::TUpdateStatus UpdateStatus() override;
  ds::TDataSource* GetDataSource() const override { return MasterSource(); }
  // The quick search (binary where the key order allows) without options, a
  // scan through the field objects with them. Lookup leaves the position.
  bool Locate(const std::string& key_fields, const plat::TVariant& key_values,
              ds::TLocateOptions options) override;
  plat::TVariant Lookup(const std::string& key_fields, const plat::TVariant& key_values,
                        const std::string& result_fields) override;

 protected:
  // ---- Supplied by the table component
  // Leaves a loaded Store (creating it on the first load) or raises.
  virtual void OpenByLoadMode() = 0;
  // Writes the table back when it has unsaved changes.
  virtual void SaveChanges() = 0;
  // Frees Store unless it is borrowed from another dataset.
  virtual void ReleaseStore() = 0;

  // The engine's destruction: close, then ReleaseStore. A close refused
  // (open clones, or a before-close event that raises) is shown, not raised;
  // the clones are let go and the dataset is closed all the same, without
  // that event.
  void Destroy();

  // ---- Framework hooks
  ds::TRecordBuffer AllocRecordBuffer() override;
  void FreeRecordBuffer(ds::TRecordBuffer& buffer) override;
  // "Number of records is equal to 0" for a bad position with do_check.
  ds::TGetResult GetRecord(ds::TRecordBuffer buffer, ds::TGetMode mode, bool do_check) override;
  void InternalFirst() override { CurrentIndex = -1; }
  void InternalLast() override { CurrentIndex = VisibleRecords.Count(); }
  void InternalSetToRecord(ds::TRecordBuffer buffer) override;
  void InternalGotoBookmark(const std::uint8_t* bookmark) override;
  void InternalInitRecord(ds::TRecordBuffer buffer) override;
  void GetBookmarkData(ds::TRecordBuffer buffer, std::uint8_t* data) override;
  void SetBookmarkData(ds::TRecordBuffer buffer, const std::uint8_t* data) override;
  ds::TBookmarkFlag GetBookmarkFlag(ds::TRecordBuffer buffer) override;
  void SetBookmarkFlag(ds::TRecordBuffer buffer, ds::TBookmarkFlag flag) override;
  void InternalPost() override;
  void InternalDelete() override;
  void InternalAddRecord(ds::TRecordBuffer buffer, bool append) override;
  void InternalCancel() override;
  void InternalOpen() override;
  // "Cloned tables are not closed before source dataset is closed!"
  void InternalClose() override;
  void InternalInitFieldDefs() override;
  // Saves unsaved changes, reloads and finds the record again by
  // UniqueFieldNames.
  void InternalRefresh() override;
  bool IsCursorOpen() const override;
  void InternalHandleException(const std::exception& error) override;
  void ClearCalcFields(ds::TRecordBuffer buffer) override;
  int GetRecordSize() const override { return RecordSize; }
  int GetRecordCount() const override { return VisibleRecords.Count(); }
  int GetRecNo() const override;
  bool GetCanModify() const override;
  // "Read-only record cannot be changed"; a record the store cannot back up
  // aborts the edit silently.
  void DoBeforeEdit() override;
  // "You have read only access, you can not add records!"
  void DoBeforeInsert() override;
  // "Read-only record cannot be deleted"
  void DoBeforeDelete() override;
  void DoOnNewRecord() override;

  // ---- Key order, sorting and filtering
  // Clears the slot's values and rebuilds its field lists from the names of
  // its role (field_names serves the search slot only).
  TIlvarKeySlot& PrepareKeySlot(TIlvarKeySlot& slot, const std::string& field_names = {});
  void CreateKeySlots();
  void FreeKeySlots();
  // Fills VisibleRecords from the store (range, filter, sort).
  // reset_position false keeps the current record when it is still visible.
  void RebuildVisibleRecords(bool reset_position);
  // The first store handle when the store's handles stand one after another
  // in memory in store order (HandleAt(i) is the first plus i) and none is
  // deleted or purged; null otherwise.
  TIlvarRecordHandle* StoreRun();
  // Moves the new last record to its key position when the sort options ask
  // for it. True when the list is still in key order afterwards (the record
  // was placed, or belongs at the end).
  bool PlaceInsertedRecord();
  bool RecordInRange(const TIlvarRecordHandle* handle) const;
  // Sets the range to the master's current link values while the master
  // link is active; applies it at once only on an open dataset, otherwise
  // the open's or the refresh's own rebuild does.
  void ApplyMasterRange();
  // The store records in the active range, in store order, found through
  // the detail's range index; false when the index does not serve (no
  // active master link, no range, no range fields), and the rebuild then
  // passes over the whole store.
  bool MasterRangeCandidates(std::vector<TIlvarRecordHandle*>& records);

  // ---- Key values (search layer)
  void TextToFieldValue(std::uint8_t* slot, const std::string& text, const TIlvarField& descriptor);
  void SetKeyText(TIlvarKeySlot& slot, const std::string& text);
  int FindKeyIndex(int start_index, bool use_binary_search);
  bool CanSearchSorted(const std::string& field_names) const;
  bool LocateRecord(const std::string& key_fields, const plat::TVariant& key_values,
                    ds::TLocateOptions options, bool from_start);
  // The scan of a case-blind search of one text, done by binary search where
  // the visible list is known to stand in collation-place order: false when
  // that is not known (the caller scans); otherwise `found` is the first
  // index from `start` on whose record `matches`, or -1.
  bool LocateByPlaces(const TIlvarKeySlot& slot, const plat::TVariant& key_values,
                      ds::TLocateOptions options, int start,
                      const std::function<bool()>& matches, int& found);

  // ---- Editing
  // "Error saving new record: " / "Error saving record: " + the store's message.
  void PostNewRecord(ds::TRecordBuffer buffer);
  void PostChangedRecord(ds::TRecordBuffer buffer);

  // ---- Buffers
  TIlvarBufferTrailer Trailer(ds::TRecordBuffer buffer) const;
  void SetTrailer(ds::TRecordBuffer buffer, const TIlvarBufferTrailer& trailer) const;
  // Index in VisibleRecords of a record, trying the remembered position and
  // its neighbours and the current index before searching; -1 when hidden.
  int FindVisible(const TIlvarRecordHandle* handle, std::int32_t record_number) const;

  // ---- State, in the engine's terms
  std::uint16_t RecordSize = 0;
  std::uint16_t RecordBufferSize = 0;
  std::int32_t CurrentIndex = -1;
  TIlvarHandleList VisibleRecords;
  std::string AuxText;
  bool OpenComplete = false;
  bool RangeActive = false;
  TIlvarRecordHandle* FilterRecord = nullptr;
  std::vector<TIlvarTable*> Clones;
  // The link to the master, owned; made with the dataset.
  std::unique_ptr<TIlvarMasterLink> MasterLink;
  // The records ordered by the range fields, for a detail that follows a master.
  TIlvarRangeIndex RangeIndex;
  std::int32_t OpenTime = 0;
  std::int32_t LoadedSize = 0;
  bool InKeyOrder = false;
  plat::TStream* LoadStream = nullptr;  // not owned
  std::array<std::unique_ptr<TIlvarKeySlot>, 4> KeySlots;
  TIlvarKeySlot* ActiveKeySlot = nullptr;
  std::int32_t ChangeCount = 0;
  TIlvarCursor* Store = nullptr;  // owned unless borrowed (ReleaseStore decides)


  // The dsFilter state for one pass over store records; the state and
  // FilterRecord come back however the pass ends.
  class TFilterPass {
   public:
    explicit TFilterPass(TIlvarDataset& dataset)
        : dataset_(dataset), previous_(dataset.SetTempState(ds::dsFilter)) {}
    ~TFilterPass() {
      dataset_.FilterRecord = nullptr;
      dataset_.RestoreState(previous_);
    }
    TFilterPass(const TFilterPass&) = delete;
    TFilterPass& operator=(const TFilterPass&) = delete;

   private:
    TIlvarDataset& dataset_;
    ds::TDataSetState previous_;
  };

 private:
  void RaiseChangeCount();
  void LowerChangeCount();
  // The database's lists of open and changed datasets.
  void DatabaseRegisterOpen();
  void DatabaseUnregisterOpen();
  void DatabaseMarkChanged();
  void DatabaseClearChanged();
  void SetFloatDisplayFormats();

  std::string notes_;
  bool read_only_ = false;
  std::string index_field_names_;
  std::string range_field_names_;
  std::string unique_field_names_;
  bool partial_open_ = false;
  TIlvarSortOptions sort_options_;
  TIlvarSaveOptions save_options_;
  TIlvarDatabase* database_ = nullptr;

  // The record of the pending edit and whether it was unchanged when the
  // edit began: a cancel reverts only such a record, so changes posted
  // before the edit survive it.
  TIlvarRecordHandle* edit_handle_ = nullptr;
  bool edit_began_unchanged_ = false;
  // The store's ChangeStamp at which its handles were last known to be such
  // a run (StoreRun); 0: not known.
  std::uint64_t run_stamp_ = 0;
  // Set while the dataset follows its master, so that a circle of masters
  // made behind the link's back cannot follow itself without end.
  bool following_master_ = false;
};

}  // namespace ilvar
