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
  // A deque does not move its elements when it grows at the end, so handle pointers given out
  // earlier stay valid.
  TIlvarRecordHandle& handle = added_.emplace_back();
  if (ordered_) order_.push_back(&handle);
  return handle;
}

void TIlvarRecordList::Set(std::size_t index, TIlvarRecordHandle* handle) {
  // The first reorder writes out the implicit order, loaded handles and then added ones, before
  // changing it. The flag is set only once the full array is in place, because operator[] reads
  // order_ as soon as the flag is true.
  if (!ordered_) {
    std::vector<TIlvarRecordHandle*> order(size());
    for (std::size_t i = 0; i < order.size(); ++i) order[i] = (*this)[i];
    order_ = std::move(order);
    ordered_ = true;
  }
  order_[index] = handle;
}

void TIlvarRecordList::Clear() {
  // Swapping with an empty vector releases the capacity too, which clear() would keep.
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

TIlvarBackups::TLeaf* TIlvarBackups::LeafOf(std::uintptr_t unit, bool make) {
  if (last_leaf_ != nullptr && last_leaf_unit_ == unit >> kBits) return last_leaf_;
  const std::uintptr_t key = unit >> (3 * kBits);
  TTop* top = nullptr;
  if (make) {
    std::unique_ptr<TTop>& made = tops_[key];
    if (made == nullptr) made = std::make_unique<TTop>();
    top = made.get();
  } else {
    const auto found = tops_.find(key);
    if (found == tops_.end()) return nullptr;
    top = found->second.get();
  }
  std::unique_ptr<TMid>& mid = top->Mids[Digit(unit, 2)];
  if (mid == nullptr) {
    if (!make) return nullptr;
    mid = std::make_unique<TMid>();
  }
  std::unique_ptr<TLeaf>& leaf = mid->Leaves[Digit(unit, 1)];
  if (leaf == nullptr) {
    if (!make) return nullptr;
    leaf = std::make_unique<TLeaf>();
  }
  last_leaf_unit_ = unit >> kBits;
  last_leaf_ = leaf.get();
  return last_leaf_;
}

const TIlvarBackups::TLeaf* TIlvarBackups::FindLeaf(std::uintptr_t unit) const {
  const auto found = tops_.find(unit >> (3 * kBits));
  if (found == tops_.end()) return nullptr;
  const TMid* mid = found->second->Mids[Digit(unit, 2)].get();
  return mid == nullptr ? nullptr : mid->Leaves[Digit(unit, 1)].get();
}

std::uint8_t* TIlvarBackups::Find(const TIlvarRecordHandle* handle) const {
  const std::uintptr_t unit = Unit(handle);
  const TLeaf* leaf = FindLeaf(unit);
  return leaf == nullptr ? nullptr : leaf->Slots[Digit(unit, 0)];
}

std::uint8_t* TIlvarBackups::NewBlock(std::size_t record_size) {
  // Room for the link of a block given back, and a multiple of 8 bytes.
  const std::size_t size =
      (std::max<std::size_t>(record_size, sizeof(void*)) + 7) & ~std::size_t{7};
  if (blocks_out_ == 0 && recycled_ == nullptr && chunks_.empty()) block_size_ = size;
  if (size != block_size_) throw std::logic_error("backups of two record sizes");
  std::uint8_t* block = recycled_;
  if (block != nullptr) {
    std::memcpy(&recycled_, block, sizeof recycled_);
  } else {
    if (next_block_ == nullptr || static_cast<std::size_t>(chunk_end_ - next_block_) < size) {
      // Each chunk as large as those before it together, within bounds: few
      // chunks for many edits, little room for a few. The large ones are
      // blocks that a table opened again finds kept for it.
      const std::size_t target = std::clamp(chunk_bytes_, kMinChunkBytes, kMaxChunkBytes);
      const std::size_t bytes = std::max(target / size, std::size_t{1}) * size;
      chunks_.reserve(chunks_.size() + 1);
      auto* chunk = static_cast<std::uint8_t*>(
          plat::AllocateLarge(bytes, plat::TBlockFill::Any, plat::TBlockUse::Table));
      chunks_.push_back({chunk, bytes});
      chunk_bytes_ += bytes;
      next_block_ = chunk;
      chunk_end_ = chunk + bytes;
    }
    block = next_block_;
    next_block_ += size;
  }
  std::memset(block, 0, record_size);
  ++blocks_out_;
  return block;
}

std::uint8_t* TIlvarBackups::Make(const TIlvarRecordHandle* handle, std::size_t record_size) {
  const std::uintptr_t unit = Unit(handle);
  TLeaf* leaf = LeafOf(unit, true);
  std::uint8_t*& slot = leaf->Slots[Digit(unit, 0)];
  if (slot != nullptr) throw std::logic_error("a second backup of a record");
  slot = NewBlock(record_size);
  ++leaf->Count;
  return slot;
}

std::uint8_t* TIlvarBackups::Take(const TIlvarRecordHandle* handle) {
  const std::uintptr_t unit = Unit(handle);
  TLeaf* leaf = LeafOf(unit, false);
  if (leaf == nullptr) return nullptr;
  std::uint8_t* const backup = std::exchange(leaf->Slots[Digit(unit, 0)], nullptr);
  if (backup != nullptr && --leaf->Count == 0) {
    // An empty leaf goes; the levels above it stay until every block is back.
    last_leaf_ = nullptr;
    tops_.find(unit >> (3 * kBits))->second->Mids[Digit(unit, 2)]->Leaves[Digit(unit, 1)].reset();
  }
  return backup;
}

void TIlvarBackups::Recycle(std::uint8_t* block) {
  if (block == nullptr) return;
  std::memcpy(block, &recycled_, sizeof recycled_);
  recycled_ = block;
  // The last block back: every backup is gone, and so goes their memory.
  if (--blocks_out_ == 0) Drop();
}

void TIlvarBackups::Drop() noexcept {
  tops_.clear();
  last_leaf_ = nullptr;
  for (const TChunk& chunk : chunks_) plat::FreeLarge(chunk.Block, chunk.Bytes);
  std::vector<TChunk>().swap(chunks_);
  chunk_bytes_ = 0;
  next_block_ = nullptr;
  chunk_end_ = nullptr;
  recycled_ = nullptr;
  blocks_out_ = 0;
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
  // The backups go first, every one the store keeps, whatever handle it is of.
  ReleaseBackups();
  if (HasHeapFields()) {
    for (std::size_t index = records_.size(); index-- > 0;) FreeRecord(records_[index]->Data);
  } else {
    // A loaded record without heap values has nothing of its own to free:
    // its data lies in the loaded block, for good. Only the records added
    // since have blocks of their own.
    for (std::size_t index = records_.AddedCount(); index-- > 0;) {
      FreeRecord(records_.AddedAt(index)->Data);
    }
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

bool TIlvarCursor::HasHeapFields() const {
  return std::any_of(field_list_.begin(), field_list_.end(),
                     [](const TIlvarField* field) { return IsHeapType(field->FieldType); });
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
  // A loaded record's bytes are part of one large allocation and cannot be freed singly; only its
  // heap values were released above.
  if (!InLoadedBlock(data)) std::free(data);
  data = nullptr;
}

// Works field by field because a plain copy of the block would leave both records owning the same
// heap values. The target must already hold valid values or zeros, as its old heap values are
// freed on the way.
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
  // Zero filling matters: CopyRecord and FreeRecord then find no old heap pointers in the new
  // block, even after a copy that failed halfway.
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
  std::vector<std::size_t> written(static_cast<std::size_t>(workers), 0);
  plat::RunParallel(workers, [&](int worker) {
    const auto [begin, end] = ShareOf(total, workers, worker);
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
    const std::size_t begin = ShareOf(total, workers, worker).Begin;
    const std::size_t n = written[static_cast<std::size_t>(worker)];
    if (count != begin) std::memmove(out + count, out + begin, n * sizeof *out);
    count += n;
  }
  return static_cast<int>(count);
}

std::int64_t TIlvarCursor::FindHandle(const TIlvarRecordHandle* handle) const {
  if (handle == nullptr) return -1;
  const std::size_t place = static_cast<std::size_t>(handle->Place);
  // Place is only a hint: it counts when that slot really holds this pointer, so a handle from
  // another store with the same Place does not match.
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
  std::uint8_t* backup = backups_.Make(handle, static_cast<std::size_t>(record_size_));
  try {
    CopyRecord(handle->Data, backup);
  } catch (...) {
    FreeRecordValues(backups_.Take(handle));
    backups_.Recycle(backup);
    throw;
  }
  handle->HasBackup = true;
  return true;
}

void TIlvarCursor::DropBackup(TIlvarRecordHandle* handle) {
  if (!handle->HasBackup) return;
  handle->HasBackup = false;
  std::uint8_t* backup = backups_.Take(handle);
  FreeRecordValues(backup);
  backups_.Recycle(backup);
}

void TIlvarCursor::ReleaseBackups() {
  // Without heap values a backup owns nothing but its block.
  if (HasHeapFields()) {
    backups_.Release([this](std::uint8_t* backup) { FreeRecordValues(backup); });
  } else {
    backups_.Drop();
  }
}

bool TIlvarCursor::PostRecord(const std::uint8_t* source, TIlvarRecordHandle* handle,
                              std::string& message) {
  message.clear();
  MarkChanged();
  if (handle != nullptr) {
    if (!CheckLiveHandle(handle, message)) return false;
    // An inserted record stays inserted when posted again, so that deleting it later purges it.
    if (handle->State == rsUnchanged) handle->State = rsModified;
  } else {
    // The data block is allocated before the handle joins the list, so a failed allocation leaves
    // no listed handle without data.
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
    // The values and any backup stay, so a revert can bring the record back.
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
      backups_.Recycle(backup);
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
        // A record inserted since the last commit has no earlier state to return to, so it is
        // purged; RevertRecord would keep it as unchanged.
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
  // Every backup left is of a record just made final: they go as a whole.
  ReleaseBackups();
}

namespace {

// The cast keeps bytes from 0x80 up, negative where char is signed, from counting as blanks.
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

// Rounds in integers by comparing twice the remainder with the total. For 1 of 8, 100 / 8 gives 12
// with remainder 4, an exact half, and 12 is even so it stays; for 3 of 8, 37 is odd and becomes
// 38. A total of zero or less gives 0.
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
  // The caller keeps last_percent between calls, so the event fires only when the whole percent
  // changes, not for each record.
  if (percent == last_percent) return;
  last_percent = percent;
  OnProgress(percent);
}

}  // namespace ilvar
