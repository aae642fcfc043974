// SPDX-License-Identifier: MIT
#pragma once

// A minimal table for the dataset tests: it loads its store from table bytes
// held in memory, counts its saves, and opens the engine's members to the
// tests. Table bytes are built field by field and row by row.

#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <string>
#include <vector>

#include "engine/IlvarConst.h"
#include "engine/TIlvarCursor.h"
#include "engine/TIlvarDataset.h"
#include "platform/Stream.h"

namespace ilvar::testing {

// One value of a record in the file's form: its length byte and its bytes.
struct TCell {
  int Length = 0;
  std::string Bytes;
};

inline std::string Le32Bytes(std::int32_t value) {
  std::string bytes(4, '\0');
  std::memcpy(bytes.data(), &value, 4);
  return bytes;
}

template <typename T>
TCell Fixed(T value) {
  std::string bytes(sizeof(T), '\0');
  std::memcpy(bytes.data(), &value, sizeof(T));
  for (char c : bytes) {
    if (c != 0) return {static_cast<int>(sizeof(T)), bytes};
  }
  return {};
}
inline TCell Text(const std::string& text) { return {static_cast<int>(text.size()), text}; }
// A String or BLOB-family value.
inline TCell Heap(const std::string& bytes) {
  return {4, Le32Bytes(static_cast<std::int32_t>(bytes.size())) + bytes};
}
inline TCell Empty() { return {}; }

class TTableBytes {
 public:
  // An entry of the field description, as "XXX.MS K".
  TTableBytes& Field(const std::string& entry) {
    entries_.push_back(entry);
    return *this;
  }
  TTableBytes& Row(std::initializer_list<TCell> cells) {
    std::string lengths;
    std::string values;
    for (const TCell& cell : cells) {
      lengths += static_cast<char>(cell.Length);
      values += cell.Bytes;
    }
    rows_ += lengths + values;
    ++row_count_;
    return *this;
  }
  std::string Bytes() const {
    std::string description;
    for (const std::string& entry : entries_) description += entry + '\x12';
    description += '\x14';
    std::string bytes = Le32Bytes(0) + "S" + Le32Bytes(row_count_) +
                        Le32Bytes(static_cast<std::int32_t>(entries_.size())) +
                        Le32Bytes(static_cast<std::int32_t>(description.size())) + description +
                        rows_;
    const std::string total = Le32Bytes(static_cast<std::int32_t>(bytes.size()));
    bytes.replace(0, 4, total);
    return bytes;
  }

 private:
  std::vector<std::string> entries_;
  std::string rows_;
  std::int32_t row_count_ = 0;
};

// The steel grades: MS (SmallStr of 20) and KOEF (Double).
inline std::string GradeTable(std::initializer_list<std::pair<const char*, double>> grades) {
  TTableBytes table;
  table.Field("XXX.MS K").Field("XXX.KOEF f");
  for (const auto& [name, koef] : grades) table.Row({Text(name), Fixed(koef)});
  return table.Bytes();
}

class TTestTable : public TIlvarDataset {
 public:
  explicit TTestTable(std::string bytes = {}) : bytes_(std::move(bytes)) { SetName("T"); }
  ~TTestTable() override { Destroy(); }

  void SetBytes(std::string bytes) { bytes_ = std::move(bytes); }
  int Saves() const { return saves_; }
  // Lets Edit and Insert past the framework's modify check, to reach the
  // engine's own read-only refusals.
  bool ForceCanModify = false;

  using TIlvarDataset::ActiveKeySlot;
  using TIlvarDataset::ChangeCount;
  using TIlvarDataset::Clones;
  using TIlvarDataset::CurrentIndex;
  using TIlvarDataset::GetRecord;
  using TIlvarDataset::InKeyOrder;
  using TIlvarDataset::InternalFirst;
  using TIlvarDataset::InternalLast;
  using TIlvarDataset::IsCursorOpen;
  using TIlvarDataset::KeySlots;
  using TIlvarDataset::RebuildVisibleRecords;
  using TIlvarDataset::RecordBufferSize;
  using TIlvarDataset::RecordSize;
  using TIlvarDataset::RestoreState;
  using TIlvarDataset::SetTempState;
  using TIlvarDataset::Store;
  using TIlvarDataset::Trailer;
  using TIlvarDataset::VisibleRecords;

 protected:
  void OpenByLoadMode() override {
    if (Store == nullptr) {
      Store = new TIlvarCursor;
    } else {
      Store->Clear();
    }
    VisibleRecords.Clear();
    plat::TMemoryStream stream;
    stream.WriteBuffer(bytes_.data(), static_cast<std::int64_t>(bytes_.size()));
    stream.SetPosition(0);
    std::string message;
    if (!Store->LoadFromStream(stream, message)) {
      delete Store;
      Store = nullptr;
      DatabaseError(kMsgErrorOpeningTable + message);
    }
  }
  void SaveChanges() override {
    if (NeedToSave()) ++saves_;
  }
  void ReleaseStore() override {
    delete Store;
    Store = nullptr;
  }
  bool GetCanModify() const override { return ForceCanModify || TIlvarDataset::GetCanModify(); }

 private:
  std::string bytes_;
  int saves_ = 0;
};

// The texts of one field over the visible records, in display order.
inline std::string Column(TTestTable& table, const char* field_name) {
  std::string result;
  table.First();
  while (!table.Eof()) {
    if (!result.empty()) result += ',';
    result += table.FieldByName(field_name)->AsString();
    table.Next();
  }
  return result;
}

}  // namespace ilvar::testing
