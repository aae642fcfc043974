// SPDX-License-Identifier: MIT
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "dataset/DataTypes.h"

namespace ds {

class TDataSet;
class TDataLink;
class TField;

// Joins one dataset to any number of data links and passes every event of
// the dataset on to them while Enabled is set. Data-aware controls see a
// dataset only through a data source and their links.
class TDataSource {
 public:
  TDataSource() = default;
  explicit TDataSource(TDataSet* dataset);
  ~TDataSource();
  TDataSource(const TDataSource&) = delete;
  TDataSource& operator=(const TDataSource&) = delete;

  TDataSet* DataSet() const { return dataset_; }
  void SetDataSet(TDataSet* dataset);
  bool Enabled() const { return enabled_; }
  void SetEnabled(bool value);
  // A control that starts changing a value puts the dataset into dsEdit.
  bool AutoEdit() const { return auto_edit_; }
  void SetAutoEdit(bool value) { auto_edit_ = value; }
  // The dataset's state as the links see it: dsInactive without a dataset
  // or while disabled.
  TDataSetState State() const { return state_; }

  // Starts editing when AutoEdit is set and the dataset is browsing.
  void Edit();
  // True when walking from this source to its dataset, from that dataset to
  // its own data source (its master's), and so on, reaches dataset.
  bool IsLinkedTo(const TDataSet* dataset) const;

  std::function<void(TDataSource&)> OnStateChange;
  // The current record or one field of it changed (nullptr: the record).
  std::function<void(TDataSource&, TField*)> OnDataChange;
  std::function<void(TDataSource&)> OnUpdateData;

  const std::vector<TDataLink*>& DataLinks() const { return links_; }

 private:
  friend class TDataSet;
  friend class TDataLink;

  void AddDataLink(TDataLink* link);
  void RemoveDataLink(TDataLink* link);
  void DataEvent(TDataEvent event, std::intptr_t info);
  void NotifyLinks(TDataEvent event, std::intptr_t info);
  void UpdateState();
  void SetState(TDataSetState state);

  TDataSet* dataset_ = nullptr;
  bool enabled_ = true;
  bool auto_edit_ = true;
  TDataSetState state_ = dsInactive;
  std::vector<TDataLink*> links_;
};

// A view of a data source's dataset: a window of BufferCount records that
// always contains the active record. Derive from it and override the hooks
// to hear what happens to the dataset.
class TDataLink {
 public:
  TDataLink() = default;
  virtual ~TDataLink();
  TDataLink(const TDataLink&) = delete;
  TDataLink& operator=(const TDataLink&) = delete;

  TDataSource* DataSource() const { return data_source_; }
  void SetDataSource(TDataSource* source);
  TDataSet* DataSet() const;
  // The dataset is open (and the source enabled).
  bool Active() const { return active_; }
  // The dataset is in dsEdit, dsInsert or dsSetKey and the link is not read-only.
  bool Editing() const { return editing_; }
  bool ReadOnly() const { return read_only_; }
  void SetReadOnly(bool value);

  // How many records this link shows; the dataset keeps as many buffers as
  // its widest link asks for.
  int BufferCount() const { return buffer_count_; }
  void SetBufferCount(int value);
  // The active record's row in this link's window, and setting it makes
  // that row's record the dataset's active one (for painting a row).
  int ActiveRecord() const;
  void SetActiveRecord(int value);
  // Rows of this link's window that hold a record.
  int RecordCount() const;
  // Index of this link's first row in the dataset's window.
  int FirstRecord() const { return first_record_; }

  // Starts editing through the data source (AutoEdit); true when editing.
  bool Edit();
  // Has the link write its pending value (UpdateData).
  void UpdateRecord();
  int MoveBy(int distance);

 protected:
  virtual void ActiveChanged() {}
  // The default tells RecordChanged(nullptr).
  virtual void DataSetChanged();
  // The window moved by distance records (positive towards the end); the
  // default tells DataSetChanged.
  virtual void DataSetScrolled(int distance);
  // The default tells DataSetChanged.
  virtual void LayoutChanged();
  // The current record changed (field nullptr) or one field of it.
  virtual void RecordChanged(TField* field);
  virtual void EditingChanged() {}
  virtual void UpdateData() {}
  virtual void CheckBrowseMode() {}
  virtual void FocusControl(TField* field);

 private:
  friend class TDataSource;
  friend class TDataSet;

  void DataEvent(TDataEvent event, std::intptr_t info);
  void UpdateState();
  void SetActive(bool value);
  void SetEditing(bool value);
  void UpdateRange();

  TDataSource* data_source_ = nullptr;
  bool active_ = false;
  bool editing_ = false;
  bool read_only_ = false;
  bool updating_ = false;
  int buffer_count_ = 1;
  int first_record_ = 0;
};

// The link through which a detail dataset follows its master: it reports the
// detail dataset.
class TDetailDataLink : public TDataLink {
 public:
  virtual TDataSet* GetDetailDataSet() { return nullptr; }
};

}  // namespace ds
