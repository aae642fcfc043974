// SPDX-License-Identifier: MIT
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "dataset/DataTypes.h"

namespace ds {

class TDataSet;
class TField;

// The description of one column of a dataset: what a default field object
// is made from.
class TFieldDef {
 public:
  TFieldDef(std::string name, TFieldType data_type, int size, bool required, int field_no)
      : name_(std::move(name)),
        data_type_(data_type),
        size_(size),
        required_(required),
        field_no_(field_no) {}

  const std::string& Name() const { return name_; }
  TFieldType DataType() const { return data_type_; }
  int Size() const { return size_; }
  bool Required() const { return required_; }
  // 1-based column number.
  int FieldNo() const { return field_no_; }

  // A new field object of the class for DataType (none for ftUnknown), with
  // this definition's name, size and required flag; not yet in a dataset.
  std::unique_ptr<TField> CreateField() const;

 private:
  std::string name_;
  TFieldType data_type_;
  int size_;
  bool required_;
  int field_no_;
};

// The field definitions of a dataset, in column order.
class TFieldDefs {
 public:
  explicit TFieldDefs(TDataSet& dataset) : dataset_(dataset) {}

  // Adds a definition numbered after the last one.
  TFieldDef& Add(const std::string& name, TFieldType data_type, int size = 0,
                 bool required = false);
  void Clear();
  int Count() const { return static_cast<int>(items_.size()); }
  // Fails with "List index out of bounds (%d)".
  const TFieldDef& Items(int index) const;
  const TFieldDef& operator[](int index) const { return Items(index); }
  // By name without regard to case; -1 or nullptr when there is none.
  int IndexOf(const std::string& name) const;
  const TFieldDef* Find(const std::string& name) const;

  // Updates are counted; nothing depends on them but their balance.
  void BeginUpdate() { ++update_count_; }
  void EndUpdate() {
    if (update_count_ > 0) --update_count_;
  }
  int UpdateCount() const { return update_count_; }

  // Out-of-date marking: Update() runs the dataset's InternalInitFieldDefs
  // when the definitions are not up to date, then marks them up to date.
  bool Updated() const { return updated_; }
  void SetUpdated(bool updated) { updated_ = updated; }
  void Update();

 private:
  TDataSet& dataset_;
  std::vector<TFieldDef> items_;
  int update_count_ = 0;
  bool updated_ = false;
};

}  // namespace ds
