// SPDX-License-Identifier: MIT
// The engine's dataset and its record store: loading, saving, and the
// clones that share the store.

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "engine/IlvarConst.h"
#include "engine/TIlvarCursor.h"
#include "engine/TIlvarDataset.h"
#include "engine/TIlvarTable.h"
#include "platform/Errors.h"
#include "platform/Messages.h"
#include "platform/Stream.h"

namespace ilvar {

void TIlvarDataset::LoadFromStream(plat::TStream& stream, bool keep_stream) {
  // Clones stand on this store's records and descriptors.
  if (!Clones.empty()) DatabaseError(kMsgClonesOpen);
  const auto* table = dynamic_cast<const TIlvarTable*>(this);
  // A clone's store is its source's; one of its own, open or closed, would
  // be lost under the borrowed one.
  if (table != nullptr && table->LoadMode() == lmClone) DatabaseError(kMsgCloneCannotLoad);
  // The record buffers, field objects and key slots of an open dataset are
  // made for the store's present layout. Only its open and its refresh,
  // which has let go of the key slots, may load.
  if (Active() && KeySlots[IndexKey] != nullptr) DatabaseError(kMsgLoadIntoOpenTable);
  if (Store == nullptr) {
    Store = new TIlvarCursor;
    if (OnCallback) Store->OnProgress = [this](int percent) { DoCallback(percent); };
  } else {
    Store->Clear();
  }
  Store->SetPartialOpen(PartialOpen());
  VisibleRecords.Clear();
  const std::int64_t size = stream.Size();
  LoadedSize = static_cast<std::int32_t>(std::min<std::int64_t>(size, INT32_MAX));
  // A stream given to the call is read whole; the caller's own is read from
  // where it stands. Either way the caller keeps and frees it.
  if (!keep_stream) stream.SetPosition(0);
  // Records from a stream are of no file; OpenFile names its own.
  Store->SetLoadedFile({}, {});
  std::string message;
  if (!Store->LoadFromStream(stream, message)) {
    CurrentIndex = -1;
    delete Store;
    Store = nullptr;
    DatabaseError(kMsgErrorOpeningTable + message);
  }
  // A load makes its handles in one array, in store order, none gone.
  run_stamp_ = Store->ChangeStamp();
  if (!message.empty() && PartialOpen()) {
    plat::MessageDlg(message, plat::TMsgDlgType::Warning, plat::mbOK, plat::mbOK);
  }
}

void TIlvarDataset::SaveToFile(const std::string& file_name, bool overwrite_changed) {
  if (Store == nullptr) return;
  std::string message;
  if (!Store->SaveToFile(file_name, SaveOptions(), SortOptions().Contains(vsoCaseInsensitive),
                         IndexFieldNames(), message, overwrite_changed)) {
    if (Store->SaveFoundFileChanged()) throw EIlvarFileChanged(plat::ComponentMessage(Name(), message));
    DatabaseError(message);
  }
}

void TIlvarDataset::AttachClone(TIlvarTable* table) {
  if (std::find(Clones.begin(), Clones.end(), table) == Clones.end()) Clones.push_back(table);
  static_cast<TIlvarDataset*>(table)->Store = Store;
}

void TIlvarDataset::DetachClone(TIlvarTable* table) {
  Clones.erase(std::remove(Clones.begin(), Clones.end(), table), Clones.end());
  static_cast<TIlvarDataset*>(table)->Store = nullptr;
}

void TIlvarDataset::SharedStoreChanged(bool keys_changed, bool records_purged) {
  // The root of the chain owns the store; every open clone below it shares it.
  TIlvarDataset* root = this;
  for (auto* table = dynamic_cast<TIlvarTable*>(root);
       table != nullptr && table->CloneAttached() && table->clone_ds_ != nullptr;
       table = dynamic_cast<TIlvarTable*>(root)) {
    root = table->clone_ds_;
  }
  std::vector<TIlvarDataset*> sharers{root};
  for (std::size_t i = 0; i < sharers.size(); ++i) {
    for (TIlvarTable* clone : sharers[i]->Clones) sharers.push_back(clone);
  }
  for (TIlvarDataset* other : sharers) {
    if (other == this || other->Store != Store) continue;
    // Records changed here keep their places in the other lists.
    if (keys_changed) other->InKeyOrder = false;
    if (!records_purged) continue;
    TIlvarHandleList& list = other->VisibleRecords;
    const int count = list.Count();
    int purged = 0;
    for (int i = 0; i < count; ++i) purged += list[i]->State == rsPurged ? 1 : 0;
    if (purged == 0) continue;
    // A purged record has no data left to show or compare.
    const bool browsing = other->Active() && other->State() == ds::dsBrowse;
    if (browsing) other->UpdateCursorPos();
    const int current = other->CurrentIndex;
    std::vector<TIlvarRecordHandle*> kept;
    kept.reserve(static_cast<std::size_t>(count - purged));
    int new_current = current < 0 ? current : -1;
    for (int i = 0; i < count; ++i) {
      if (i == current) new_current = static_cast<int>(kept.size());
      if (list[i]->State != rsPurged) kept.push_back(list[i]);
    }
    if (current >= count) new_current = static_cast<int>(kept.size());
    list.Clear();
    for (TIlvarRecordHandle* handle : kept) list.Add(handle);
    other->CurrentIndex = new_current;
    if (browsing) other->Resync({});
  }
}

}  // namespace ilvar
