// SPDX-License-Identifier: MIT
#pragma once

#include <string>
#include <vector>

namespace ilvar {

class TIlvarDataset;
class TIlvarSession;
class TIlvarTable;

// A directory in which table files live, and the lists of the datasets that
// opened while linked to it and of those with unsaved changes. It holds
// references only; the program owns its databases and tables.
//
// It is in its session's list from its creation to its destruction, or until
// the session ends first (the session then closes its datasets and lets it
// go). Destroying it closes its open datasets and makes every table linked
// to it forget it.
class TIlvarDatabase {
 public:
  TIlvarDatabase();
  explicit TIlvarDatabase(TIlvarSession& session);
  ~TIlvarDatabase();
  TIlvarDatabase(const TIlvarDatabase&) = delete;
  TIlvarDatabase& operator=(const TIlvarDatabase&) = delete;

  const std::string& Name() const { return name_; }
  void SetName(std::string name) { name_ = std::move(name); }
  const std::string& DatabasePath() const { return database_path_; }
  // A path that is not empty gets a "/" at its end.
  void SetDatabasePath(const std::string& path);

  const std::vector<TIlvarDataset*>& OpenDatasets() const { return open_datasets_; }
  const std::vector<TIlvarDataset*>& ChangedDatasets() const { return changed_datasets_; }
  // Add unless present / remove.
  void RegisterOpen(TIlvarDataset* dataset);
  void UnregisterOpen(TIlvarDataset* dataset);
  void MarkChanged(TIlvarDataset* dataset);
  void ClearChanged(TIlvarDataset* dataset);
  // Closes every open dataset, the last first, then empties the list.
  void CloseAll();

  // The session this database is listed in; null once that session ended.
  TIlvarSession* Session() const { return session_; }

  // Tables whose Database is this one, to be told when it goes. Kept by the
  // table's Database writer.
  void AddLink(TIlvarTable* table);
  void RemoveLink(TIlvarTable* table);

 private:
  friend class TIlvarSession;
  // The session ends before this database: close, and forget the session.
  void SessionEnded();

  std::string name_;
  std::string database_path_;
  std::vector<TIlvarDataset*> open_datasets_;
  std::vector<TIlvarDataset*> changed_datasets_;
  std::vector<TIlvarTable*> links_;
  TIlvarSession* session_ = nullptr;
};

}  // namespace ilvar
