// SPDX-License-Identifier: MIT
#include "engine/TIlvarTable.h"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <exception>
#include <memory>
#include <new>

#include "engine/FieldTypeMap.h"
#include "engine/IlvarConst.h"
#include "engine/IlvarFormat.h"
#include "engine/RecordValues.h"
#include "engine/TIlvarCursor.h"
#include "engine/TIlvarDatabase.h"
#include "engine/TIlvarDescription.h"
#include "platform/Errors.h"
#include "platform/FileImage.h"
#include "platform/FileUtil.h"
#include "platform/Format.h"
#include "platform/LocaleText.h"
#include "platform/Messages.h"
#include "platform/Stream.h"

namespace ilvar {

namespace {

// The descriptors of a table read from the header and field description at
// the stream's position; the position is put back. False when they cannot
// be read (the reload itself then reports why).
bool ReadLayout(plat::TStream& stream, TIlvarCursor& layout) {
  const std::int64_t start = stream.Position();
  char raw[file::kHeaderSize];
  bool read = stream.Read(raw, file::kHeaderSize) == file::kHeaderSize;
  TTableHeader header;
  std::string description;
  if (read) {
    header = DecodeHeader(raw);
    read = header.DescriptionLength >= 0 &&
           header.DescriptionLength <= stream.Size() - stream.Position();
  }
  if (read) {
    description.resize(static_cast<std::size_t>(header.DescriptionLength));
    read = stream.Read(description.data(), header.DescriptionLength) == header.DescriptionLength;
  }
  stream.SetPosition(start);
  // An error text or an unknown kind holds no descriptors.
  if (!read || header.Kind != file::kKindTable) return false;
  // The same header with no records: only the descriptors are made.
  const std::string bytes = EmptyTableImage(header.FieldCount, description);
  plat::TMemoryStream probe;
  probe.WriteBuffer(bytes.data(), static_cast<std::int64_t>(bytes.size()));
  probe.SetPosition(0);
  std::string message;
  return layout.LoadFromStream(probe, message) && message.empty();
}

bool SameLayout(const TIlvarCursor& a, const TIlvarCursor& b) {
  if (a.DescriptorCount() != b.DescriptorCount() || a.RecordSize() != b.RecordSize()) {
    return false;
  }
  for (int i = 0; i < a.DescriptorCount(); ++i) {
    const TIlvarField& x = *a.DescriptorAt(i);
    const TIlvarField& y = *b.DescriptorAt(i);
    if (x.FieldType != y.FieldType || x.Size != y.Size || x.DataSize != y.DataSize ||
        x.Offset != y.Offset || !plat::SameTextAscii(x.Name, y.Name)) {
      return false;
    }
  }
  return true;
}

}  // namespace

std::string TableFilePart(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// ---- The table

TIlvarTable::TIlvarTable() = default;

TIlvarTable::~TIlvarTable() {
  // Clones stand on this table's store: they close (or at least let go of
  // it) before it goes.
  const std::vector<TIlvarTable*> clones = Clones;
  for (auto it = clones.rbegin(); it != clones.rend(); ++it) {
    try {
      (*it)->CloseWithClones();
    } catch (const std::exception& error) {
      plat::ShowException(error);
    }
    if ((*it)->Active()) (*it)->CloseForSource();
  }
  // Tables that name this one as their source forget it.
  while (!watchers_.empty()) {
    TIlvarTable* watcher = watchers_.back();
    try {
      watcher->Notification(static_cast<TIlvarDataset*>(this), opRemove);
    } catch (const std::exception& error) {
      plat::ShowException(error);
    }
    if (!watchers_.empty() && watchers_.back() == watcher) {
      watcher->clone_ds_ = nullptr;
      watchers_.pop_back();
    }
  }
  Destroy();
  UnwatchSource(clone_ds_);
  if (Database() != nullptr) Database()->RemoveLink(this);
}

void TIlvarTable::WatchSource(TIlvarDataset* source) {
  if (auto* table = dynamic_cast<TIlvarTable*>(source)) {
    if (std::find(table->watchers_.begin(), table->watchers_.end(), this) ==
        table->watchers_.end()) {
      table->watchers_.push_back(this);
    }
  }
}

void TIlvarTable::UnwatchSource(TIlvarDataset* source) {
  if (auto* table = dynamic_cast<TIlvarTable*>(source)) {
    auto& list = table->watchers_;
    list.erase(std::remove(list.begin(), list.end(), this), list.end());
  }
}

void TIlvarTable::SetCloneDS(TIlvarDataset* source) {
  if (source == clone_ds_) return;
  if (Active()) Close();
  UnwatchSource(clone_ds_);
  clone_ds_ = source;
  WatchSource(source);
  SetLoadMode(source != nullptr ? lmClone : lmClear);
}

void TIlvarTable::SetTableName(const std::string& name) {
  if (name == table_name_) return;
  if (Active()) Close();
  table_name_ = name;
  SetLoadMode(name.empty() ? lmClear : lmFile);
}

void TIlvarTable::SetLoadMode(TIlvarLoadMode mode) {
  if (mode == load_mode_) return;
  if (Active()) Close();
  // A clone borrows its store at open: a store of its own from before would
  // be lost under the borrowed one.
  if (mode == lmClone && Store != nullptr) ReleaseStore();
  load_mode_ = mode;
}

void TIlvarTable::SetDatabase(TIlvarDatabase* database) {
  TIlvarDatabase* previous = Database();
  TIlvarDataset::SetDatabase(database);
  if (previous != database) {
    if (previous != nullptr) previous->RemoveLink(this);
    if (database != nullptr) database->AddLink(this);
  }
  if (database != nullptr && !database->DatabasePath().empty() && !table_name_.empty()) {
    table_name_ = TableFilePart(table_name_);
  }
}

std::string TIlvarTable::GetFileName() const {
  if (TableFilePart(table_name_) != table_name_ || Database() == nullptr) return table_name_;
  return Database()->DatabasePath() + table_name_;
}

void TIlvarTable::DefChanged() { store_defs_ = load_mode_ == lmClear; }

void TIlvarTable::InternalInitFieldDefs() {
  TIlvarDataset::InternalInitFieldDefs();
  DefChanged();
}

void TIlvarTable::Notification(const void* component, TIlvarOperation operation) {
  if (operation != opRemove || component == nullptr) return;
  if (component == clone_ds_) {
    if (Active()) CloseWithClones();
    SetCloneDS(nullptr);
  }
  if (component == Database()) {
    if (Active()) CloseWithClones();
    TIlvarDatabase* database = Database();
    TIlvarDataset::SetDatabase(nullptr);
    database->RemoveLink(this);
  }
}

void TIlvarTable::CloseWithClones() {
  while (!Clones.empty()) {
    TIlvarTable* clone = Clones.back();
    clone->CloseWithClones();
    // A clone that closed has left the list; one that did not stops here.
    if (!Clones.empty() && Clones.back() == clone) break;
  }
  Close();
}

void TIlvarTable::CloseForSource() {
  const std::vector<TIlvarTable*> clones = Clones;
  for (auto it = clones.rbegin(); it != clones.rend(); ++it) (*it)->CloseForSource();
  // Open on no store, the table would fail at its next edit or search: its
  // BeforeClose cannot keep it open now.
  closing_for_source_ = true;
  try {
    Close();
  } catch (const std::exception& error) {
    plat::ShowException(error);
  }
  closing_for_source_ = false;
  if (CloneAttached()) AbandonSource();
}

void TIlvarTable::DoBeforeClose() {
  if (!closing_for_source_) TIlvarDataset::DoBeforeClose();
}

void TIlvarTable::AbandonSource() {
  FreeKeySlots();
  VisibleRecords.Clear();
  CurrentIndex = -1;
  detach_after_close_ = false;
  if (clone_ds_ != nullptr) clone_ds_->DetachClone(this);
}

// ---- Open, close, release

void TIlvarTable::OpenByLoadMode() {
  switch (load_mode_) {
    case lmClear:
      OpenClear();
      break;
    case lmFile:
      OpenFile();
      break;
    case lmClone:
      if (clone_ds_ == nullptr || !clone_ds_->Active()) DatabaseError(kMsgCloneNotActive);
      clone_ds_->AttachClone(this);
      break;
    case lmStream:
      if (TIlvarDataset::LoadStream == nullptr) DatabaseError(kMsgNoLoadStream);
      LoadFromStream(*TIlvarDataset::LoadStream, true);
      break;
  }
}

void TIlvarTable::OpenClear() {
  const ds::TFieldDefs& defs = FieldDefs();
  if (defs.Count() == 0) DatabaseError(kMsgNoFieldDescriptions);
  std::string section;
  for (int i = 0; i < defs.Count(); ++i) {
    const ds::TFieldDef& def = defs[i];
    const TIlvarFieldType type = FieldTypeFromDataType(def.DataType(), def.Size());
    AppendDescriptionEntry(section, file::kDefaultOrigin, def.Name(), type, def.Size());
  }
  EndDescription(section);
  const std::string bytes = EmptyTableImage(defs.Count(), section);
  plat::TMemoryStream stream;
  stream.WriteBuffer(bytes.data(), static_cast<std::int64_t>(bytes.size()));
  LoadFromStream(stream, false);
}

void TIlvarTable::OpenFile() {
  const std::string file_name = GetFileName();
  // The missing file keeps its own text; a file that is there but cannot be
  // read (no permission, a directory, a read error) says why.
  struct stat info {};
  if (file_name.empty() || (::stat(file_name.c_str(), &info) != 0 && errno == ENOENT)) {
    DatabaseError(plat::Format(kMsgErrorOpeningFile, file_name.c_str()));
  }
  // Taken before the read: a change made while it reads is then seen as a
  // change at the next save.
  const plat::TFileIdentity identity = plat::FileIdentityOf(file_name);
  std::unique_ptr<plat::TFileImage> image;
  try {
    image = std::make_unique<plat::TFileImage>(file_name);
    LoadFromStream(*image, false);
  } catch (const plat::EStreamError& error) {
    // A file that cannot be read, or one cut short by another program
    // while it was read.
    DatabaseError(error.Message());
  } catch (const std::bad_alloc&) {
    // Named, so that the user knows which file could not be held.
    DatabaseError(plat::Format(kMsgOutOfMemoryOpening, file_name.c_str()));
  }
  Store->SetLoadedFile(file_name, identity);
}

void TIlvarTable::InternalClose() {
  // The dataset's close first: it refuses while this table has clones of
  // its own, and frees the key slots while the store still describes them.
  TIlvarDataset::InternalClose();
  if (!CloneAttached() || clone_ds_ == nullptr) return;
  if (State() == ds::dsInactive) {
    // A failed open: there are no record buffers yet.
    clone_ds_->DetachClone(this);
  } else {
    detach_after_close_ = true;
  }
}

void TIlvarTable::DoAfterClose() {
  if (detach_after_close_) {
    detach_after_close_ = false;
    if (clone_ds_ != nullptr && Store != nullptr) clone_ds_->DetachClone(this);
  }
  TIlvarDataset::DoAfterClose();
}

void TIlvarTable::InternalDelete() {
  const TIlvarRecordHandle* handle = Trailer(ActiveBuffer()).Handle;
  TIlvarDataset::InternalDelete();
  // Only a record new since the last commit is purged at once.
  if (handle != nullptr && handle->State == rsPurged) SharedStoreChanged(false, true);
}

void TIlvarTable::InternalPost() {
  const bool editing = State() == ds::dsEdit;
  TIlvarDataset::InternalPost();
  if (editing) SharedStoreChanged(true, false);
}

void TIlvarTable::ReleaseStore() {
  if (load_mode_ == lmClone) return;
  delete Store;
  Store = nullptr;
}

// ---- Saving

void TIlvarTable::SaveChanges() {
  if (!NeedToSave()) return;
  TIlvarTable* owner = nullptr;
  if (load_mode_ == lmClone) {
    owner = dynamic_cast<TIlvarTable*>(clone_ds_);
  } else if (load_mode_ == lmFile) {
    owner = this;
  }
  if (owner == nullptr) return;
  const std::string file_name = owner->GetFileName();
  if (!file_name.empty()) SaveToFile(file_name);
  if (load_mode_ == lmClone && owner->Active()) owner->RebuildVisibleRecords(false);
}

void TIlvarTable::RevertChanges() {
  // Only an active table with unsaved changes changes the store.
  const bool changes = Active() && NeedToSave();
  TIlvarDataset::RevertChanges();
  if (changes) SharedStoreChanged(true, true);
  if (load_mode_ == lmClone && Database() != nullptr && clone_ds_ != nullptr) {
    Database()->ClearChanged(clone_ds_);
  }
}

void TIlvarTable::CommitChanges() {
  // Only an active table with unsaved changes changes the store.
  const bool changes = Active() && NeedToSave();
  TIlvarDataset::CommitChanges();
  if (changes) SharedStoreChanged(false, true);
  if (load_mode_ == lmClone && Database() != nullptr && clone_ds_ != nullptr) {
    Database()->ClearChanged(clone_ds_);
  }
}

// ---- Refresh

void TIlvarTable::InternalRefresh() {
  // A file table with unsaved changes writes them first, in its own layout;
  // otherwise the source must still have the layout the table was opened
  // with.
  if (!NeedToSave() || load_mode_ != lmFile) CheckReloadLayout();
  TIlvarDataset::InternalRefresh();
}

void TIlvarTable::CheckReloadLayout() {
  if (Store == nullptr || (load_mode_ != lmFile && load_mode_ != lmStream)) return;
  TIlvarCursor layout;
  bool read = false;
  std::string name;
  if (load_mode_ == lmFile) {
    name = GetFileName();
    if (!plat::FileExists(name)) return;
    try {
      plat::TFileStream file(name, plat::fmOpenRead);
      read = ReadLayout(file, layout);
    } catch (const plat::EStreamError&) {
      return;
    }
  } else {
    if (TIlvarDataset::LoadStream == nullptr) return;
    name = Name();
    read = ReadLayout(*TIlvarDataset::LoadStream, layout);
  }
  if (read && !SameLayout(layout, *Store)) {
    DatabaseError(plat::Format(kMsgStructureChanged, name.c_str()));
  }
}

}  // namespace ilvar
