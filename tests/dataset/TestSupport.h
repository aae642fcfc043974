// SPDX-License-Identifier: MIT
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "tests/support/ErrorOf.h"
#include "dataset/TDataSource.h"
#include "tests/support/MemDataSet.h"

namespace dstest {

// A data link that writes down what it hears, as a grid or an edit control
// would react to it.
class TRecordingLink : public ds::TDataLink {
 public:
  std::vector<std::string> heard;
  // Runs when the link is asked to write its pending value.
  std::function<void()> on_update_data;

  // The values of a field in the rows this link shows, read the way a grid
  // paints: each row made active for a moment.
  std::vector<std::string> Rows(const std::string& field_name) {
    std::vector<std::string> rows;
    const int saved = ActiveRecord();
    for (int i = 0; i < RecordCount(); ++i) {
      SetActiveRecord(i);
      rows.push_back(DataSet()->FieldByName(field_name)->AsString());
    }
    SetActiveRecord(saved);
    return rows;
  }

 protected:
  void ActiveChanged() override { heard.push_back(Active() ? "active" : "inactive"); }
  void DataSetChanged() override { heard.push_back("changed"); }
  void DataSetScrolled(int distance) override {
    heard.push_back("scrolled " + std::to_string(distance));
  }
  void LayoutChanged() override { heard.push_back("layout"); }
  void RecordChanged(ds::TField* field) override {
    heard.push_back(field ? "record " + field->FieldName() : "record");
  }
  void EditingChanged() override { heard.push_back(Editing() ? "editing" : "not editing"); }
  void UpdateData() override {
    heard.push_back("update");
    if (on_update_data) on_update_data();
  }
  void CheckBrowseMode() override { heard.push_back("check"); }
};

// The columns ID (integer), NAME (text of 20) and KOEF (float).
inline std::vector<TMemDataSet::Column> GradeColumns() {
  return {{"ID", ds::ftInteger, 0}, {"NAME", ds::ftString, 20}, {"KOEF", ds::ftFloat, 0}};
}

// A closed dataset named Table1 with rows ID 1..count, NAME "R1".., KOEF id/10.
inline std::unique_ptr<TMemDataSet> MakeGrades(int count) {
  auto dataset = std::make_unique<TMemDataSet>(GradeColumns());
  dataset->SetName("Table1");
  for (int i = 1; i <= count; ++i)
    dataset->AddRow(
        {plat::TVariant(i), plat::TVariant("R" + std::to_string(i)), plat::TVariant(i / 10.0)});
  return dataset;
}

// Writes the dataset's Before/After events into a list.
inline void RecordEvents(ds::TDataSet& dataset, std::vector<std::string>& events) {
  auto note = [&events](const char* name) {
    return [&events, name](ds::TDataSet&) { events.emplace_back(name); };
  };
  dataset.BeforeOpen = note("BeforeOpen");
  dataset.AfterOpen = note("AfterOpen");
  dataset.BeforeClose = note("BeforeClose");
  dataset.AfterClose = note("AfterClose");
  dataset.BeforeInsert = note("BeforeInsert");
  dataset.AfterInsert = note("AfterInsert");
  dataset.BeforeEdit = note("BeforeEdit");
  dataset.AfterEdit = note("AfterEdit");
  dataset.BeforePost = note("BeforePost");
  dataset.AfterPost = note("AfterPost");
  dataset.BeforeCancel = note("BeforeCancel");
  dataset.AfterCancel = note("AfterCancel");
  dataset.BeforeDelete = note("BeforeDelete");
  dataset.AfterDelete = note("AfterDelete");
  dataset.BeforeScroll = note("BeforeScroll");
  dataset.AfterScroll = note("AfterScroll");
  dataset.OnNewRecord = note("OnNewRecord");
}

using testsupport::ErrorOf;

using Strings = std::vector<std::string>;

}  // namespace dstest
