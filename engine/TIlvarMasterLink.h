// SPDX-License-Identifier: MIT
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "dataset/TDataSource.h"

namespace ds {
class TField;
}

namespace ilvar {

class TIlvarDataset;

// The link through which a detail dataset follows its master: connected to
// the master's data source, it hears the master open, close, move and change
// its link fields, and calls back into the detail. It lives as long as its
// detail and is owned by it.
class TIlvarMasterLink : public ds::TDetailDataLink {
 public:
  explicit TIlvarMasterLink(TIlvarDataset* detail);
  ~TIlvarMasterLink() override;

  TIlvarDataset* DetailDataset() const { return detail_; }
  // The master's link fields, separated by ";" (the detail's MasterFields).
  const std::string& FieldNames() const { return field_names_; }
  // Nothing when equal; otherwise stores the text and finds the fields again
  // (ActiveChanged).
  void SetFieldNames(const std::string& text);
  // The master's fields named by FieldNames, while the link is active and
  // the master is an engine dataset; empty otherwise.
  const std::vector<ds::TField*>& MasterFieldList() const { return master_fields_; }
  // The master's dataset as an engine dataset; null without one.
  TIlvarDataset* MasterDataset() const;

  // The detail has to follow a new master record, or shows every record
  // again because the master no longer supplies values.
  std::function<void()> OnMasterRecordChange;
  std::function<void()> OnMasterInactive;

  ds::TDataSet* GetDetailDataSet() override;

 protected:
  // The master opened or closed, or the data source changed. A link field
  // name that the master lacks fails with "Field '%s' not found" and leaves
  // the list empty.
  void ActiveChanged() override;
  // Before the master leaves its record or posts: the detail finishes its
  // own pending edit.
  void CheckBrowseMode() override;
  void LayoutChanged() override;
  // The master's record changed (no field) or one of its fields; only the
  // record or a link field makes the detail follow.
  void RecordChanged(ds::TField* field) override;

 private:
  TIlvarDataset* detail_;
  std::string field_names_;
  std::vector<ds::TField*> master_fields_;
  bool destroying_ = false;
};

}  // namespace ilvar
