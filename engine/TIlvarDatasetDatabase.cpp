#include "engine/TIlvarDataset.h"

namespace ilvar {

// The database keeps lists of its open and its changed datasets. The
// database component lives in the table layer; until a dataset is linked to
// one (Database() stays null without it) there is nobody to tell.

void TIlvarDataset::DatabaseRegisterOpen() {}

void TIlvarDataset::DatabaseUnregisterOpen() {}

void TIlvarDataset::DatabaseMarkChanged() {}

void TIlvarDataset::DatabaseClearChanged() {}

}  // namespace ilvar
