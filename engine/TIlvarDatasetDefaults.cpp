// SPDX-License-Identifier: MIT
// Default values of a new record.

#include <algorithm>
#include <string>
#include <vector>

#include "dataset/TField.h"
#include "engine/TIlvarDataset.h"
#include "engine/UniqueCode.h"
#include "platform/Clock.h"

namespace ilvar {

namespace {

// Keywords of a default text, recognised only as the whole text and in
// exactly this case.
constexpr const char* kDefaultToday = "TODAY";
constexpr const char* kDefaultNow = "NOW";
constexpr const char* kDefaultUniqueCode = "UNICOD";

}  // namespace

void TIlvarDataset::DoOnNewRecord() {
  // A new record refused by a default or by the handler abandons the
  // insert, which then counts as cancelled.
  try {
    for (int i = 0; i < FieldCount(); ++i) {
      ds::TField* field = Fields()[i];
      std::string text = field->DefaultExpression();
      if (text.empty() && Store != nullptr) {
        if (const TIlvarField* descriptor = Store->FindDescriptor(field->FieldName())) {
          text = descriptor->DefaultValue;
        }
      }
      if (field->FieldNo() <= 0 || text.empty()) continue;
      if (text == kDefaultToday && dynamic_cast<ds::TDateField*>(field) != nullptr) {
        field->SetAsDateTime(plat::Date());
      } else if (text == kDefaultNow && dynamic_cast<ds::TDateTimeField*>(field) != nullptr) {
        // Assigned as a moment: a date column keeps its date, a time column
        // its time of day.
        field->SetAsDateTime(plat::Now());
      } else if (text == kDefaultUniqueCode && dynamic_cast<ds::TStringField*>(field) != nullptr) {
        field->SetAsString(UniqueCode());
      } else {
        field->SetAsString(text);
      }
    }
    if (MasterLink && MasterLink->Active() && !MasterLink->MasterFieldList().empty()) {
      // Paired by position, as the range pairs them: master fields without a
      // range field of their own are left out.
      const std::vector<ds::TField*>& masters = MasterLink->MasterFieldList();
      const std::vector<ds::TField*> targets = GetFieldList(RangeFieldNames());
      const std::size_t count = std::min(masters.size(), targets.size());
      for (std::size_t i = 0; i < count; ++i) targets[i]->SetAsVariant(masters[i]->AsVariant());
    }
    ds::TDataSet::DoOnNewRecord();
  } catch (...) {
    LowerChangeCount();
    throw;
  }
}

}  // namespace ilvar
