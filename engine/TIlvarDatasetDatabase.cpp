// SPDX-License-Identifier: MIT
#include "engine/TIlvarDatabase.h"
#include "engine/TIlvarDataset.h"

namespace ilvar {

// The database keeps lists of its open and its changed datasets.

void TIlvarDataset::DatabaseRegisterOpen() {
  if (database_ != nullptr) database_->RegisterOpen(this);
}

void TIlvarDataset::DatabaseUnregisterOpen() {
  if (database_ != nullptr) database_->UnregisterOpen(this);
}

void TIlvarDataset::DatabaseMarkChanged() {
  if (database_ != nullptr) database_->MarkChanged(this);
}

void TIlvarDataset::DatabaseClearChanged() {
  if (database_ != nullptr) database_->ClearChanged(this);
}

}  // namespace ilvar
