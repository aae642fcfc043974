// SPDX-License-Identifier: MIT
#include "engine/TIlvarSession.h"

#include <algorithm>

#include "engine/TIlvarDatabase.h"

namespace ilvar {

TIlvarSession::~TIlvarSession() {
  // Each database taken leaves the list in SessionEnded, so the last entry
  // is always the next one.
  while (!databases_.empty()) databases_.back()->SessionEnded();
}

void TIlvarSession::AddDatabase(TIlvarDatabase* database) {
  if (std::find(databases_.begin(), databases_.end(), database) == databases_.end()) {
    databases_.push_back(database);
  }
}

void TIlvarSession::RemoveDatabase(TIlvarDatabase* database) {
  databases_.erase(std::remove(databases_.begin(), databases_.end(), database), databases_.end());
}

TIlvarSession& Session() {
  static TIlvarSession session;
  return session;
}

}  // namespace ilvar
