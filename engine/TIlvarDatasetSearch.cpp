// SPDX-License-Identifier: MIT
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>

#include "dataset/TField.h"
#include "engine/IlvarConst.h"
#include "engine/RecordValues.h"
#include "engine/TIlvarCompare.h"
#include "engine/TIlvarDataset.h"
#include "engine/TIlvarDescription.h"
#include "engine/TIlvarSortKeys.h"
#include "platform/DateTime.h"
#include "platform/Errors.h"
#include "platform/Format.h"
#include "platform/LocaleText.h"
#include "platform/Stream.h"

namespace ilvar {

namespace {

// A store holding only the descriptors of `store`, read from its field
// description; null when that cannot be read.
std::unique_ptr<TIlvarCursor> LayoutOf(const TIlvarCursor& store) {
  const std::string bytes = EmptyTableImage(store.DescriptorCount(), store.DescriptionText());
  plat::TMemoryStream stream;
  stream.WriteBuffer(bytes.data(), static_cast<std::int64_t>(bytes.size()));
  stream.SetPosition(0);
  auto layout = std::make_unique<TIlvarCursor>();
  std::string message;
  if (!layout->LoadFromStream(stream, message) || !message.empty() ||
      layout->DescriptorCount() != store.DescriptorCount() ||
      layout->RecordSize() != store.RecordSize()) {
    return nullptr;
  }
  return layout;
}

bool IsTrueText(const std::string& text) {
  const std::string upper = plat::AnsiUpperCase(text);
  // "ДА" in Windows-1251.
  return upper == "TRUE" || upper == "\xC4\xC0" || upper == "YES" || upper == "T" || upper == "1";
}

}  // namespace

// ---- Key values as text

void TIlvarDataset::TextToFieldValue(std::uint8_t* slot, const std::string& text,
                                     const TIlvarField& descriptor) {
  using T = TIlvarFieldType;
  if (descriptor.FieldType == T::String) FreeHeapValue(slot);
  std::memset(slot, 0, descriptor.DataSize);
  if (text.empty()) return;
  switch (descriptor.FieldType) {
    case T::SmallInt: {
      std::int32_t value = 0;
      if (plat::TryStrToInt(text, value))
        StoreSlot<std::int16_t>(slot, static_cast<std::int16_t>(value));
      break;
    }
    case T::Integer:
    case T::AutoInc: {
      std::int32_t value = 0;
      if (plat::TryStrToInt(text, value)) StoreSlot<std::int32_t>(slot, value);
      break;
    }
    case T::Int64: {
      std::int64_t value = 0;
      if (plat::TryStrToInt64(text, value)) StoreSlot<std::int64_t>(slot, value);
      break;
    }
    case T::Boolean:
      StoreSlot<std::int16_t>(slot, IsTrueText(text) ? -1 : 0);
      break;
    case T::Double:
    case T::Currency: {
      long double value = 0;
      if (plat::TryStrToFloat(std::string(text.c_str()), value)) {
        StoreSlot<double>(slot, static_cast<double>(value));
      }
      break;
    }
    case T::Date: {
      plat::TDateTime value = 0;
      if (plat::TryStrToDate(text, value)) {
        StoreSlot<std::int32_t>(slot, plat::DateTimeToTimeStamp(value).Date);
      }
      break;
    }
    case T::Time: {
      plat::TDateTime value = 0;
      if (plat::TryStrToTime(text, value)) {
        StoreSlot<std::int32_t>(slot, plat::DateTimeToTimeStamp(value).Time);
      }
      break;
    }
    case T::DateTime: {
      plat::TDateTime value = 0;
      if (plat::TryStrToDateTime(text, value)) {
        StoreSlot<double>(slot, plat::TimeStampToMSecs(plat::DateTimeToTimeStamp(value)));
      }
      break;
    }
    case T::SmallStr: {
      // The slot holds Size characters and the terminating zero.
      const std::size_t count = std::min<std::size_t>(text.size(), descriptor.Size);
      std::memcpy(slot, text.data(), std::min<std::size_t>(count, descriptor.DataSize - 1u));
      break;
    }
    case T::String: {
      auto* value = static_cast<char*>(AllocateZeroed(descriptor.Size + 1u));
      std::memcpy(value, text.data(), std::min<std::size_t>(text.size(), descriptor.Size));
      SetSlotPointer(slot, value);
      break;
    }
    default:
      break;
  }
}

std::string TIlvarDataset::GetKeyText(ds::TDataSet& dataset, const std::string& field_names) {
  dataset.CheckActive();
  std::string text;
  for (ds::TField* field : dataset.GetFieldList(field_names)) {
    text += field->AsString();
    text += '\t';
  }
  return text;
}

void TIlvarDataset::SetKeyText(TIlvarKeySlot& slot, const std::string& text) {
  const ds::TDataSetState previous = SetTempState(ds::dsSetKey);
  try {
    PrepareKeySlot(slot);
    ActiveKeySlot = &slot;
    const int count = static_cast<int>(slot.KeyDescriptors.size());
    const int length = static_cast<int>(text.size());
    int position = 1;
    int given = 0;
    while (given < count && position <= length) {
      const std::string value = NextTabItem(text, position);
      const TIlvarField& descriptor = *slot.KeyDescriptors[static_cast<std::size_t>(given)];
      if (!value.empty()) TextToFieldValue(slot.KeyBuffer + descriptor.Offset, value, descriptor);
      ++given;
    }
    // Only the fields that received a value, empty or not, are compared.
    if (given < count) slot.KeyFieldCount = given;
  } catch (...) {
    RestoreState(previous);
    throw;
  }
  RestoreState(previous);
}

// ---- Ranges

void TIlvarDataset::SetRange(const std::string& start_text, const std::string& end_text) {
  if (Store == nullptr) return;
  // The slots exist while the dataset is open.
  if (KeySlots[RangeStart] && KeySlots[RangeEnd]) {
    SetKeyText(*KeySlots[RangeStart], start_text);
    SetKeyText(*KeySlots[RangeEnd], end_text);
  }
  ApplyRange();
}

void TIlvarDataset::ApplyRange() {
  CheckOpen();
  // A pending edit is finished, not dropped.
  if (Active()) CheckBrowseMode();
  RangeActive = true;
  if (Active()) {
    RebuildVisibleRecords(true);
    First();
  }
}

void TIlvarDataset::CancelRange() {
  CheckOpen();
  if (Active()) {
    CheckBrowseMode();
    UpdateCursorPos();
  }
  RangeActive = false;
  if (IsCursorOpen() && Active()) RebuildVisibleRecords(false);
  if (Active()) Resync({});
}

void TIlvarDataset::SetRangeFieldNames(const std::string& names) {
  range_field_names_ = names;
  if (Active()) {
    PrepareKeySlot(*KeySlots[RangeStart]);
    PrepareKeySlot(*KeySlots[RangeEnd]);
  }
  ApplyMasterRange();
}

// ---- Search

bool TIlvarDataset::CanSearchSorted(const std::string& field_names) const {
  // The names are compared in place, ASCII letters without regard to case:
  // every quick search asks.
  const std::string& index = index_field_names_;
  if (field_names.size() > index.size()) return false;
  auto upper = [](char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; };
  for (std::size_t i = 0; i < field_names.size(); ++i) {
    if (upper(index[i]) != upper(field_names[i])) return false;
  }
  if (index.size() != field_names.size() && index[field_names.size()] != ';') return false;
  return !sort_options_.Contains(vsoCaseInsensitive) && InKeyOrder;
}

int TIlvarDataset::FindKeyIndex(int start_index, bool use_binary_search) {
  const TIlvarKeySlot& slot = *ActiveKeySlot;
  const int count = VisibleRecords.Count();
  const int start = std::max(start_index, 0);
  // The packed keys kept beside the list stand in for the first key field
  // wherever they differ; only a record whose key ties is read.
  TIlvarKeyPrefix probe;
  bool use_keys = false;
  if (slot.KeyFieldCount >= 1 && !slot.KeyDescriptors.empty()) {
    const TIlvarField* first = slot.KeyDescriptors.front();
    if (VisibleRecords.HasKeys(first, false, Store->DataVersion())) {
      probe = MakeKeyPrefix(slot.KeyBuffer + first->Offset, *first, false);
      use_keys = probe.Decisive == 8;
    }
  }
  const bool first_field_only = slot.KeyFieldCount == 1;
  auto compare = [&](int index) {
    if (use_keys) {
      const std::uint64_t key = VisibleRecords.KeyAt(index);
      if (key != probe.Key) return key < probe.Key ? -1 : 1;
      if (probe.Exact && first_field_only) return 0;
    }
    const TIlvarRecordHandle* handle = VisibleRecords[index];
    // The record found is copied from its handle next: fetched meanwhile.
    __builtin_prefetch(handle);
    return CompareRecordKeys(Store->RecordData(handle), slot.KeyBuffer, slot.KeyDescriptors,
                             slot.KeyFieldCount);
  };
  if (!use_binary_search) {
    for (int i = start; i < count; ++i) {
      if (compare(i) == 0) return i;
    }
    return -1;
  }
  const bool descending = sort_options_.Contains(vsoDescendSort);
  if (use_keys && first_field_only) {
    // Kept keys mean the list is the sort's own (less deleted records), so
    // the first field stands in order and its equal values together: the
    // lowest equal record is the one the halving below would find.
    const int first = VisibleRecords.KeyLowerBound(start, probe.Key, descending);
    const int end = VisibleRecords.KeyRunEnd(first, probe.Key, descending);
    if (first == end) return -1;
    if (probe.Exact) return first;
    int lo = first;
    int hi = end;
    while (lo < hi) {
      const int mid = lo + (hi - lo) / 2;
      const int rc = compare(mid);
      if ((rc < 0 && !descending) || (rc > 0 && descending)) {
        lo = mid + 1;
      } else {
        hi = mid;
      }
    }
    return lo < end && compare(lo) == 0 ? lo : -1;
  }
  int lo = start;
  int hi = count - 1;
  int result = -1;
  while (lo <= hi) {
    const int mid = lo + (hi - lo) / 2;
    const int rc = compare(mid);
    if ((rc < 0 && !descending) || (rc > 0 && descending)) {
      lo = mid + 1;
    } else {
      hi = mid - 1;
      if (rc == 0) result = mid;
    }
  }
  return result;
}

bool TIlvarDataset::LocateByPlaces(const TIlvarKeySlot& slot, const plat::TVariant& key_values,
                                   ds::TLocateOptions options, int start,
                                   const std::function<bool()>& matches, int& found) {
  // One text on one field, without regard to case and without partial keys.
  if (!(options == ds::TLocateOptions{ds::loCaseInsensitive}) || slot.KeyFields.size() != 1 ||
      key_values.Type() != plat::TVarType::String) {
    return false;
  }
  const TIlvarField* descriptor = slot.KeyDescriptors.front();
  const ds::TField* field = slot.KeyFields.front();
  const bool text = descriptor->FieldType == TIlvarFieldType::SmallStr ||
                    descriptor->FieldType == TIlvarFieldType::String;
  // The field must show the whole stored text, so that the records it can
  // match are those whose stored texts match.
  if (!text || field->DataType() != ds::ftString || field->Size() < descriptor->Size) return false;
  if (!VisibleRecords.HasKeys(descriptor, true, Store->DataVersion()) ||
      !VisibleRecords.KeysPlaceOrdered()) {
    return false;
  }
  const std::string wanted = key_values.AsString();
  if (!IsRanked(wanted)) return false;
  // The list stands in the order of the collation places, and texts equal
  // without regard to case have the same places: every record the scan
  // could match stands in the one run of entries whose places equal the
  // wanted text's. The run is found by binary search and tried in list
  // order, so the first match is the scan's.
  const TIlvarKeyPrefix probe = MakeCaseBlindPrefix(wanted);
  auto order = [&](int index) {
    const std::uint64_t key = VisibleRecords.KeyAt(index);
    if (key != probe.Key) return key < probe.Key ? -1 : 1;
    const TIlvarRecordHandle* handle = VisibleRecords[index];
    __builtin_prefetch(handle);
    return ComparePlaces(SlotTextOf(Store->RecordData(handle) + descriptor->Offset, *descriptor),
                         wanted);
  };
  const bool descending = sort_options_.Contains(vsoDescendSort);
  // The keys order as the places do, so the run of the wanted key is found
  // over the keys and the first entry not before the wanted places within
  // it by the records.
  const int run = VisibleRecords.KeyLowerBound(start, probe.Key, descending);
  const int end = VisibleRecords.KeyRunEnd(run, probe.Key, descending);
  int lo = run;
  int hi = end;
  while (lo < hi) {
    const int mid = lo + (hi - lo) / 2;
    const int rc = order(mid);
    if (descending ? rc > 0 : rc < 0) {
      lo = mid + 1;
    } else {
      hi = mid;
    }
  }
  found = -1;
  const TFilterPass pass(*this);
  for (int i = lo; i < end && found < 0 && order(i) == 0; ++i) {
    const TIlvarRecordHandle* handle = VisibleRecords[i];
    // Texts that differ once upper-cased cannot match; the field decides the
    // rest, as in the scan.
    if (!plat::AnsiSameName(SlotTextOf(Store->RecordData(handle) + descriptor->Offset, *descriptor),
                            wanted)) {
      continue;
    }
    FilterRecord = VisibleRecords[i];
    if (matches()) found = i;
  }
  return true;
}

bool TIlvarDataset::LocateRecord(const std::string& key_fields, const plat::TVariant& key_values,
                                 ds::TLocateOptions options, bool from_start) {
  CheckBrowseMode();
  CursorPosChanged();
  if (VisibleRecords.Empty() || key_fields.empty() || key_values.IsClear()) return false;
  TIlvarKeySlot& slot = PrepareKeySlot(*KeySlots[SearchKey], key_fields);
  ActiveKeySlot = &slot;
  const int start = from_start ? 0 : std::max(RecNo(), 0);
  const std::size_t field_count = slot.KeyDescriptors.size();
  if (field_count == 0) return false;

  if (options.Empty()) {
    auto put = [&](std::size_t i, const plat::TVariant& value) {
      const TIlvarField& descriptor = *slot.KeyDescriptors[i];
      TextToFieldValue(slot.KeyBuffer + descriptor.Offset, value.AsString(), descriptor);
    };
    if (key_values.IsArray()) {
      const std::size_t given = std::min(field_count, key_values.ArraySize());
      for (std::size_t i = 0; i < given; ++i) {
        if (!key_values[i].IsClear()) put(i, key_values[i]);
      }
    } else {
      put(0, key_values);
    }
    const int found = FindKeyIndex(start, CanSearchSorted(key_fields));
    if (found < 0) return false;
    CurrentIndex = found;
    return true;
  }

  const bool case_insensitive = options.Contains(ds::loCaseInsensitive);
  const bool partial = options.Contains(ds::loPartialKey);
  const plat::TVariant no_value;
  auto matches = [&]() {
    for (std::size_t i = 0; i < field_count; ++i) {
      const plat::TVariant& wanted = !key_values.IsArray()         ? key_values
                                     : i < key_values.ArraySize() ? key_values[i]
                                                                  : no_value;
      ds::TField* field = slot.KeyFields[i];
      const plat::TVariant value = field->AsVariant();
      // A missing search value matches nothing, as Null does.
      if (wanted.IsClear() || value.IsClear()) return false;
      // A value of the wanted type already is its own conversion.
      const bool same_type = value.Type() == wanted.Type();
      const plat::TVariant other_type = same_type ? plat::TVariant() : value.AsType(wanted.Type());
      const plat::TVariant& converted = same_type ? value : other_type;
      if (field->DataType() == ds::ftString) {
        const std::string have = converted.AsString();
        const std::string want = wanted.AsString();
        if (partial && have.size() < want.size()) return false;
        const std::string_view compared =
            partial ? std::string_view(have).substr(0, want.size()) : std::string_view(have);
        // Upper-casing maps byte to byte, so comparing the upper-cased texts
        // is comparing byte by byte through the map, without copies.
        if (case_insensitive ? !plat::AnsiSameName(compared, want) : compared != want) {
          return false;
        }
      } else if (!(wanted == converted)) {
        return false;
      }
    }
    return true;
  };
  int found = -1;
  if (!LocateByPlaces(slot, key_values, options, start, matches, found)) {
    const TFilterPass pass(*this);
    const int count = VisibleRecords.Count();
    for (int i = start; i < count && found < 0; ++i) {
      FilterRecord = VisibleRecords[i];
      if (matches()) found = i;
    }
  }
  if (found < 0) return false;
  CurrentIndex = found;
  return true;
}

bool TIlvarDataset::Locate(const std::string& key_fields, const plat::TVariant& key_values,
                           ds::TLocateOptions options) {
  CheckActive();
  DoBeforeScroll();
  if (!LocateRecord(key_fields, key_values, options, true)) return false;
  Resync({ds::rmExact, ds::rmCenter});
  DoAfterScroll();
  return true;
}

plat::TVariant TIlvarDataset::Lookup(const std::string& key_fields,
                                     const plat::TVariant& key_values,
                                     const std::string& result_fields) {
  CheckActive();
  plat::TVariant result = plat::TVariant::Null();
  const std::int32_t saved_index = CurrentIndex;
  if (!LocateRecord(key_fields, key_values, {}, true)) {
    CurrentIndex = saved_index;
    return result;
  }
  const ds::TDataSetState previous = SetTempState(ds::dsCalcFields);
  try {
    ds::TRecordBuffer buffer = TempBuffer();
    Store->CopyRecord(VisibleRecords[CurrentIndex]->Data, buffer);
    CalculateFields(buffer);
    result = FieldValues(result_fields);
  } catch (...) {
    RestoreState(previous);
    CurrentIndex = saved_index;
    throw;
  }
  RestoreState(previous);
  CurrentIndex = saved_index;
  return result;
}

// ---- Refresh

void TIlvarDataset::InternalRefresh() {
  // A reload replaces the records and descriptors that clones stand on.
  if (!Clones.empty()) DatabaseError(kMsgClonesOpen);
  const std::string text = GetKeyText(*this, unique_field_names_);
  // Unique fields that cannot be key fields are refused before anything is
  // saved or reloaded.
  if (!text.empty()) PrepareKeySlot(*KeySlots[SearchKey], unique_field_names_);
  OpenComplete = false;
  try {
    DoBeforeScroll();
    if (ChangeCount > 0) PostAndSave();
  } catch (...) {
    OpenComplete = true;
    throw;
  }
  // The reload frees the descriptors the key slots refer to, so the slots
  // are made again over the new ones. A range the program set itself goes
  // with them; the master range is set again below.
  FreeKeySlots();
  // The record buffers hold values of the present layout; should the reload
  // fail and take the store with it, they are still freed by that layout.
  std::unique_ptr<TIlvarCursor> layout = LayoutOf(*Store);
  try {
    OpenByLoadMode();
  } catch (...) {
    // Without a store or slots the dataset cannot stay open.
    const bool borrowed_layout = Store == nullptr && layout != nullptr;
    if (borrowed_layout) Store = layout.release();
    OpenComplete = true;
    VisibleRecords.Clear();
    CurrentIndex = -1;
    try {
      Close();
    } catch (...) {
      // The reload's own failure is the one to report.
    }
    if (borrowed_layout) ReleaseStore();
    throw;
  }
  try {
    CreateKeySlots();
    ApplyMasterRange();
    if (Store->HandleCount() > 0) {
      RebuildVisibleRecords(false);
    } else {
      VisibleRecords.Clear();
      CurrentIndex = -1;
    }
    OpenComplete = true;
    if (!text.empty()) {
      TIlvarKeySlot& slot = PrepareKeySlot(*KeySlots[SearchKey], unique_field_names_);
      ActiveKeySlot = &slot;
      int position = 1;
      for (const TIlvarField* descriptor : slot.KeyDescriptors) {
        TextToFieldValue(slot.KeyBuffer + descriptor->Offset, NextTabItem(text, position),
                         *descriptor);
      }
      CurrentIndex = FindKeyIndex(0, CanSearchSorted(unique_field_names_));
    }
  } catch (...) {
    // The record buffers still name records of the load before; without
    // its slots and list the dataset cannot stay open either.
    OpenComplete = true;
    try {
      Close();
    } catch (...) {
      // The refresh's own failure is the one to report.
    }
    throw;
  }
  try {
    DoAfterScroll();
  } catch (...) {
    // The framework shows the reloaded records only after a refresh that
    // succeeds; its buffers must not keep those of the load before.
    Resync({});
    throw;
  }
}

}  // namespace ilvar
