// SPDX-License-Identifier: MIT
// The master-detail link: a detail dataset follows the current record of its
// master through a range on its RangeFieldNames.

#include "engine/TIlvarMasterLink.h"

#include <algorithm>

#include "dataset/TField.h"
#include "engine/IlvarConst.h"
#include "engine/TIlvarDataset.h"

namespace ilvar {

// ---- TIlvarMasterLink

TIlvarMasterLink::TIlvarMasterLink(TIlvarDataset* detail) : detail_(detail) {}

TIlvarMasterLink::~TIlvarMasterLink() {
  // Leaving the data source tells this link it is inactive; the detail,
  // going with it, must not follow that.
  destroying_ = true;
  SetDataSource(nullptr);
}

TIlvarDataset* TIlvarMasterLink::MasterDataset() const {
  return dynamic_cast<TIlvarDataset*>(DataSet());
}

ds::TDataSet* TIlvarMasterLink::GetDetailDataSet() { return detail_; }

void TIlvarMasterLink::SetFieldNames(const std::string& text) {
  if (text == field_names_) return;
  field_names_ = text;
  ActiveChanged();
}

void TIlvarMasterLink::ActiveChanged() {
  master_fields_.clear();
  // A master of another kind supplies no values: it never drives the range.
  TIlvarDataset* master = Active() ? MasterDataset() : nullptr;
  const bool follows = !destroying_ && detail_ != nullptr && detail_->Active();
  if (master != nullptr) {
    try {
      master_fields_ = master->GetFieldList(field_names_);
    } catch (...) {
      // Unlinked: the detail no longer keeps the range of values that will
      // not follow the master any more.
      master_fields_.clear();
      if (follows && OnMasterInactive) OnMasterInactive();
      throw;
    }
  }
  if (!follows) return;
  if (master != nullptr && !master_fields_.empty()) {
    if (OnMasterRecordChange) OnMasterRecordChange();
  } else if (OnMasterInactive) {
    OnMasterInactive();
  }
}

void TIlvarMasterLink::CheckBrowseMode() {
  if (!destroying_ && detail_ != nullptr && detail_->Active()) detail_->CheckBrowseMode();
}

void TIlvarMasterLink::LayoutChanged() { ActiveChanged(); }

void TIlvarMasterLink::RecordChanged(ds::TField* field) {
  if (destroying_ || DataSource() == nullptr || DataSource()->State() == ds::dsSetKey) return;
  if (detail_ == nullptr || !detail_->Active() || master_fields_.empty()) return;
  if (field != nullptr &&
      std::find(master_fields_.begin(), master_fields_.end(), field) == master_fields_.end()) {
    return;
  }
  if (OnMasterRecordChange && MasterDataset() != nullptr) OnMasterRecordChange();
}

// ---- The detail's side

std::string TIlvarDataset::MasterFields() const {
  return MasterLink ? MasterLink->FieldNames() : std::string();
}

void TIlvarDataset::SetMasterFields(const std::string& names) {
  if (MasterLink) MasterLink->SetFieldNames(names);
}

void TIlvarDataset::SetMasterSource(ds::TDataSource* source) {
  if (!MasterLink || source == MasterLink->DataSource()) return;
  if (source != nullptr && IsLinkedTo(source)) DatabaseError(kMsgCircularDataLink);
  // Checked before the source is taken, so that a master of another kind
  // never reaches the range, not even for the moment of assigning.
  if (source != nullptr && source->DataSet() != nullptr &&
      dynamic_cast<TIlvarDataset*>(source->DataSet()) == nullptr) {
    DatabaseError(kMsgMasterNotIlvar);
  }
  MasterLink->SetDataSource(source);
}

void TIlvarDataset::MasterRecordChanged() {
  if (!Active() || following_master_ || !MasterLink) return;
  TIlvarDataset* master = MasterLink->MasterDataset();
  if (master == nullptr) return;
  struct TFollowing {
    bool& flag;
    explicit TFollowing(bool& f) : flag(f) { flag = true; }
    ~TFollowing() { flag = false; }
  } following(following_master_);
  CheckBrowseMode();
  const std::string text = GetKeyText(*master, MasterLink->FieldNames());
  SetRange(text, text);
}

void TIlvarDataset::MasterInactive() {
  if (Active()) CancelRange();
}

void TIlvarDataset::ApplyMasterRange() {
  if (!MasterLink || !MasterLink->Active() || MasterLink->MasterFieldList().empty()) return;
  TIlvarDataset* master = MasterLink->MasterDataset();
  // Without key slots the dataset is closed; its open sets the range.
  if (master == nullptr || !KeySlots[RangeStart] || !KeySlots[RangeEnd]) return;
  const std::string text = GetKeyText(*master, MasterLink->FieldNames());
  SetKeyText(*KeySlots[RangeStart], text);
  SetKeyText(*KeySlots[RangeEnd], text);
  if (OpenComplete && Active()) {
    ApplyRange();
  } else {
    RangeActive = true;
  }
}

bool TIlvarDataset::MasterRangeCandidates(std::vector<TIlvarRecordHandle*>& records) {
  if (!RangeActive || Store == nullptr || !MasterLink || !MasterLink->Active() ||
      MasterLink->MasterFieldList().empty()) {
    return false;
  }
  const TIlvarKeySlot* start = KeySlots[RangeStart].get();
  const TIlvarKeySlot* end = KeySlots[RangeEnd].get();
  if (start == nullptr || end == nullptr || start->KeyDescriptors.empty() ||
      start->KeyDescriptors != end->KeyDescriptors) {
    return false;
  }
  RangeIndex.RecordsInRange(*Store, start->KeyDescriptors, start->KeyBuffer, start->KeyFieldCount,
                            end->KeyBuffer, end->KeyFieldCount, records);
  return true;
}

}  // namespace ilvar
