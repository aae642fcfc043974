// SPDX-License-Identifier: MIT
#pragma once

// Helpers for the tests of the table component: a table that opens its
// engine members to the tests, a recorder of the messages the user would
// see, and a guard that runs a test in another current directory.

#include <gtest/gtest.h>
#include <unistd.h>

#include <functional>
#include <string>
#include <vector>

#include "dataset/TDataSet.h"
#include "dataset/TField.h"
#include "engine/TIlvarTable.h"
#include "platform/Errors.h"
#include "platform/Messages.h"
#include "tests/engine/TIlvarDatasetTestTable.h"
#include "tests/support/ErrorOf.h"
#include "tests/support/MessageRecorder.h"
#include "tests/support/ScratchDir.h"

namespace ilvar::testing {

class TOpenTable : public TIlvarTable {
 public:
  explicit TOpenTable(const std::string& name = "Table1") { SetName(name); }

  using TIlvarDataset::ActiveKeySlot;
  using TIlvarDataset::CanSearchSorted;
  using TIlvarDataset::ChangeCount;
  using TIlvarDataset::CurrentIndex;
  using TIlvarDataset::KeySlots;
  using TIlvarDataset::RangeActive;
  using TIlvarDataset::Store;
  using TIlvarDataset::TextToFieldValue;
  using TIlvarDataset::VisibleRecords;
};

using testsupport::ErrorOf;

using testsupport::TMessageRecorder;

// Makes a directory the current one for the guard's lifetime.
class TCurrentDirectory {
 public:
  explicit TCurrentDirectory(const std::string& path) {
    char buffer[4096];
    if (getcwd(buffer, sizeof(buffer)) != nullptr) previous_ = buffer;
    EXPECT_EQ(chdir(path.c_str()), 0) << path;
  }
  ~TCurrentDirectory() {
    if (!previous_.empty()) {
      EXPECT_EQ(chdir(previous_.c_str()), 0) << previous_;
    }
  }
  TCurrentDirectory(const TCurrentDirectory&) = delete;
  TCurrentDirectory& operator=(const TCurrentDirectory&) = delete;

 private:
  std::string previous_;
};

// The texts of one field over the visible records, in display order.
inline std::string Texts(ds::TDataSet& table, const char* field_name) {
  std::string result;
  bool first = true;
  table.First();
  while (!table.Eof()) {
    if (!first) result += ',';
    first = false;
    result += table.FieldByName(field_name)->AsString();
    table.Next();
  }
  return result;
}

inline std::string Current(ds::TDataSet& table, const char* field_name = "MS") {
  return table.FieldByName(field_name)->AsString();
}

}  // namespace ilvar::testing
