// SPDX-License-Identifier: MIT
#pragma once

// What the grid's files share: its data link, the row keeper, the
// alignment of a field's text and the columns' least width. Not installed; the grid's own.

#include <Qt>

#include "dataset/TDataSource.h"
#include "dbwidgets/TDBGrid.h"

namespace ds {
class TField;
}

namespace dbw {

inline constexpr int kMinColumnWidth = 8;
// How near to a column's right border in the title row the mouse resizes it.
inline constexpr int kSizingMargin = 3;

// The grid's view of its data source: every event goes to the grid.
class TGridDataLink : public ds::TDataLink {
 public:
  explicit TGridDataLink(TDBGrid& grid) : grid_(grid) {}

 protected:
  void ActiveChanged() override { grid_.LinkActiveChanged(); }
  void DataSetChanged() override { grid_.LinkDataSetChanged(); }
  void DataSetScrolled(int /*distance*/) override { grid_.LinkDataSetChanged(); }
  void LayoutChanged() override { grid_.LinkLayoutChanged(); }
  void RecordChanged(ds::TField* field) override { grid_.LinkRecordChanged(field); }
  void EditingChanged() override { grid_.LinkEditingChanged(); }
  void UpdateData() override { grid_.LinkUpdateData(); }
  void FocusControl(ds::TField* field) override { grid_.LinkFocusControl(field); }

 private:
  TDBGrid& grid_;
};

// Restores the dataset's active record after rows were made active one by
// one to be painted or compared.
class TActiveRowKeeper {
 public:
  explicit TActiveRowKeeper(ds::TDataLink& link) : link_(link), saved_(link.ActiveRecord()) {}
  ~TActiveRowKeeper() { link_.SetActiveRecord(saved_); }
  TActiveRowKeeper(const TActiveRowKeeper&) = delete;
  TActiveRowKeeper& operator=(const TActiveRowKeeper&) = delete;

 private:
  ds::TDataLink& link_;
  int saved_;
};

// A field's alignment as Qt's.
Qt::Alignment FieldAlignment(const ds::TField* field);

}  // namespace dbw
