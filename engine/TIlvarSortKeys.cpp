// SPDX-License-Identifier: MIT
#include "engine/TIlvarSortKeys.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <limits>

#include "engine/RecordValues.h"
#include "engine/TIlvarCursor.h"
#include "platform/LocaleText.h"

namespace ilvar {

namespace {

// Packs the first key field of a record into a 64-bit number and sorts record handles by those
// numbers, reading the records only where the numbers cannot decide. MakeKeyPrefix picks a packing
// by field type, and the flags it sets beside the key say how far that key may be relied on.
// SortHandles packs each record once, sorts the packed entries, writes the handles back in that
// order and, if asked, hands the keys on for later searches once they pass its checks. The other
// functions compare texts and slots under the same rules.
constexpr std::uint64_t kSignBit = std::uint64_t{1} << 63;

// Flipping the sign bit makes unsigned order match signed order: -1 becomes 0x7FFFFFFFFFFFFFFF, 0
// becomes 0x8000000000000000 and 1 becomes 0x8000000000000001.
TIlvarKeyPrefix SignedKey(std::int64_t value) {
  TIlvarKeyPrefix prefix;
  prefix.Key = static_cast<std::uint64_t>(value) ^ kSignBit;
  prefix.Decisive = 8;
  prefix.Exact = true;
  return prefix;
}

TIlvarKeyPrefix FloatKey(double value) {
  TIlvarKeyPrefix prefix;
  // NaN equals every value, so its key decides nothing.
  if (std::isnan(value)) return prefix;
  // -0 equals 0.
  if (value == 0) value = 0;
  const std::uint64_t bits = std::bit_cast<std::uint64_t>(value);
  // Negative values grow in bit pattern as they fall, so all their bits are inverted; the others
  // only gain the top bit. Thus -2.0 gives 0x3FFFFFFFFFFFFFFF, -1.0 gives 0x400FFFFFFFFFFFFF and
  // 1.0 gives 0xBFF0000000000000, in rising order.
  prefix.Key = (bits & kSignBit) != 0 ? ~bits : bits | kSignBit;
  prefix.Decisive = 8;
  prefix.Exact = true;
  return prefix;
}

TIlvarKeyPrefix BytePrefix(std::string_view text) {
  TIlvarKeyPrefix prefix;
  const std::size_t n = std::min<std::size_t>(text.size(), 8);
  for (std::size_t i = 0; i < n; ++i) {
    // The first character lands in the top byte, so comparing numbers compares texts from the
    // left: "AB" gives 0x4142000000000000. The cast to unsigned char keeps bytes above 127 from
    // being sign-extended over the rest of the key.
    prefix.Key |= std::uint64_t{static_cast<unsigned char>(text[i])} << (56 - 8 * i);
  }
  prefix.Decisive = 8;
  // Up to 7 bytes the zero after the text is part of the key, so equal keys
  // mean equal texts; an empty String may still be absent or present.
  prefix.Exact = !text.empty() && text.size() < 8;
  return prefix;
}

}  // namespace

// Keep this list in step with MakeKeyPrefix: a type accepted here but not packed there gets a key
// that decides nothing, so every comparison goes back to the records.
bool HasKeyPrefix(const TIlvarField& field) {
  switch (field.FieldType) {
    case TIlvarFieldType::SmallInt:
    case TIlvarFieldType::Integer:
    case TIlvarFieldType::Int64:
    case TIlvarFieldType::Boolean:
    case TIlvarFieldType::Double:
    case TIlvarFieldType::Currency:
    case TIlvarFieldType::Date:
    case TIlvarFieldType::Time:
    case TIlvarFieldType::DateTime:
    case TIlvarFieldType::AutoInc:
    case TIlvarFieldType::String:
      return true;
    case TIlvarFieldType::SmallStr:
      return field.Alignment != kAlignRight;
    default:
      return false;
  }
}

// The view points into the record or at its string and copies nothing, so it must not outlive
// either.
std::string_view SlotTextOf(const void* slot, const TIlvarField& field) {
  if (field.FieldType == TIlvarFieldType::SmallStr) {
    return std::string_view(static_cast<const char*>(slot),
                            static_cast<std::size_t>(SmallStrLength(slot, field.DataSize)));
  }
  const char* text = SlotPointer(slot);
  return text == nullptr ? std::string_view() : std::string_view(text);
}

TIlvarKeyPrefix MakeCaseBlindPrefix(std::string_view text) {
  const std::array<unsigned char, 256>& ranks = plat::AnsiPrimaryRanks();
  TIlvarKeyPrefix prefix;
  const std::size_t n = std::min<std::size_t>(text.size(), 8);
  std::size_t i = 0;
  for (; i < n; ++i) {
    const unsigned char rank = ranks[static_cast<unsigned char>(text[i])];
    // Packing stops here because a later character must not be compared ahead of one whose place
    // is unknown. With three placed characters before it, Decisive is 3 and the remaining bytes
    // stay zero.
    if (rank == 0) break;
    prefix.Key |= std::uint64_t{rank} << (56 - 8 * i);
  }
  prefix.Decisive = static_cast<std::uint8_t>(i);
  // The characters past the eighth are not in the key but still count here. An empty text is
  // Ranked with Decisive 0.
  prefix.Ranked = i == n && IsRanked(text.substr(n));
  return prefix;
}

TIlvarKeyPrefix MakeKeyPrefix(const void* slot, const TIlvarField& field, bool case_insensitive) {
  switch (field.FieldType) {
    case TIlvarFieldType::SmallInt:
      return SignedKey(LoadSlot<std::int16_t>(slot));
    case TIlvarFieldType::Integer:
    case TIlvarFieldType::Date:
    case TIlvarFieldType::Time:
    case TIlvarFieldType::AutoInc:
      return SignedKey(LoadSlot<std::int32_t>(slot));
    case TIlvarFieldType::Int64:
      return SignedKey(LoadSlot<std::int64_t>(slot));
    case TIlvarFieldType::Boolean:
      // True sorts first.
      return SignedKey(LoadSlot<std::int16_t>(slot) != 0 ? 0 : 1);
    case TIlvarFieldType::Double:
    case TIlvarFieldType::Currency:
    case TIlvarFieldType::DateTime:
      return FloatKey(LoadSlot<double>(slot));
    case TIlvarFieldType::SmallStr:
    case TIlvarFieldType::String: {
      const std::string_view text = SlotTextOf(slot, field);
      return case_insensitive ? MakeCaseBlindPrefix(text) : BytePrefix(text);
    }
    default:
      return {};
  }
}

bool SameStoredValue(const void* slot_a, const void* slot_b, const TIlvarField& field) {
  if (field.FieldType == TIlvarFieldType::String) {
    const char* a = SlotPointer(slot_a);
    const char* b = SlotPointer(slot_b);
    // An absent text matches only another absent one, not a present empty text.
    if (a == nullptr || b == nullptr) return a == b;
    return std::strcmp(a, b) == 0;
  }
  // False here means "not known to be the same", since these slots are not compared by content.
  if (IsHeapType(field.FieldType)) return false;
  return std::memcmp(slot_a, slot_b, field.DataSize) == 0;
}

bool IsRanked(std::string_view text) {
  const std::array<unsigned char, 256>& ranks = plat::AnsiPrimaryRanks();
  for (char c : text) {
    if (ranks[static_cast<unsigned char>(c)] == 0) return false;
  }
  return true;
}

int ComparePlaces(std::string_view a, std::string_view b) {
  const std::array<unsigned char, 256>& ranks = plat::AnsiPrimaryRanks();
  const std::size_t n = std::min(a.size(), b.size());
  for (std::size_t i = 0; i < n; ++i) {
    const int ra = ranks[static_cast<unsigned char>(a[i])];
    const int rb = ranks[static_cast<unsigned char>(b[i])];
    if (ra != rb) return ra - rb;
  }
  // Reached when the shorter text begins the other by places, so the length settles the order.
  return a.size() < b.size() ? -1 : (a.size() > b.size() ? 1 : 0);
}

namespace {

// One record in a sort: its key, its place in the list before the sort, and
// what the key can tell.
struct TSortEntry {
  std::uint64_t Key;
  // Indexes the untouched copy of the list, which leads back to the record when the key cannot
  // decide.
  std::uint32_t Place;
  std::uint8_t Decisive;
  bool Exact;
  bool Ranked;
};

bool IsLive(const TIlvarRecordHandle* handle) {
  return handle->State != rsDeleted && handle->State != rsPurged && handle->Data != nullptr;
}

}  // namespace

void SortHandles(TIlvarRecordHandle** items, std::size_t count, const TIlvarSortContext& context,
                 TIlvarSortedKeys* sorted) {
  // Cleared before anything else, so that every early return below leaves the searches without
  // keys instead of with those of an earlier sort.
  if (sorted != nullptr) {
    sorted->Keys.clear();
    sorted->PlaceOrdered = false;
  }
  if (context.KeyFields.empty()) return;
  auto reference = [&] {
    // A stable merge sort stays within bounds even where the comparison is
    // not a strict order (a NaN equals every value).
    std::stable_sort(items, items + count,
                     [&context](const TIlvarRecordHandle* a, const TIlvarRecordHandle* b) {
                       return CompareForSort(*a, *b, context) < 0;
                     });
  };
  const TIlvarField& first = *context.KeyFields.front();
  const bool case_insensitive = context.CaseInsensitive;
  // Place has 32 bits, so a longer list is sorted from the records directly.
  if (!HasKeyPrefix(first) || count > std::numeric_limits<std::uint32_t>::max()) {
    reference();
    return;
  }
  // Every entry and every copied item is written before it is read.
  std::vector<TSortEntry, plat::TLargeAllocator<TSortEntry>> entries(count);
  for (std::size_t i = 0; i < count; ++i) {
    const TIlvarRecordHandle* handle = items[i];
    // A deleted record compares equal to every other one.
    if (!IsLive(handle)) {
      // The list has not been reordered yet, so the plain sort can still start from the original
      // order.
      reference();
      return;
    }
    const TIlvarKeyPrefix prefix =
        MakeKeyPrefix(handle->Data + first.Offset, first, case_insensitive);
    entries[i] = {prefix.Key, static_cast<std::uint32_t>(i), prefix.Decisive, prefix.Exact,
                  prefix.Ranked};
  }
  // The comparison looks records up by their old place, and the write-back overwrites the list
  // while still reading from it, so both need this copy.
  const std::vector<TIlvarRecordHandle*, plat::TLargeAllocator<TIlvarRecordHandle*>> original(
      items, items + count);
  const bool single = context.KeyFields.size() == 1;
  const bool descending = context.Descending;
  std::stable_sort(entries.begin(), entries.end(), [&](const TSortEntry& a, const TSortEntry& b) {
    if (a.Key != b.Key) {
      // Index of the first differing byte, counted from the top. Keys 0x4142000000000000 and
      // 0x4143000000000000 differ by 0x0001000000000000, which has 15 leading zeros, so the index
      // is 1. Equal keys must not get here, as they would give 8.
      const int at = std::countl_zero(a.Key ^ b.Key) / 8;
      if (at < a.Decisive && at < b.Decisive) return descending ? a.Key > b.Key : a.Key < b.Key;
    } else if (single && a.Exact && b.Exact) {
      // Neither goes first, so the stable sort keeps their old order. With further key fields this
      // shortcut would skip them, hence the test for a single one.
      return false;
    }
    return CompareForSort(*original[a.Place], *original[b.Place], context) < 0;
  });
  for (std::size_t i = 0; i < count; ++i) items[i] = original[entries[i].Place];
  if (sorted == nullptr) return;

  if (!case_insensitive) {
    for (const TSortEntry& entry : entries) {
      // One undecided key, such as that of a NaN, would mislead a search over the whole list, so
      // no keys are kept at all.
      if (entry.Decisive < 8) return;
    }
  } else {
    const bool text = first.FieldType == TIlvarFieldType::SmallStr ||
                      first.FieldType == TIlvarFieldType::String;
    if (!text) return;
    // The sort compared by the full rules, which may differ from the order of places alone, so
    // each neighbouring pair is checked before that order is promised.
    for (std::size_t i = 0; i < count; ++i) {
      if (!entries[i].Ranked) return;
      if (i == 0) continue;
      const TSortEntry& a = entries[i - 1];
      const TSortEntry& b = entries[i];
      int order;
      if (a.Key != b.Key) {
        // Both texts are ranked and a place is never 0, so the zero padding of a shorter text
        // sorts below any character, just as ComparePlaces puts it first.
        order = a.Key < b.Key ? -1 : 1;
      } else {
        // Equal keys cover only the first eight characters. The items already stand in sorted
        // order here, matching the entries.
        order = ComparePlaces(SlotTextOf(items[i - 1]->Data + first.Offset, first),
                              SlotTextOf(items[i]->Data + first.Offset, first));
      }
      if (descending ? order < 0 : order > 0) return;
    }
    sorted->PlaceOrdered = true;
  }
  sorted->Keys.resize(count);
  for (std::size_t i = 0; i < count; ++i) sorted->Keys[i] = entries[i].Key;
}

}  // namespace ilvar
