// SPDX-License-Identifier: MIT
#include "engine/TIlvarCursor.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <stdexcept>
#include <utility>

#include "engine/IlvarConst.h"
#include "engine/RecordValues.h"
#include "platform/Errors.h"
#include "platform/LargeBlock.h"
#include "platform/Parallel.h"
#include "platform/LocaleText.h"

namespace ilvar {

TIlvarCursor::TIlvarCursor() {
  MarkChanged();
  Parallel.Workers = plat::ParallelWorkers();
}

// ---- The record list

TIlvarRecordList::~TIlvarRecordList() { Clear(); }

void TIlvarRecordList::ReserveLoaded(std::size_t capacity) {
  if (!empty() || loaded_ != nullptr) throw std::logic_error("loaded handles reserved twice");
  loaded_ = static_cast<TIlvarRecordHandle*>(
      plat::AllocateLarge(capacity * sizeof(TIlvarRecordHandle), plat::TBlockFill::Any,
                          plat::TBlockUse::Table));
  loaded_capacity_ = capacity;
}

TIlvarRecordHandle& TIlvarRecordList::Append() {
  // Room first, so that the handle never stands outside the order.
  if (ordered_ && order_.size() == order_.capacity()) order_.reserve(order_.size() * 2 + 16);
  TIlvarRecordHandle& handle = added_.emplace_back();
  if (ordered_) order_.push_back(&handle);
  return handle;
}

void TIlvarRecordList::Set(std::size_t index, TIlvarRecordHandle* handle) {
  if (!ordered_) {
    std::vector<TIlvarRecordHandle*> order(size());
    for (std::size_t i = 0; i < order.size(); ++i) order[i] = (*this)[i];
    order_ = std::move(order);
    ordered_ = true;
  }
  order_[index] = handle;
}

void TIlvarRecordList::Clear() {
  std::vector<TIlvarRecordHandle*>().swap(order_);
  ordered_ = false;
  added_.clear();
  // Handles are trivially destroyed: their memory goes as a whole.
  plat::FreeLarge(loaded_, loaded_capacity_ * sizeof(TIlvarRecordHandle));
  loaded_ = nullptr;
  loaded_count_ = 0;
  loaded_capacity_ = 0;
}

// ---- The backups

TIlvarBackups::TGroup* TIlvarBackups::GroupOf(const TIlvarRecordHandle* handle, bool make) {
  const std::uintptr_t key = GroupKey(handle);
  if (last_group_ != nullptr && last_key_ == key) return last_group_;
  TGroup* group = nullptr;
  if (make) {
    std::unique_ptr<TGroup>& slot = groups_[key];
    if (slot == nullptr) slot = std::make_unique<TGroup>();
    group = slot.get();
  } else {
    const auto found = groups_.find(key);
    if (found == groups_.end()) return nullptr;
    group = found->second.get();
  }
  last_key_ = key;
  last_group_ = group;
  return group;
}

std::uint8_t* TIlvarBackups::Find(const TIlvarRecordHandle* handle) const {
  const auto found = groups_.find(GroupKey(handle));
  return found == groups_.end() ? nullptr : found->second->Slots[SlotOf(handle)];
}

void TIlvarBackups::Add(const TIlvarRecordHandle* handle, std::uint8_t* backup) {
  TGroup* group = GroupOf(handle, true);
  std::uint8_t*& slot = group->Slots[SlotOf(handle)];
  if (slot == nullptr) ++group->Count;
  slot = backup;
}

std::uint8_t* TIlvarBackups::Take(const TIlvarRecordHandle* handle) {
  TGroup* group = GroupOf(handle, false);
  if (group == nullptr) return nullptr;
  std::uint8_t* const backup = std::exchange(group->Slots[SlotOf(handle)], nullptr);
  if (backup != nullptr && --group->Count == 0) {
    if (last_group_ == group) last_group_ = nullptr;
    groups_.erase(GroupKey(handle));
  }
  return backup;
}

void TIlvarCursor::MarkChanged() {
  // One sequence for every store, so that a store made where another was
  // freed never shows that one's stamp.
  static std::uint64_t last_stamp = 0;
  change_stamp_ = ++last_stamp;
}

void TIlvarCursor::MarkValuesChanged() {
  // One sequence for every store, as for the change stamp.
  static std::uint64_t last_version = 0;
  data_version_ = ++last_version;
}

TIlvarCursor::~TIlvarCursor() { Clear(); }

void TIlvarCursor::Clear() {
  MarkChanged();
  MarkValuesChanged();
  bool heap_values = false;
  for (const TIlvarField* field : field_list_) heap_values = heap_values || IsHeapType(field->FieldType);
  // The backups go first, every one the store keeps, whatever handle it is of.
  backups_.Release([this](std::uint8_t* backup) { FreeRecord(backup); });
  for (std::size_t index = records_.size(); index-- > 0;) {
    TIlvarRecordHandle* handle = records_[index];
    // A loaded record without heap values has nothing of its own to free.
    if (heap_values || !InLoadedBlock(handle->Data)) FreeRecord(handle->Data);
  }
  records_.Clear();
  plat::FreeLarge(loaded_block_, loaded_block_size_);
  loaded_block_ = nullptr;
  loaded_block_size_ = 0;
  file_notes_.clear();
  while (!fields_.empty()) fields_.pop_back();
  field_list_.clear();
  description_text_.clear();
  declared_field_count_ = 0;
  record_size_ = 0;
}

void TIlvarCursor::FreeRecordValues(std::uint8_t* data) const {
  if (data == nullptr) return;
  for (const TIlvarField* field : field_list_) {
    if (IsHeapType(field->FieldType)) FreeHeapValue(data + field->Offset);
  }
}

void TIlvarCursor::FreeRecord(std::uint8_t*& data) const {
  if (data == nullptr) return;
  FreeRecordValues(data);
  if (!InLoadedBlock(data)) std::free(data);
  data = nullptr;
}

void TIlvarCursor::CopyRecord(const std::uint8_t* source, std::uint8_t* target) const {
  if (source == target || source == nullptr || target == nullptr) return;
  for (const TIlvarField* field : field_list_) {
    const std::uint8_t* from = source + field->Offset;
    std::uint8_t* to = target + field->Offset;
    if (field->FieldType == TIlvarFieldType::String) {
      CopyStringValue(from, to);
    } else if (IsBlobType(field->FieldType)) {
      CopyBlobValue(from, to);
    } else {
      std::memcpy(to, from, field->DataSize);
    }
  }
}

std::uint8_t* TIlvarCursor::AllocRecord() const {
  return static_cast<std::uint8_t*>(AllocateZeroed(static_cast<std::size_t>(record_size_)));
}

TIlvarField* TIlvarCursor::FindDescriptor(std::string_view name) const {
  // One pass, so that the first field in table order wins.
  for (TIlvarField* field : field_list_) {
    if (plat::AnsiSameName(field->Name, name)) return field;
  }
  return nullptr;
}

TIlvarField* TIlvarCursor::DescriptorAt(int index) const {
  if (index < 0 || index >= DescriptorCount()) return nullptr;
  return field_list_[static_cast<std::size_t>(index)];
}

TIlvarRecordHandle* TIlvarCursor::HandleAt(int index) const {
  if (index < 0 || index >= HandleCount()) {
    throw plat::EListError(plat::Format("List index out of bounds (%d)", index));
  }
  return records_[static_cast<std::size_t>(index)];
}

int TIlvarCursor::CopyLiveHandles(TIlvarRecordHandle** out) const {
  const std::size_t total = records_.size();
  // Each worker writes the live handles of its share where the share
  // starts; the shares then close up, which moves nothing when no record is
  // gone. A handle copied costs about a quarter of a record loaded.
  const int workers = Parallel.WorkersFor(total / 4);
  const std::size_t share =
      (total + static_cast<std::size_t>(workers) - 1) / static_cast<std::size_t>(workers);
  std::vector<std::size_t> written(static_cast<std::size_t>(workers), 0);
  plat::RunParallel(workers, [&](int worker) {
    const std::size_t begin = std::min(total, share * static_cast<std::size_t>(worker));
    const std::size_t end = std::min(total, begin + share);
    std::size_t count = begin;
    for (std::size_t index = begin; index < end; ++index) {
      TIlvarRecordHandle* handle = records_[index];
      out[count] = handle;
      count += handle->State != rsDeleted && handle->State != rsPurged ? 1 : 0;
    }
    written[static_cast<std::size_t>(worker)] = count - begin;
  });
  std::size_t count = 0;
  for (int worker = 0; worker < workers; ++worker) {
    const std::size_t begin = std::min(total, share * static_cast<std::size_t>(worker));
    const std::size_t n = written[static_cast<std::size_t>(worker)];
    if (count != begin) std::memmove(out + count, out + begin, n * sizeof *out);
    count += n;
  }
  return static_cast<int>(count);
}

std::int64_t TIlvarCursor::FindHandle(const TIlvarRecordHandle* handle) const {
  if (handle == nullptr) return -1;
  const std::size_t place = static_cast<std::size_t>(handle->Place);
  if (handle->Place >= 0 && place < records_.size() && records_[place] == handle) {
    return handle->Place;
  }
  // A handle of another store, or one that was never stored.
  for (std::size_t index = 0; index < records_.size(); ++index) {
    if (records_[index] == handle) return static_cast<std::int64_t>(index);
  }
  return -1;
}

bool TIlvarCursor::CheckLiveHandle(const TIlvarRecordHandle* handle,
                                   std::string& message) const {
  // Membership is checked before the state counts, so a handle of another
  // store is refused. The handle itself must be alive: its Place is read.
  if (FindHandle(handle) < 0) {
    message = kMsgRecordNotFound;
    return false;
  }
  if (handle->State == rsDeleted || handle->State == rsPurged) {
    message = kMsgRecordDeleted;
    return false;
  }
  return true;
}

bool TIlvarCursor::BackupRecord(TIlvarRecordHandle* handle) {
  if (handle == nullptr || handle->State == rsDeleted || handle->State == rsPurged) return false;
  if (handle->HasBackup) return true;
  std::uint8_t* backup = AllocRecord();
  try {
    CopyRecord(handle->Data, backup);
    backups_.Add(handle, backup);
  } catch (...) {
    FreeRecord(backup);
    throw;
  }
  handle->HasBackup = true;
  return true;
}

void TIlvarCursor::DropBackup(TIlvarRecordHandle* handle) {
  if (!handle->HasBackup) return;
  handle->HasBackup = false;
  std::uint8_t* backup = backups_.Take(handle);
  FreeRecord(backup);
}

bool TIlvarCursor::PostRecord(const std::uint8_t* source, TIlvarRecordHandle* handle,
                              std::string& message) {
  message.clear();
  MarkChanged();
  if (handle != nullptr) {
    if (!CheckLiveHandle(handle, message)) return false;
    if (handle->State == rsUnchanged) handle->State = rsModified;
  } else {
    std::uint8_t* data = AllocRecord();
    try {
      handle = &records_.Append();
    } catch (...) {
      FreeRecord(data);
      throw;
    }
    handle->Data = data;
    handle->State = rsInserted;
    handle->Place = static_cast<std::int32_t>(records_.size() - 1);
  }
  MarkValuesChanged();
  CopyRecord(source, handle->Data);
  CalcStoredSize(handle);
  return true;
}

void TIlvarCursor::Purge(TIlvarRecordHandle* handle) {
  MarkChanged();
  MarkValuesChanged();
  handle->State = rsPurged;
  DropBackup(handle);
  FreeRecord(handle->Data);
}

bool TIlvarCursor::DeleteRecord(TIlvarRecordHandle* handle, std::string& message) {
  message.clear();
  if (!CheckLiveHandle(handle, message)) return false;
  MarkChanged();
  if (handle->State == rsInserted) {
    Purge(handle);
  } else {
    handle->State = rsDeleted;
  }
  return true;
}

void TIlvarCursor::RevertRecord(TIlvarRecordHandle* handle) {
  if (handle == nullptr || handle->State == rsPurged) return;
  MarkChanged();
  MarkValuesChanged();
  if (handle->HasBackup) {
    handle->HasBackup = false;
    // The backup's values move into the record's own block, which stays
    // where it is (RecordData relies on it); nothing is copied, so nothing
    // can fail half-way.
    if (std::uint8_t* backup = backups_.Take(handle)) {
      FreeRecordValues(handle->Data);
      std::memcpy(handle->Data, backup, static_cast<std::size_t>(record_size_));
      std::free(backup);
    }
  }
  handle->State = rsUnchanged;
  CalcStoredSize(handle);
}

void TIlvarCursor::RevertAll() {
  MarkValuesChanged();
  for (TIlvarRecordHandle* handle : records_) {
    switch (handle->State) {
      case rsModified:
      case rsDeleted:
        RevertRecord(handle);
        break;
      case rsInserted:
        Purge(handle);
        break;
      case rsUnchanged:
      case rsPurged:
        break;
    }
  }
}

void TIlvarCursor::CommitAll() {
  MarkValuesChanged();
  for (TIlvarRecordHandle* handle : records_) {
    switch (handle->State) {
      case rsDeleted:
        Purge(handle);
        break;
      case rsPurged:
        break;
      default:
        handle->State = rsUnchanged;
        handle->HasBackup = false;
        break;
    }
  }
  // Every backup left is of a record just made final; they go as a whole,
  // in no order of the records.
  backups_.Release([this](std::uint8_t* backup) { FreeRecord(backup); });
}

namespace {

bool IsTrimmed(char c) { return static_cast<unsigned char>(c) <= ' '; }

}  // namespace

void GetKeyDescriptors(const TIlvarCursor& store, std::vector<TIlvarField*>& list,
                       const std::string& field_names) {
  std::size_t start = 0;
  while (start <= field_names.size()) {
    std::size_t end = field_names.find(';', start);
    if (end == std::string::npos) end = field_names.size();
    std::size_t first = start;
    std::size_t last = end;
    while (first < last && IsTrimmed(field_names[first])) ++first;
    while (last > first && IsTrimmed(field_names[last - 1])) --last;
    // An empty item names no field, not a field without a name.
    if (last > first) {
      TIlvarField* field =
          store.FindDescriptor(std::string_view(field_names).substr(first, last - first));
      if (field != nullptr && !IsBlobType(field->FieldType)) list.push_back(field);
    }
    start = end + 1;
  }
}

int ProgressPercent(std::int64_t count, std::int64_t total) {
  if (total <= 0) return 0;
  const std::int64_t scaled = count * 100;
  std::int64_t percent = scaled / total;
  const std::int64_t twice_rest = (scaled % total) * 2;
  if (twice_rest > total || (twice_rest == total && percent % 2 != 0)) ++percent;
  return static_cast<int>(percent);
}

void TIlvarCursor::ReportProgress(std::int64_t count, std::int64_t total, int& last_percent) const {
  if (!OnProgress) return;
  const int percent = ProgressPercent(count, total);
  if (percent == last_percent) return;
  last_percent = percent;
  OnProgress(percent);
}

}  // namespace ilvar
