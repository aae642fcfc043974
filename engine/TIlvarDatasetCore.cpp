// SPDX-License-Identifier: MIT
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "dataset/TField.h"
#include "engine/FieldTypeMap.h"
#include "engine/IlvarConst.h"
#include "engine/RecordValues.h"
#include "engine/TIlvarBlobStream.h"
#include "engine/TIlvarDataset.h"
#include "platform/Clock.h"
#include "platform/Errors.h"
#include "platform/Messages.h"

namespace ilvar {

// The callbacks capture this, so the link must not outlive the dataset. The dataset owns it, and
// Destroy() resets it once the close is done.
TIlvarDataset::TIlvarDataset() : MasterLink(std::make_unique<TIlvarMasterLink>(this)) {
  MasterLink->OnMasterRecordChange = [this] { MasterRecordChanged(); };
  MasterLink->OnMasterInactive = [this] { MasterInactive(); };
}

TIlvarDataset::~TIlvarDataset() {
  // A derived class has already run Destroy(); this only catches a dataset
  // whose most derived class did not, while this class's hooks still exist.
  try {
    Close();
  } catch (const std::exception& error) {
    plat::ShowException(error);
  }
}

// Takes the dataset down in a fixed order: close first, while the store and field bindings still
// exist, then clones, visible list, master link and range index, and the store last. InternalClose
// refuses while clones are open, which is why the retry lets them go first.
void TIlvarDataset::Destroy() {
  try {
    Close();
  } catch (const std::exception& error) {
    // Destruction must complete: a refused close is shown, the clones are
    // let go, the before-close event that may have refused is dropped, and
    // the close is made again.
    plat::ShowException(error);
    Clones.clear();
    BeforeClose = nullptr;
    try {
      Close();
    } catch (const std::exception& again) {
      plat::ShowException(again);
    }
  }
  Clones.clear();
  // The list holds pointers to record handles of the store, so it is emptied before
  // ReleaseStore().
  VisibleRecords.Release();
  MasterLink.reset();
  RangeIndex.Clear();
  ReleaseStore();
}

// ---- Properties

void TIlvarDataset::SetDatabase(TIlvarDatabase* database) {
  if (database == database_) return;
  // Closing comes before the assignment because InternalClose unregisters through database_; the
  // other way round, the old database would keep this dataset in its lists.
  Close();
  database_ = database;
}

std::string TIlvarDataset::Version() const { return kEngineVersion; }

// The version is a constant of the engine, so an assigned text is ignored without an error.
void TIlvarDataset::SetVersion(const std::string& /*text*/) {}

void TIlvarDataset::SetAuxText(const std::string& text) { AuxText = text; }

void TIlvarDataset::CheckOpen() const {
  if (!IsCursorOpen()) DatabaseError(kMsgDatasetClosed);
}

void TIlvarDataset::DoCallback(int percent) {
  if (OnCallback) OnCallback(*this, percent);
}

// ---- Buffers

TIlvarBufferTrailer TIlvarDataset::Trailer(ds::TRecordBuffer buffer) const {
  TIlvarBufferTrailer trailer;
  std::memcpy(&trailer, buffer + RecordBufferSize - kTrailerSize, sizeof(trailer));
  return trailer;
}

void TIlvarDataset::SetTrailer(ds::TRecordBuffer buffer, const TIlvarBufferTrailer& trailer) const {
  std::memcpy(buffer + RecordBufferSize - kTrailerSize, &trailer, sizeof(trailer));
}

ds::TRecordBuffer TIlvarDataset::AllocRecordBuffer() {
  return static_cast<ds::TRecordBuffer>(AllocateZeroed(RecordBufferSize));
}

void TIlvarDataset::FreeRecordBuffer(ds::TRecordBuffer& buffer) {
  if (buffer == nullptr) return;
  // String and BLOB slots point to heap memory, so these values must go before the block that
  // holds the pointers. Without a store only the block is freed.
  if (Store != nullptr) Store->FreeRecordValues(buffer);
  std::free(buffer);
  buffer = nullptr;
}

void TIlvarDataset::InternalInitRecord(ds::TRecordBuffer buffer) {
  // The old heap values are freed before the memset, which would otherwise wipe the only pointers
  // to them.
  if (IsCursorOpen()) Store->FreeRecordValues(buffer);
  std::memset(buffer, 0, RecordBufferSize);
  TIlvarBufferTrailer trailer;
  trailer.BookmarkFlag = ds::bfInserted;
  // Record numbers start at 1, so -1 marks a buffer that has no place in the visible list yet.
  trailer.RecordNumber = -1;
  SetTrailer(buffer, trailer);
}

void TIlvarDataset::ClearCalcFields(ds::TRecordBuffer buffer) {
  // Calculated fields lie between the record block and the trailer, so clearing them touches
  // neither.
  std::memset(buffer + RecordSize, 0, static_cast<std::size_t>(CalcFieldsSize()));
}

// Moves CurrentIndex as the mode asks and fills the buffer from the visible record there. With 3
// records and CurrentIndex -1, gmNext moves to index 0 and stores record number 1; at index 2 it
// returns grEOF and leaves the position alone.
ds::TGetResult TIlvarDataset::GetRecord(ds::TRecordBuffer buffer, ds::TGetMode mode,
                                        bool do_check) {
  const int count = VisibleRecords.Count();
  // An empty list answers grEOF in every mode, even gmCurrent and gmPrior.
  if (count == 0) return ds::grEOF;
  // A position left beyond the list (a rebuild that failed half-way) counts
  // as after the last record.
  if (CurrentIndex > count) CurrentIndex = count;
  ds::TGetResult result = ds::grOK;
  switch (mode) {
    case ds::gmCurrent:
      if (CurrentIndex < 0 || CurrentIndex >= count) result = ds::grError;
      break;
    case ds::gmNext:
      if (CurrentIndex < count - 1) {
        ++CurrentIndex;
      } else {
        result = ds::grEOF;
      }
      break;
    case ds::gmPrior:
      if (CurrentIndex > 0) {
        --CurrentIndex;
      } else {
        result = ds::grBOF;
      }
      break;
  }
  if (result == ds::grOK) {
    TIlvarRecordHandle* handle = VisibleRecords[CurrentIndex];
    Store->CopyRecord(handle->Data, buffer);
    TIlvarBufferTrailer trailer;
    trailer.Handle = handle;
    trailer.BookmarkFlag = ds::bfCurrent;
    trailer.RecordNumber = CurrentIndex + 1;
    SetTrailer(buffer, trailer);
    // Calculated fields come last: they may read the copied values, and GetRecNo takes its number
    // from the trailer set just above.
    GetCalcFields(buffer);
  } else if (result == ds::grError && do_check) {
    DatabaseError(kMsgNoRecords);
  }
  return result;
}

// Reads the number from the buffer's trailer, not from CurrentIndex, which may stand on another
// record while the framework fetches neighbours. Returns -1 where there is no record to number.
int TIlvarDataset::GetRecNo() const {
  CheckActive();
  if (State() == ds::dsInternalCalc) return -1;
  const bool calculating = State() == ds::dsCalcFields;
  // An empty window's active buffer holds no record, only what was last in it.
  if (!calculating && IsEmpty()) return -1;
  const ds::TRecordBuffer buffer = calculating ? CalcBuffer() : ActiveBuffer();
  if (buffer == nullptr) return -1;
  return Trailer(buffer).RecordNumber;
}

void TIlvarDataset::SetRecNo(int value) {
  CheckBrowseMode();
  if (value == GetRecNo()) return;
  const int count = VisibleRecords.Count();
  // An out-of-range number is clamped, not refused: with 20 records, 50 becomes 20 and
  // CurrentIndex 19.
  if (value < 1) {
    value = 1;
  } else if (value > count) {
    value = count;
  }
  DoBeforeScroll();
  CurrentIndex = value - 1;
  Resync({ds::rmCenter});
  DoAfterScroll();
}

// ---- Bookmarks

void TIlvarDataset::GetBookmarkData(ds::TRecordBuffer buffer, std::uint8_t* data) {
  // A bookmark is the first kBookmarkSize bytes of the trailer, which InternalGotoBookmark reads
  // back as a record handle. Handle must therefore stay the first member of the trailer.
  std::memcpy(data, buffer + RecordBufferSize - kTrailerSize, kBookmarkSize);
}

void TIlvarDataset::SetBookmarkData(ds::TRecordBuffer buffer, const std::uint8_t* data) {
  std::memcpy(buffer + RecordBufferSize - kTrailerSize, data, kBookmarkSize);
}

ds::TBookmarkFlag TIlvarDataset::GetBookmarkFlag(ds::TRecordBuffer buffer) {
  return static_cast<ds::TBookmarkFlag>(Trailer(buffer).BookmarkFlag);
}

void TIlvarDataset::SetBookmarkFlag(ds::TRecordBuffer buffer, ds::TBookmarkFlag flag) {
  // The whole trailer is read, changed and written back so that the handle and record number
  // survive.
  TIlvarBufferTrailer trailer = Trailer(buffer);
  trailer.BookmarkFlag = flag;
  SetTrailer(buffer, trailer);
}

int TIlvarDataset::FindVisible(const TIlvarRecordHandle* handle, std::int32_t record_number) const {
  const int count = VisibleRecords.Count();
  // The framework puts its cursor back on a buffer before every read of a
  // neighbour; the position the buffer was read from, or one next to it
  // after a delete or an insert, nearly always still holds the record.
  const int candidates[] = {record_number - 1, record_number - 2, record_number, CurrentIndex};
  for (int index : candidates) {
    if (index >= 0 && index < count && VisibleRecords[index] == handle) return index;
  }
  // The full search runs only when no guess fits; callers take a negative result as not visible.
  return VisibleRecords.IndexOf(handle);
}

void TIlvarDataset::InternalGotoBookmark(const std::uint8_t* bookmark) {
  TIlvarRecordHandle* handle = nullptr;
  std::memcpy(&handle, bookmark, kBookmarkSize);
  const int index = FindVisible(handle, 0);
  // A record no longer in the visible list leaves the cursor where it was, without an error.
  if (index >= 0) CurrentIndex = index;
}

void TIlvarDataset::InternalSetToRecord(ds::TRecordBuffer buffer) {
  const TIlvarBufferTrailer trailer = Trailer(buffer);
  const int index = FindVisible(trailer.Handle, trailer.RecordNumber);
  if (index >= 0) CurrentIndex = index;
}

// A bookmark is valid only while its record is in the visible list, so a record outside the
// current window fails even if the store still has it.
bool TIlvarDataset::BookmarkValid(const ds::TBookmark& bookmark) {
  if (static_cast<int>(bookmark.size()) < kBookmarkSize) return false;
  TIlvarRecordHandle* handle = nullptr;
  std::memcpy(&handle, bookmark.data(), kBookmarkSize);
  return FindVisible(handle, 0) >= 0;
}

// Orders by handle address: 0 means the same record, but the sign says nothing about which comes
// first in the list. A missing bookmark sorts before a present one, and two missing ones are
// equal.
int TIlvarDataset::CompareBookmarks(const ds::TBookmark& b1, const ds::TBookmark& b2) {
  const bool absent1 = static_cast<int>(b1.size()) < kBookmarkSize;
  const bool absent2 = static_cast<int>(b2.size()) < kBookmarkSize;
  if (absent1 || absent2) return absent1 == absent2 ? 0 : (absent1 ? -1 : 1);
  std::uintptr_t h1 = 0;
  std::uintptr_t h2 = 0;
  std::memcpy(&h1, b1.data(), kBookmarkSize);
  std::memcpy(&h2, b2.data(), kBookmarkSize);
  return h1 < h2 ? -1 : (h1 > h2 ? 1 : 0);
}

// ---- Field definitions, open and close

bool TIlvarDataset::IsCursorOpen() const {
  // A store without field descriptors counts as closed.
  return Store != nullptr && Store->DescriptorCount() > 0;
}

void TIlvarDataset::InternalInitFieldDefs() {
  RecordSize = 0;
  ds::TFieldDefs& defs = FieldDefs();
  defs.BeginUpdate();
  // The guard ends the update on every way out, including the exception for a record that is too
  // large.
  struct TEndUpdate {
    ds::TFieldDefs& defs;
    ~TEndUpdate() { defs.EndUpdate(); }
  } end_update{defs};
  if (defs.Count() > 0) defs.Clear();
  if (!IsCursorOpen()) return;
  int total = 0;
  // Definitions are added in descriptor order; field access relies on this when it takes FieldNo -
  // 1 as the descriptor index.
  for (int i = 0; i < Store->DescriptorCount(); ++i) {
    const TIlvarField* descriptor = Store->DescriptorAt(i);
    defs.Add(descriptor->Name, DataTypeOf(descriptor->FieldType), descriptor->Size, false);
    total += descriptor->DataSize;
  }
  // Summed as int and checked before narrowing: a total of 70000 would otherwise be stored as
  // 4464.
  if (total > 0xFFFF) DatabaseError(plat::Format(kMsgRecordTooLarge, total));
  RecordSize = static_cast<std::uint16_t>(total);
}

void TIlvarDataset::SetFloatDisplayFormats() {
  for (int i = 0; i < FieldCount(); ++i) {
    auto* field = dynamic_cast<ds::TFloatField*>(Fields()[i]);
    // Only float fields without a format of their own are touched, so a format set beforehand
    // stays.
    if (field != nullptr && !field->Currency() && field->DisplayFormat().empty()) {
      field->SetDisplayFormat(kFloatDisplayFormat);
    }
  }
}

void TIlvarDataset::InternalOpen() {
  CurrentIndex = -1;
  OpenComplete = false;
  const std::uint32_t started = plat::GetTickCount();
  OpenByLoadMode();
  try {
    // Marks the definitions stale so that Update() builds them again from the store just loaded.
    FieldDefs().SetUpdated(false);
    FieldDefs().Update();
    SetBookmarkSize(kBookmarkSize);
    if (DefaultFields()) CreateFields();
    BindFields(true);
    CreateKeySlots();
    SetFloatDisplayFormats();
    const int buffer_size = RecordSize + CalcFieldsSize() + kTrailerSize;
    // A second check is needed because a record that just fits in 65535 bytes may not fit once
    // calculated fields and the trailer are added.
    if (buffer_size > 0xFFFF) DatabaseError(plat::Format(kMsgRecordTooLarge, buffer_size));
    RecordBufferSize = static_cast<std::uint16_t>(buffer_size);
    ApplyMasterRange();
    if (Store->HandleCount() > 0) {
      RebuildVisibleRecords(false);
      // Back before the first record after the rebuild, so the first gmNext reads index 0.
      CurrentIndex = -1;
    }
  } catch (...) {
    // The framework leaves a failed open closed without closing it: undo
    // what was made here so nothing outlives the attempt.
    FreeKeySlots();
    BindFields(false);
    if (DefaultFields()) DestroyFields();
    VisibleRecords.Clear();
    CurrentIndex = -1;
    throw;
  }
  OpenComplete = true;
  // Unsigned subtraction stays right when the tick counter wraps: from 0xFFFFFFF0 to 0x10 gives
  // 32.
  OpenTime = static_cast<std::int32_t>(plat::GetTickCount() - started);
  // Registered only after everything succeeded, so a failed open never enters the database's list.
  DatabaseRegisterOpen();
}

void TIlvarDataset::InternalClose() {
  // Checked before anything is torn down, so a refused close leaves the dataset fully open.
  if (CloneCount() > 0) DatabaseError(kMsgClonesOpen);
  FreeKeySlots();
  BindFields(false);
  if (DefaultFields()) DestroyFields();
  CurrentIndex = -1;
  LoadedSize = 0;
  OpenTime = 0;
  VisibleRecords.Clear();
  RangeIndex.Clear();
  OpenComplete = false;
  edit_handle_ = nullptr;
  DatabaseClearChanged();
  DatabaseUnregisterOpen();
}

void TIlvarDataset::InternalHandleException(const std::exception& error) {
  plat::ShowException(error);
}

std::unique_ptr<plat::TStream> TIlvarDataset::CreateBlobStream(ds::TField* field,
                                                               ds::TBlobStreamMode mode) {
  return std::make_unique<TIlvarBlobStream>(field, mode);
}

}  // namespace ilvar
