// SPDX-License-Identifier: MIT
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#include "engine/TIlvarCompare.h"
#include "engine/TIlvarField.h"
#include "platform/LargeBlock.h"

namespace ilvar {

struct TIlvarRecordHandle;

// The first key value of a record packed into 64 bits, so that most
// comparisons of a sort or a binary search read neither the handle nor the
// record. Keys compare as unsigned numbers; where two keys differ within
// their Decisive leading bytes, the values order as the keys do (by
// CompareFieldValues with the same letter-case rule). Otherwise only the
// values themselves can tell.
//
// Texts, letter case significant: the first 8 bytes, zero-padded (a text
// holds no zero byte, so a shorter text sorts first as it should).
// Texts without regard to case: the collation places of the first
// characters (AnsiPrimaryRanks), up to 8 and up to the first character
// without a place. Numbers: their order-preserving bit pattern. NaN decides
// nothing.
struct TIlvarKeyPrefix {
  std::uint64_t Key = 0;
  std::uint8_t Decisive = 0;
  // Equal keys mean equal values (letter case significant only).
  bool Exact = false;
  // Case-blind texts: every character of the whole text has a place.
  bool Ranked = false;
};

// Whether values of the field pack into a key: numbers, booleans, dates and
// times, String texts and left-aligned SmallStr texts. Right-aligned texts
// order by length first, and BLOB-family values are never compared.
bool HasKeyPrefix(const TIlvarField& field);

// The key of the value in `slot` (a field slot of a record data block).
TIlvarKeyPrefix MakeKeyPrefix(const void* slot, const TIlvarField& field, bool case_insensitive);
// The key of a case-blind text.
TIlvarKeyPrefix MakeCaseBlindPrefix(std::string_view text);

// The text of a SmallStr or String slot (empty when absent).
std::string_view SlotTextOf(const void* slot, const TIlvarField& field);

// Whether the two slots hold the very same value (the same bytes, or the
// same text for a String), so that keys made from either are the same.
bool SameStoredValue(const void* slot_a, const void* slot_b, const TIlvarField& field);

// Whether every character of the text has a collation place.
bool IsRanked(std::string_view text);
// Two ranked texts compared by their characters' places alone, a text whose
// places begin the other's first. Letter case and accents play no part, so
// texts that are equal without regard to case always compare equal here.
int ComparePlaces(std::string_view a, std::string_view b);

// Keys of a large list, in large blocks: a search reads them at random.
using TIlvarKeyVector = std::vector<std::uint64_t, plat::TLargeAllocator<std::uint64_t>>;

// What a sort leaves beside the ordered list, for the searches.
struct TIlvarSortedKeys {
  // The key of each entry, in the sorted order; empty when the first key
  // field packs into no key or some key decides nothing.
  TIlvarKeyVector Keys;
  // Case-blind sort: every first key value is ranked and the list stands in
  // the order of ComparePlaces (ascending, or descending for a descending
  // sort), so that texts equal without regard to case stand together.
  bool PlaceOrdered = false;
};

// Orders items[0..count) exactly as std::stable_sort with CompareForSort in
// `context` does: every comparison gives the same answer, from the keys
// where they decide and from the records where they do not. Fills `sorted`
// when it is not null.
void SortHandles(TIlvarRecordHandle** items, std::size_t count, const TIlvarSortContext& context,
                 TIlvarSortedKeys* sorted);

}  // namespace ilvar
