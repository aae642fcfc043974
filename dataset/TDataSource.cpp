// SPDX-License-Identifier: MIT
#include "dataset/TDataSource.h"

#include <algorithm>
#include <cassert>

#include "dataset/TDataSet.h"

namespace ds {

// ---- TDataSource

TDataSource::TDataSource(TDataSet* dataset) { SetDataSet(dataset); }

// Each pass detaches the last link, and RemoveDataLink takes it out of links_, so the loop ends.
// The links are not owned: they live on, inactive. The dataset goes last, so it can still
// recompute its buffer count as each link leaves.
TDataSource::~TDataSource() {
  while (!links_.empty()) links_.back()->SetDataSource(nullptr);
  SetDataSet(nullptr);
}

void TDataSource::SetDataSet(TDataSet* dataset) {
  if (dataset_ == dataset) return;
  if (dataset_) {
    dataset_->RemoveDataSource(this);
    // The links leave the old dataset before they see the new one, even
    // when both are in the same state.
    dataset_ = nullptr;
    // With dataset_ null the state becomes dsInactive, so active links reset first_record_ to 0
    // and hear ActiveChanged. Going straight from one browsing dataset to another would be
    // swallowed by the equality test in SetState.
    UpdateState();
  }
  dataset_ = dataset;
  if (dataset_) dataset_->AddDataSource(this);
  UpdateState();
}

void TDataSource::SetEnabled(bool value) {
  enabled_ = value;
  UpdateState();
}

void TDataSource::Edit() {
  if (auto_edit_ && state_ == dsBrowse && dataset_) dataset_->Edit();
}

bool TDataSource::IsLinkedTo(const TDataSet* dataset) const {
  // Bounded, so that a circle that does not pass through dataset ends too.
  const TDataSource* source = this;
  for (int steps = 0; source && steps < 10000; ++steps) {
    const TDataSet* current = source->DataSet();
    if (!current) break;
    if (current == dataset) return true;
    source = current->GetDataSource();
  }
  return false;
}

void TDataSource::AddDataLink(TDataLink* link) {
  links_.push_back(link);
  link->data_source_ = this;
  // The window grows before the link turns active. UpdateBufferCount counts attached links whether
  // active or not, so the UpdateRange run by SetActive already sees room for this link.
  if (dataset_) dataset_->UpdateBufferCount();
  link->UpdateState();
}

void TDataSource::RemoveDataLink(TDataLink* link) {
  // The link must be off the list before UpdateBufferCount runs, or its buffer_count_ would still
  // hold the window wide. Clearing data_source_ makes its UpdateState see dsInactive.
  links_.erase(std::remove(links_.begin(), links_.end(), link), links_.end());
  link->data_source_ = nullptr;
  link->UpdateState();
  if (dataset_) dataset_->UpdateBufferCount();
}

void TDataSource::UpdateState() { SetState(enabled_ && dataset_ ? dataset_->State() : dsInactive); }

void TDataSource::SetState(TDataSetState state) {
  if (state_ == state) return;
  // Stored before anyone is told, because the links read State() again while handling the event.
  state_ = state;
  NotifyLinks(deUpdateState, 0);
  if (OnStateChange) OnStateChange(*this);
}

void TDataSource::NotifyLinks(TDataEvent event, std::intptr_t info) {
  // By index: a handler may attach or detach a link.
  for (std::size_t i = 0; i < links_.size(); ++i) links_[i]->DataEvent(event, info);
}

void TDataSource::DataEvent(TDataEvent event, std::intptr_t info) {
  // Handled ahead of the inactive test, since this event is what brings an inactive source back to
  // life. Other events are dropped while inactive, and links hear them before the source's own
  // handlers do.
  if (event == deUpdateState) {
    UpdateState();
    return;
  }
  if (state_ == dsInactive) return;
  NotifyLinks(event, info);
  switch (event) {
    case deFieldChange:
      if (OnDataChange) OnDataChange(*this, reinterpret_cast<TField*>(info));
      break;
    case deRecordChange:
    case deDataSetChange:
    case deDataSetScroll:
    case deLayoutChange:
      if (OnDataChange) OnDataChange(*this, nullptr);
      break;
    case deUpdateRecord:
      if (OnUpdateData) OnUpdateData(*this);
      break;
    default:
      break;
  }
}

// ---- TDataLink

TDataLink::~TDataLink() {
  if (data_source_) data_source_->RemoveDataLink(this);
}

// Only AddDataLink and RemoveDataLink write data_source_, which keeps it in step with the source's
// links_. Setting the same source again does nothing, so the link keeps its place in the window.
void TDataLink::SetDataSource(TDataSource* source) {
  if (data_source_ == source) return;
  if (data_source_) data_source_->RemoveDataLink(this);
  if (source) source->AddDataLink(this);
}

TDataSet* TDataLink::DataSet() const { return data_source_ ? data_source_->DataSet() : nullptr; }

void TDataLink::SetReadOnly(bool value) {
  if (read_only_ == value) return;
  read_only_ = value;
  UpdateState();
}

void TDataLink::SetBufferCount(int value) {
  if (value < 1) value = 1;
  if (buffer_count_ == value) return;
  buffer_count_ = value;
  TDataSet* dataset = DataSet();
  if (!dataset) return;
  // The dataset reads first_record_ of active links when it picks the slots to keep in a smaller
  // window, so the range must fit the new size first. It is fitted again afterwards because the
  // window itself may have changed.
  if (active_) UpdateRange();
  dataset->UpdateBufferCount();
  if (active_) UpdateRange();
}

// An active link has a source with a dataset, so neither pointer is tested. In dsSetKey the link
// shows a single row, row 0.
int TDataLink::ActiveRecord() const {
  if (!active_ || data_source_->State() == dsSetKey) return 0;
  return DataSet()->active_record_ - first_record_;
}

// Writes the dataset's active_record_ directly: no event is sent and the cursor does not move. A
// caller that steps through rows to paint them has to set the old row again itself.
void TDataLink::SetActiveRecord(int value) {
  if (!active_ || data_source_->State() == dsSetKey) return;
  TDataSet* dataset = DataSet();
  const int slot = value + first_record_;
  assert(slot >= 0 && slot < std::max(dataset->window_count_, 1) && "row outside the window");
  // Repeats the asserted condition, so a row outside the window is ignored where asserts are
  // disabled. The max with 1 lets slot 0 through when the window is empty.
  if (slot >= 0 && slot < std::max(dataset->window_count_, 1)) dataset->active_record_ = slot;
}

int TDataLink::RecordCount() const {
  if (!active_) return 0;
  if (data_source_->State() == dsSetKey) return 1;
  // With 4 filled slots, first_record_ 2 and buffer_count_ 5, the link has 2 rows that hold
  // records.
  const int filled = DataSet()->window_count_ - first_record_;
  return std::max(0, std::min(filled, buffer_count_));
}

bool TDataLink::Edit() {
  if (!read_only_ && data_source_) data_source_->Edit();
  // editing_ follows the source's state through SetEditing, so the result tells whether the
  // request took effect. It stays false for a read-only link.
  return editing_;
}

void TDataLink::UpdateRecord() {
  // While set, DataEvent does not pass field and record changes to RecordChanged, so a link
  // writing its own value is not told to reload it. It is reset on a throw too, or the link would
  // stay deaf to those changes.
  updating_ = true;
  try {
    UpdateData();
  } catch (...) {
    updating_ = false;
    throw;
  }
  updating_ = false;
}

int TDataLink::MoveBy(int distance) {
  TDataSet* dataset = DataSet();
  return dataset ? dataset->MoveBy(distance) : 0;
}

void TDataLink::DataSetChanged() { RecordChanged(nullptr); }
void TDataLink::DataSetScrolled(int /*distance*/) { DataSetChanged(); }
void TDataLink::LayoutChanged() { DataSetChanged(); }
void TDataLink::RecordChanged(TField* /*field*/) {}
void TDataLink::FocusControl(TField* /*field*/) {}

void TDataLink::UpdateState() {
  const TDataSetState state = data_source_ ? data_source_->State() : dsInactive;
  // ActiveChanged runs before editing_ is brought up to date, so Editing() can still give the old
  // answer inside that hook.
  SetActive(state != dsInactive);
  SetEditing(IsEditMode(state) && !read_only_);
}

void TDataLink::SetActive(bool value) {
  if (active_ == value) return;
  active_ = value;
  if (value)
    UpdateRange();
  else
    first_record_ = 0;
  ActiveChanged();
}

void TDataLink::SetEditing(bool value) {
  if (editing_ == value) return;
  editing_ = value;
  EditingChanged();
}

// Moves first_record_ as little as needed to keep the active record in view. With active_record_
// 7, a window of 10 and 3 rows here, min is 5 and max is 7, so a first row of 0 becomes 5 and
// slots 5 to 7 show. Needs a dataset.
void TDataLink::UpdateRange() {
  const TDataSet* dataset = DataSet();
  int min = std::max(0, dataset->active_record_ - buffer_count_ + 1);
  int max = std::max(0, dataset->buffer_count_ - buffer_count_);
  max = std::min(max, dataset->active_record_);
  if (first_record_ < min) first_record_ = min;
  if (first_record_ > max) first_record_ = max;
}

void TDataLink::DataEvent(TDataEvent event, std::intptr_t info) {
  if (event == deUpdateState) {
    UpdateState();
    return;
  }
  if (!active_) return;
  switch (event) {
    case deFieldChange:
    case deRecordChange:
      if (!updating_) RecordChanged(reinterpret_cast<TField*>(info));
      break;
    case deDataSetChange:
    case deDataSetScroll:
    case deLayoutChange: {
      int distance = 0;
      if (data_source_->State() != dsSetKey) {
        // Follow the records by the window's shift, then move just enough
        // to keep the active record in view.
        const int active = DataSet()->active_record_;
        // Example: 3 rows from slot 7, active record in slot 9, and the window drops its first
        // record, so info is -1. Then first is 6, last is 8 and distance is 1; first_record_ ends
        // at 7 again and the link reports a scroll of 1.
        const int first = first_record_ + (event == deDataSetScroll ? static_cast<int>(info) : 0);
        const int last = first + buffer_count_ - 1;
        if (active > last)
          distance = active - last;
        else if (active < first)
          distance = active - first;
        first_record_ = std::max(0, first + distance);
      }
      if (event == deDataSetChange)
        DataSetChanged();
      else if (event == deDataSetScroll)
        DataSetScrolled(distance);
      else
        LayoutChanged();
      break;
    }
    case deUpdateRecord:
      UpdateRecord();
      break;
    case deCheckBrowseMode:
      CheckBrowseMode();
      break;
    case deFocusControl:
      FocusControl(reinterpret_cast<TField*>(info));
      break;
    default:
      break;
  }
}

}  // namespace ds
