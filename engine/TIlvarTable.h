// SPDX-License-Identifier: MIT
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "engine/IlvarConst.h"
#include "engine/TIlvarDataset.h"

namespace ilvar {

class TIlvarDatabase;

// Where a table's records come from when it opens.
enum TIlvarLoadMode : std::uint8_t { lmClear = 0, lmFile = 1, lmClone = 2, lmStream = 3 };

// What a notification says happens to a component.
enum TIlvarOperation : std::uint8_t { opInsert, opRemove };

// The table component: the concrete engine dataset. It decides where the
// records come from at open (LoadMode), where unsaved changes go, and whether
// its record store is its own or borrowed from another dataset (a clone).
//
// Lifetime rules that keep every pointer valid: a table being destroyed
// first closes the tables open as its clones, then tells every table that
// names it as CloneDS to forget it; a database being destroyed tells the
// tables linked to it. A clone keeps its source's store only from open to
// close. A source that is not a TIlvarTable cannot tell its clones that it
// goes: such a source must outlive them.
class TIlvarTable : public TIlvarDataset {
 public:
  TIlvarTable();
  ~TIlvarTable() override;

  // ---- Published properties
  TIlvarDataset* CloneDS() const { return clone_ds_; }
  // A different source closes the table; a source sets lmClone, none lmClear.
  void SetCloneDS(TIlvarDataset* source);
  const std::string& TableName() const { return table_name_; }
  // A different name closes the table and sets lmFile (lmClear when empty).
  void SetTableName(const std::string& name);
  TIlvarLoadMode LoadMode() const { return load_mode_; }
  // A different mode closes the table.
  void SetLoadMode(TIlvarLoadMode mode);
  bool StoreDefs() const { return store_defs_; }
  void SetStoreDefs(bool value) { store_defs_ = value; }
  // Linking a database with a path cuts TableName to its file name.
  void SetDatabase(TIlvarDatabase* database) override;

  // The stream an lmStream open reads from its current position; not owned.
  plat::TStream* LoadStream() const { return TIlvarDataset::LoadStream; }
  void SetLoadStream(plat::TStream* stream) { TIlvarDataset::LoadStream = stream; }

  // The file to open or save: TableName, or the database's path before it
  // when the name carries no directory.
  std::string GetFileName() const;
  // The field definitions changed: they are kept with the layout of an
  // lmClear table only.
  virtual void DefChanged();
  // The component `component` is inserted or removed: a removed CloneDS or
  // Database is forgotten, the table closed first.
  virtual void Notification(const void* component, TIlvarOperation operation);

  // Closes the tables open as clones of this one (theirs first), then this.
  void CloseWithClones();

  void SaveChanges() override;
  void RevertChanges() override;
  void CommitChanges() override;

  // Whether this table is open on another's store right now.
  bool CloneAttached() const { return load_mode_ == lmClone && Store != nullptr; }

 protected:
  void OpenByLoadMode() override;
  void ReleaseStore() override;
  void InternalClose() override;
  void InternalDelete() override;
  void InternalPost() override;
  void InternalInitFieldDefs() override;
  void InternalRefresh() override;
  void DoBeforeClose() override;
  void DoAfterClose() override;

 private:
  friend class TIlvarDataset;

  void OpenClear();
  void OpenFile();
  // A refresh must find the layout it was opened with; the file's header
  // and field description are read to see.
  void CheckReloadLayout();
  // The source goes: this table and its clones close without their
  // BeforeClose, and let go of the store should the close still fail.
  void CloseForSource();
  // A clone whose close failed lets go of its source's store all the same.
  void AbandonSource();
  void WatchSource(TIlvarDataset* source);
  void UnwatchSource(TIlvarDataset* source);

  TIlvarDataset* clone_ds_ = nullptr;  // not owned
  std::string table_name_;
  TIlvarLoadMode load_mode_ = lmClear;
  bool store_defs_ = false;
  // A closing clone lets go of the store after the framework freed its
  // record buffers, whose values the store's descriptors describe.
  bool detach_after_close_ = false;
  bool closing_for_source_ = false;
  // Tables whose CloneDS is this table.
  std::vector<TIlvarTable*> watchers_;
};

// The file-name part of a path: the text after the last "/".
std::string TableFilePart(const std::string& path);

}  // namespace ilvar
