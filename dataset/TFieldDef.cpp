// SPDX-License-Identifier: MIT
#include "dataset/TFieldDef.h"

#include "dataset/TDataSet.h"
#include "dataset/TField.h"
#include "platform/Errors.h"
#include "platform/LocaleText.h"

namespace ds {

// Keeps a dataset's column descriptions in a list and makes field objects from them. Update has
// the dataset describe its columns unless the list is marked up to date; Items finds a description
// by position, Find by name through IndexOf. CreateField hands the caller a field that belongs to
// no dataset yet.
std::unique_ptr<TField> TFieldDef::CreateField() const {
  std::unique_ptr<TField> field = CreateFieldOfType(data_type_, name_, size_);
  if (field) field->SetRequired(required_);
  return field;
}

TFieldDef& TFieldDefs::Add(const std::string& name, TFieldType data_type, int size, bool required) {
  // Count() is read before the insertion, so the first definition gets number 1 and the third gets
  // 3.
  items_.emplace_back(name, data_type, size, required, Count() + 1);
  return items_.back();
}

void TFieldDefs::Clear() { items_.clear(); }

const TFieldDef& TFieldDefs::Items(int index) const {
  if (index < 0 || index >= Count())
    dataset_.DatabaseError(plat::Format("List index out of bounds (%d)", index));
  return items_[static_cast<std::size_t>(index)];
}

int TFieldDefs::IndexOf(const std::string& name) const {
  for (int i = 0; i < Count(); ++i) {
    if (plat::AnsiSameName(items_[static_cast<std::size_t>(i)].Name(), name)) return i;
  }
  return -1;
}

const TFieldDef* TFieldDefs::Find(const std::string& name) const {
  const int index = IndexOf(name);
  return index < 0 ? nullptr : &items_[static_cast<std::size_t>(index)];
}

void TFieldDefs::Update() {
  if (updated_) return;
  dataset_.InternalInitFieldDefs();
  // Set after the hook returns, so a hook that throws leaves the definitions out of date and the
  // next call tries again.
  updated_ = true;
}

}  // namespace ds
