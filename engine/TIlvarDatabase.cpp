// SPDX-License-Identifier: MIT
#include "engine/TIlvarDatabase.h"

#include <algorithm>
#include <exception>

#include "engine/TIlvarDataset.h"
#include "engine/TIlvarSession.h"
#include "engine/TIlvarTable.h"
#include "platform/Messages.h"

namespace ilvar {

namespace {

template <typename T>
void AddUnique(std::vector<T*>& list, T* item) {
  if (std::find(list.begin(), list.end(), item) == list.end()) list.push_back(item);
}

template <typename T>
void RemoveAll(std::vector<T*>& list, const T* item) {
  list.erase(std::remove(list.begin(), list.end(), item), list.end());
}

}  // namespace

TIlvarDatabase::TIlvarDatabase() : TIlvarDatabase(ilvar::Session()) {}

TIlvarDatabase::TIlvarDatabase(TIlvarSession& session) : session_(&session) {
  session.AddDatabase(this);
}

TIlvarDatabase::~TIlvarDatabase() {
  // Each closing dataset clears and unregisters itself while both lists
  // still exist. A destructor cannot fail: a refused close is shown.
  try {
    CloseAll();
  } catch (const std::exception& error) {
    plat::ShowException(error);
  }
  // Every table linked to this database forgets it, open or not.
  while (!links_.empty()) {
    TIlvarTable* table = links_.back();
    try {
      table->Notification(this, opRemove);
    } catch (const std::exception& error) {
      plat::ShowException(error);
    }
    RemoveLink(table);
  }
  open_datasets_.clear();
  changed_datasets_.clear();
  if (session_ != nullptr) session_->RemoveDatabase(this);
}

void TIlvarDatabase::SetDatabasePath(const std::string& path) {
  if (path == database_path_) return;
  database_path_ = path;
  if (!database_path_.empty() && database_path_.back() != '/') database_path_ += '/';
}

void TIlvarDatabase::RegisterOpen(TIlvarDataset* dataset) { AddUnique(open_datasets_, dataset); }

void TIlvarDatabase::UnregisterOpen(TIlvarDataset* dataset) { RemoveAll(open_datasets_, dataset); }

void TIlvarDatabase::MarkChanged(TIlvarDataset* dataset) { AddUnique(changed_datasets_, dataset); }

void TIlvarDatabase::ClearChanged(TIlvarDataset* dataset) { RemoveAll(changed_datasets_, dataset); }

void TIlvarDatabase::CloseAll() {
  // Closing one dataset may unregister others (a table closing its clones),
  // so the list is walked as it stands now.
  const std::vector<TIlvarDataset*> open = open_datasets_;
  for (auto it = open.rbegin(); it != open.rend(); ++it) {
    if (std::find(open_datasets_.begin(), open_datasets_.end(), *it) == open_datasets_.end()) {
      continue;
    }
    (*it)->Close();
  }
  open_datasets_.clear();
}

void TIlvarDatabase::AddLink(TIlvarTable* table) { AddUnique(links_, table); }

void TIlvarDatabase::RemoveLink(TIlvarTable* table) { RemoveAll(links_, table); }

void TIlvarDatabase::SessionEnded() {
  TIlvarSession* session = session_;
  session_ = nullptr;
  if (session != nullptr) session->RemoveDatabase(this);
  try {
    CloseAll();
  } catch (const std::exception& error) {
    plat::ShowException(error);
  }
}

}  // namespace ilvar
