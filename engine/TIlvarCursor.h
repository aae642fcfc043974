// SPDX-License-Identifier: MIT
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "engine/IlvarTypes.h"
#include "engine/TIlvarField.h"
#include "engine/TIlvarParallel.h"
#include "platform/FileUtil.h"

namespace plat {
class TStream;
class TMemoryStream;
}  // namespace plat

namespace ilvar {

class TIlvarBufferReader;
class TIlvarImage;

// One stored record: its values and its change state. The values before its
// first edit since the load or last commit are kept by the store
// (TIlvarCursor::BackupOf), not here. Handles live until the store is
// cleared, so a pointer to one stays valid while the table is open. 16
// bytes: a million records keep a million of them.
struct TIlvarRecordHandle {
  std::uint8_t* Data = nullptr;  // RecordSize bytes; null only when purged
  // The record's bytes in the table file. It only sizes the buffer of a save,
  // so it stops at kMaxStoredSize and leaves a bit of its word to HasBackup
  // and a byte to the state.
  std::uint32_t StoredSize : 23 = 0;
  // Whether the store keeps a backup of this record: one look at the handle
  // tells, without a look-up.
  bool HasBackup : 1 = false;
  TIlvarRecordState State = rsUnchanged;
  // Where the store keeps the handle in its record list; kept by the store so
  // that finding a handle costs no search.
  std::int32_t Place = -1;
};
static_assert(sizeof(TIlvarRecordHandle) == 16, "a handle per record: keep it small");

// The largest StoredSize a handle holds; a larger record counts as this.
inline constexpr std::int32_t kMaxStoredSize = (1 << 23) - 1;

// The handles of a store, in store order, and their memory: the loaded ones
// in one array, made by a load and never moved, then those added later, each
// kept where it was made. Until the order is changed the list is those two
// runs one after the other and costs nothing more; a reorder keeps the full
// order beside them.
class TIlvarRecordList {
 public:
  TIlvarRecordList() = default;
  ~TIlvarRecordList();
  TIlvarRecordList(const TIlvarRecordList&) = delete;
  TIlvarRecordList& operator=(const TIlvarRecordList&) = delete;

  std::size_t size() const { return ordered_ ? order_.size() : loaded_count_ + added_.size(); }
  bool empty() const { return size() == 0; }
  TIlvarRecordHandle* operator[](std::size_t index) const {
    if (ordered_) return order_[index];
    return index < loaded_count_ ? loaded_ + index
                                 : const_cast<TIlvarRecordHandle*>(&added_[index - loaded_count_]);
  }

  class const_iterator {
   public:
    using value_type = TIlvarRecordHandle*;
    using difference_type = std::ptrdiff_t;
    const_iterator(const TIlvarRecordList* list, std::size_t index) : list_(list), index_(index) {}
    TIlvarRecordHandle* operator*() const { return (*list_)[index_]; }
    const_iterator& operator++() {
      ++index_;
      return *this;
    }
    bool operator==(const const_iterator& other) const { return index_ == other.index_; }
    bool operator!=(const const_iterator& other) const { return index_ != other.index_; }

   private:
    const TIlvarRecordList* list_;
    std::size_t index_;
  };
  const_iterator begin() const { return {this, 0}; }
  const_iterator end() const { return {this, size()}; }

  // Room for `capacity` loaded handles, only while the list is empty; each
  // is made in place (LoadedAt) before it joins the list.
  void ReserveLoaded(std::size_t capacity);
  TIlvarRecordHandle* LoadedAt(std::size_t index) const { return loaded_ + index; }
  // The first `count` reserved handles, all made, join the list.
  void SetLoadedCount(std::size_t count) { loaded_count_ = count; }
  std::size_t LoadedCount() const { return loaded_count_; }
  // The handles appended after the load, in the order they were, whatever
  // the list's order.
  std::size_t AddedCount() const { return added_.size(); }
  TIlvarRecordHandle* AddedAt(std::size_t index) { return &added_[index]; }
  // A new handle appended last.
  TIlvarRecordHandle& Append();
  // Puts `handle`, one of this list's, at `index` (a reorder).
  void Set(std::size_t index, TIlvarRecordHandle* handle);
  // Frees every handle and the memory of the loaded ones.
  void Clear();

 private:
  TIlvarRecordHandle* loaded_ = nullptr;
  std::size_t loaded_count_ = 0;
  std::size_t loaded_capacity_ = 0;
  std::deque<TIlvarRecordHandle> added_;
  bool ordered_ = false;
  std::vector<TIlvarRecordHandle*> order_;
};

// The backups of a store's edited records, one per handle with HasBackup:
// each a block of RecordSize bytes, the values before the edit. A handle
// never moves while its store holds it, so its address is the key: a tree
// over the address, of small nodes, whose top level is looked up by hash per
// 4 MB of handles, with the leaf last used kept at hand, so that editing
// records in order costs no look-up for most of them. The blocks are cut
// from chunks (from 32 KB, growing with the edits, to 32 MB: few enough for
// the large blocks kept after a close to hold those of ten million edits)
// and reused once given back, so an edit costs no call to the heap, and a
// commit hands the chunks back whole. A store with no edit keeps nothing
// here.
class TIlvarBackups {
 public:
  TIlvarBackups() = default;
  ~TIlvarBackups() { Drop(); }
  TIlvarBackups(const TIlvarBackups&) = delete;
  TIlvarBackups& operator=(const TIlvarBackups&) = delete;

  // The backup of `handle`; null when it has none. Reads only.
  std::uint8_t* Find(const TIlvarRecordHandle* handle) const;
  // A zero-filled block of `record_size` bytes kept as the backup of
  // `handle`, which has none yet. Every block has the same size until Drop.
  std::uint8_t* Make(const TIlvarRecordHandle* handle, std::size_t record_size);
  // The backup of `handle`, which no longer has one here; null when it had
  // none. The block stays the caller's until it is given to Recycle.
  std::uint8_t* Take(const TIlvarRecordHandle* handle);
  // A block that Take gave, its values freed or moved away.
  void Recycle(std::uint8_t* block);
  // Every backup to `each` (to free its values), then Drop.
  template <typename TEach>
  void Release(TEach&& each) {
    for (auto& [key, top] : tops_) {
      for (const std::unique_ptr<TMid>& mid : top->Mids) {
        if (mid == nullptr) continue;
        for (const std::unique_ptr<TLeaf>& leaf : mid->Leaves) {
          if (leaf == nullptr) continue;
          for (std::uint8_t* backup : leaf->Slots) {
            if (backup != nullptr) each(backup);
          }
        }
      }
    }
    Drop();
  }
  // Forgets every backup and gives back all memory; the values are the
  // caller's and the handles' flags too.
  void Drop() noexcept;

 private:
  // Each level takes 6 bits of a handle's address past its 16 bytes: a leaf
  // covers 64 handles, a top 2^18 (4 MB of them).
  static constexpr int kBits = 6;
  static constexpr std::size_t kFan = std::size_t{1} << kBits;
  static constexpr std::size_t kMinChunkBytes = std::size_t{32} << 10;
  static constexpr std::size_t kMaxChunkBytes = std::size_t{32} << 20;
  struct TLeaf {
    std::uint8_t* Slots[kFan] = {};
    std::size_t Count = 0;
  };
  struct TMid {
    std::unique_ptr<TLeaf> Leaves[kFan];
  };
  struct TTop {
    std::unique_ptr<TMid> Mids[kFan];
  };
  static std::uintptr_t Unit(const TIlvarRecordHandle* handle) {
    return reinterpret_cast<std::uintptr_t>(handle) >> 4;
  }
  static std::size_t Digit(std::uintptr_t unit, int level) {
    return static_cast<std::size_t>(unit >> (kBits * level)) & (kFan - 1);
  }
  // The leaf of `unit`, made when `make`; null when there is none.
  TLeaf* LeafOf(std::uintptr_t unit, bool make);
  const TLeaf* FindLeaf(std::uintptr_t unit) const;
  std::uint8_t* NewBlock(std::size_t record_size);

  std::unordered_map<std::uintptr_t, std::unique_ptr<TTop>> tops_;
  std::uintptr_t last_leaf_unit_ = 0;  // Unit >> kBits of the leaf kept at hand
  TLeaf* last_leaf_ = nullptr;
  // The blocks: chunks cut in order, and those given back, each holding the
  // next one given back in its first bytes.
  struct TChunk {
    std::uint8_t* Block;
    std::size_t Bytes;
  };
  std::vector<TChunk> chunks_;
  std::size_t chunk_bytes_ = 0;  // of every chunk
  std::uint8_t* next_block_ = nullptr;
  std::uint8_t* chunk_end_ = nullptr;
  std::uint8_t* recycled_ = nullptr;
  std::size_t block_size_ = 0;
  std::size_t blocks_out_ = 0;  // made or taken and not yet recycled
};

// Told of a table buffer's bytes (offset from its start, count) that a load
// has filled and will not read again.
using TIlvarReleaseBytes = std::function<void(std::size_t offset, std::size_t count)>;

// Progress of a load or a save, in percent (0..100).
using TIlvarProgressEvent = std::function<void(int percent)>;

// The record store of one open table: descriptors, record handles with their
// change states, the notes and field description of its file, and the
// reader and writer of the table file. Failures come back as false with a
// message (empty on success); nothing here raises except HandleAt and
// allocation failure.
class TIlvarCursor {
 public:
  TIlvarCursor();
  virtual ~TIlvarCursor();
  TIlvarCursor(const TIlvarCursor&) = delete;
  TIlvarCursor& operator=(const TIlvarCursor&) = delete;

  // Frees every record (last to first), the notes, every descriptor and the
  // description text. PartialOpen and OnProgress stay.
  void Clear();

  // Record-level value primitives over this table's descriptors.
  void FreeRecordValues(std::uint8_t* data) const;
  void FreeRecord(std::uint8_t*& data) const;
  // Copies every value; the target's old heap values are freed and the two
  // blocks share no heap value afterwards.
  void CopyRecord(const std::uint8_t* source, std::uint8_t* target) const;
  // A zero-filled block of RecordSize bytes, to be freed with FreeRecord.
  std::uint8_t* AllocRecord() const;

  // First descriptor named `name` without regard to letter case; null if none.
  TIlvarField* FindDescriptor(std::string_view name) const;
  int DescriptorCount() const { return static_cast<int>(fields_.size()); }
  // Null when index is outside 0..DescriptorCount-1.
  TIlvarField* DescriptorAt(int index) const;
  const std::vector<TIlvarField*>& Descriptors() const { return field_list_; }

  // Every handle, deleted and purged ones included.
  int HandleCount() const { return static_cast<int>(records_.size()); }
  // Raises plat::EListError "List index out of bounds (%d)" outside the list.
  TIlvarRecordHandle* HandleAt(int index) const;
  // The values of a record that is not purged. A loaded record's values
  // never leave its place in the block, so for one of those the handle
  // itself is not read: a search over a large table saves a memory access
  // per record it looks at.
  const std::uint8_t* RecordData(const TIlvarRecordHandle* handle) const {
    const auto at = reinterpret_cast<std::uintptr_t>(handle);
    const auto first = reinterpret_cast<std::uintptr_t>(records_.LoadedAt(0));
    const std::size_t index = (at - first) / sizeof(TIlvarRecordHandle);
    if (at >= first && index < records_.LoadedCount()) {
      return loaded_block_ + index * static_cast<std::size_t>(record_size_);
    }
    return handle->Data;
  }
  // Writes the handles neither deleted nor purged, in store order, to `out`
  // (room for HandleCount); returns how many.
  int CopyLiveHandles(TIlvarRecordHandle** out) const;

  // Keeps a copy of the values before an edit; false for a null, deleted or
  // purged handle. The state does not change.
  bool BackupRecord(TIlvarRecordHandle* handle);
  // The values of `handle` before its first edit since the load or last
  // commit; null when it has no backup.
  const std::uint8_t* BackupOf(const TIlvarRecordHandle* handle) const {
    return handle != nullptr && handle->HasBackup ? backups_.Find(handle) : nullptr;
  }
  // Stores `source` in `handle`, or in a new inserted handle appended last
  // when handle is null. "Record is not found" for a handle that is not in
  // the store, "Record has been deleted" for a deleted or purged one.
  bool PostRecord(const std::uint8_t* source, TIlvarRecordHandle* handle, std::string& message);
  // Marks the record deleted, or purges it when it was inserted since the
  // load or last commit. Same messages as PostRecord.
  bool DeleteRecord(TIlvarRecordHandle* handle, std::string& message);
  // Brings back the values of the backup (if any); the state becomes
  // rsUnchanged. Never applied to a purged handle.
  void RevertRecord(TIlvarRecordHandle* handle);
  void RevertAll();
  void CommitAll();

  // Reads a whole table buffer from the stream's position to its end into
  // the (emptied) store. On failure the store is left empty; with
  // PartialOpen a damaged buffer may load partly and succeed with a message.
  bool LoadFromStream(plat::TStream& stream, std::string& message);
  // Writes the whole table buffer at the stream's position, leaves the
  // position after it and returns its TotalLength. -1 with a message when a
  // value or the field description is too long for the file (nothing is
  // written), or when the table
  // passes 2 GB (the stream keeps its size, its bytes after the position are
  // then overwritten).
  std::int32_t WriteToStream(plat::TMemoryStream& stream, std::string& message);
  // Builds the description text from the descriptors.
  void BuildDescription();
  // Sets StoredSize from the handle's current values (purged: unchanged).
  void CalcStoredSize(TIlvarRecordHandle* handle) const;
  // The expected size of the table buffer, to reserve memory.
  std::int64_t EstimateSize() const;
  // Orders the records by the ';'-separated key fields, ascending.
  void SortRecords(const std::string& key_field_names, bool case_insensitive);
  // Backup copy, optional sort, then the buffer written so that the old file
  // is replaced whole or not at all. False with a message on failure.
  //
  // A save onto the file the store was loaded from (LoadedFile) replaces it
  // only while it is the file that was loaded: one changed since gives
  // "File \"%s\" has changed on disk since it was read", SaveFoundFileChanged()
  // true, and nothing written; with `overwrite_changed` it is replaced all
  // the same. After a save there, the saved file is the one loaded.
  bool SaveToFile(const std::string& file_name, TIlvarSaveOptions options, bool case_insensitive,
                  const std::string& key_field_names, std::string& message,
                  bool overwrite_changed = false);
  bool SaveFoundFileChanged() const { return save_found_file_changed_; }
  // The file the records were loaded from, as an absolute path, with its
  // identity then; empty for records from elsewhere.
  const std::string& LoadedFile() const { return loaded_file_; }
  const plat::TFileIdentity& LoadedIdentity() const { return loaded_identity_; }
  void SetLoadedFile(const std::string& path, const plat::TFileIdentity& identity);

  const std::string& DescriptionText() const { return description_text_; }
  std::int32_t DescriptionLength() const {
    return static_cast<std::int32_t>(description_text_.size());
  }
  std::int32_t DeclaredFieldCount() const { return declared_field_count_; }
  std::int32_t RecordSize() const { return record_size_; }
  bool PartialOpen() const { return partial_open_; }
  void SetPartialOpen(bool partial_open) { partial_open_ = partial_open; }
  // The notes text of the table file, written back unchanged.
  const std::string& FileNotes() const { return file_notes_; }
  void SetFileNotes(std::string notes) { file_notes_ = std::move(notes); }

  // Changes whenever a record's values may have changed (a post, a revert, a
  // commit, a purge, a load or a clear), so that keys taken from records can
  // tell whether they still hold.
  std::uint64_t DataVersion() const { return data_version_; }

  TIlvarProgressEvent OnProgress;

  // How this store spreads a load, its visible list and a save over the
  // pool's threads; Workers starts as the processors the process may use.
  TIlvarParallel Parallel;

  // Moves (to a value no other store has had) whenever the records change:
  // a value, a state, the order, or the whole table. Views built over the
  // records compare it to know whether they are still current.
  std::uint64_t ChangeStamp() const { return change_stamp_; }
  // A value was written straight into a record's data from outside the
  // store (a filter handler writes into the record under test): moves
  // ChangeStamp and DataVersion, as the store's own changes do.
  void MarkValueWritten() {
    MarkChanged();
    MarkValuesChanged();
  }

 private:
  void MarkChanged();
  void MarkValuesChanged();

  bool ReadHeader(TIlvarBufferReader& reader, std::string& message, std::int32_t& record_count,
                  bool& header_read);
  // Checks the record at the reader's position as the load will read it
  // and moves past it; false with the load's message for the first fault.
  bool ScanRecord(TIlvarBufferReader& reader, std::int64_t record_number,
                  std::string& message) const;
  // Scans and fills up to `record_count` records; false with a message at the
  // first fault, after the records before it were loaded.
  // `release`, when set, is told of the buffer's bytes the load is done with.
  bool LoadRecords(TIlvarBufferReader& reader, std::int32_t record_count, std::string& message,
                   const TIlvarReleaseBytes& release);
  bool LoadBuffer(TIlvarBufferReader& reader, std::string& message,
                  const TIlvarReleaseBytes& release);
  // The message of a strict load of `record_count` records from the
  // reader's position, found by checking them without making any, the
  // bytes passed told to `release`.
  std::string CheckWithoutLoading(TIlvarBufferReader& reader, std::int32_t record_count,
                                  const TIlvarReleaseBytes& release) const;
  // Builds the description and checks that the file can carry it and every
  // value; AppendImage writes the description it built.
  bool CheckWritable(std::string& message);
  void AppendImage(TIlvarImage& out);
  std::int64_t FindHandle(const TIlvarRecordHandle* handle) const;
  // "Record is not found" for a handle not in this store, "Record has been
  // deleted" for a deleted or purged one.
  bool CheckLiveHandle(const TIlvarRecordHandle* handle, std::string& message) const;
  void Purge(TIlvarRecordHandle* handle);
  // Frees the backup of `handle`, if it has one.
  void DropBackup(TIlvarRecordHandle* handle);
  // Frees every backup and its values.
  void ReleaseBackups();
  // The length byte the writer gives a value, and the count of its heap
  // bytes; the same rule serves CalcStoredSize.
  static int WrittenLength(const TIlvarField& field, const std::uint8_t* slot,
                           std::int32_t& heap_count);
  void ReportProgress(std::int64_t count, std::int64_t total, int& last_percent) const;
  // Whether a field keeps its values on the heap: only then does a record
  // own more than its block.
  bool HasHeapFields() const;

  // Whether `data` lies in the block of the loaded records.
  bool InLoadedBlock(const std::uint8_t* data) const {
    const auto at = reinterpret_cast<std::uintptr_t>(data);
    const auto block = reinterpret_cast<std::uintptr_t>(loaded_block_);
    return at >= block && at - block < loaded_block_size_;
  }

  TIlvarRecordList records_;
  TIlvarBackups backups_;
  // The data of the records read by a load, in one block sized before the
  // first record is read, so that it never moves. Freeing a loaded
  // record frees its values, not its place in the block; the block goes when
  // the store is cleared.
  std::uint8_t* loaded_block_ = nullptr;
  std::size_t loaded_block_size_ = 0;
  std::vector<std::unique_ptr<TIlvarField>> fields_;
  std::vector<TIlvarField*> field_list_;
  std::string description_text_;
  std::int32_t declared_field_count_ = 0;
  std::int32_t record_size_ = 0;
  bool partial_open_ = false;
  std::string file_notes_;
  std::string loaded_file_;
  plat::TFileIdentity loaded_identity_;
  bool save_found_file_changed_ = false;
  std::uint64_t change_stamp_ = 0;
  std::uint64_t data_version_ = 0;
};

// Appends to `list` the descriptors named in the ';'-separated
// `field_names`, each item trimmed of blanks and control characters; names
// of no field and BLOB-family fields are skipped; the list is not emptied.
void GetKeyDescriptors(const TIlvarCursor& store, std::vector<TIlvarField*>& list,
                       const std::string& field_names);

// Percent of count in total, rounded to the nearest, a half to the even one.
int ProgressPercent(std::int64_t count, std::int64_t total);

}  // namespace ilvar
