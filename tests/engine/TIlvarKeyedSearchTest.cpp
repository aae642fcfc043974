// SPDX-License-Identifier: MIT
// The sort by packed keys and the searches over the keys kept beside the
// visible list, against the straightforward algorithms (the stable sort by
// the record comparison, the binary search and the scan over the records),
// through random runs of sorts, filters, ranges, edits, inserts, deletes,
// reverts and commits.

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "dataset/TField.h"
#include "engine/RecordValues.h"
#include "engine/TIlvarCompare.h"
#include "engine/TIlvarSortKeys.h"
#include "platform/LocaleText.h"
#include "platform/Variant.h"
#include "tests/engine/TIlvarDatasetTestTable.h"

namespace ilvar::testing {
namespace {

using plat::TVariant;

// Adds nothing to TTestTable and takes over its constructors; the fixture below builds its table
// without arguments.
class TKeyedTable : public TTestTable {
 public:
  using TTestTable::TTestTable;
};

// Builds a text one byte at a time. With with_unranked set, each byte has a chance of 1 in 20 to
// come from the unranked list and 1 in 20 from the accented one; otherwise all come from the
// ranked list. That list pairs both cases of its letters, so texts that differ only in case turn
// up often.
std::string RandomText(std::mt19937& random, int min_length, int max_length, bool with_unranked) {
  static const std::string ranked =
      "aAbBzZ19"
      "\xE0\xC0\xE1\xC1\xE5\xC5\xE6\xC6\xFF\xDF";  // аАбБеЕжЖяЯ
  static const std::string accented = "\xB8\xA8";  // ёЁ
  static const std::string unranked = "- .";
  std::uniform_int_distribution<int> length(min_length, max_length);
  std::uniform_int_distribution<int> odd(0, 19);
  std::string text(static_cast<std::size_t>(length(random)), ' ');
  for (char& c : text) {
    const int roll = odd(random);
    const std::string& from =
        with_unranked && roll == 0 ? unranked : (with_unranked && roll == 1 ? accented : ranked);
    c = from[std::uniform_int_distribution<std::size_t>(0, from.size() - 1)(random)];
  }
  return text;
}

// A text with the case of each letter turned over at random.
std::string FlipSomeCases(std::mt19937& random, const std::string& text) {
  std::string out = text;
  for (char& c : out) {
    if (random() % 2 == 0) continue;
    const std::string one(1, c);
    const std::string upper = plat::AnsiUpperCase(one);
    // Takes the upper case where that changes the byte and the lower case otherwise: 'a' becomes
    // 'A', 'A' becomes 'a', and '1' comes back as it was.
    c = upper[0] != c ? upper[0] : plat::AnsiLowerCase(one)[0];
  }
  return out;
}

// MS has 1 to 10 characters and is never empty, while NOTE may be. KOEF takes 7 values and N runs
// from -4 to 4, so equal keys are frequent and the stability of the sort is put to the test.
std::string RandomGrades(std::mt19937& random, int rows, bool with_unranked) {
  TTableBytes table;
  table.Field("XXX.MS K").Field("XXX.NOTE s30").Field("XXX.KOEF f").Field("XXX.N i");
  for (int i = 0; i < rows; ++i) {
    const std::string note = RandomText(random, 0, 12, with_unranked);
    table.Row({Text(RandomText(random, 1, 10, with_unranked)), Heap(note),
               Fixed(static_cast<double>(random() % 7)),
               Fixed(static_cast<std::int32_t>(random() % 9) - 4)});
  }
  return table.Bytes();
}

class TIlvarKeyedSearch : public ::testing::TestWithParam<bool> {
 protected:
  // The visible list must be exactly the stable sort, by the record
  // comparison, of the visible records in store order.
  void ExpectSortedAsTheRecordComparison() {
    const TIlvarKeySlot& index = *table_.KeySlots[TIlvarDataset::IndexKey];
    // Without index fields, or when the list is not in key order, there is no sorted order to hold
    // it to.
    if (index.KeyDescriptors.empty() || !table_.InKeyOrder) return;
    std::set<const TIlvarRecordHandle*> visible;
    std::vector<TIlvarRecordHandle*> actual;
    for (int i = 0; i < table_.VisibleRecords.Count(); ++i) {
      visible.insert(table_.VisibleRecords[i]);
      actual.push_back(table_.VisibleRecords[i]);
    }
    // Walking the store gives store order, the starting point of the stable sort: records with
    // equal keys must keep that order in the visible list too.
    std::vector<TIlvarRecordHandle*> expected;
    for (int i = 0; i < table_.Store->HandleCount(); ++i) {
      if (visible.count(table_.Store->HandleAt(i)) != 0) expected.push_back(table_.Store->HandleAt(i));
    }
    TIlvarSortContext context;
    context.KeyFields = index.KeyDescriptors;
    context.CaseInsensitive = table_.SortOptions().Contains(vsoCaseInsensitive);
    context.Descending = table_.SortOptions().Contains(vsoDescendSort);
    std::stable_sort(expected.begin(), expected.end(),
                     [&](const TIlvarRecordHandle* a, const TIlvarRecordHandle* b) {
                       return CompareForSort(*a, *b, context) < 0;
                     });
    if (actual != expected) {
      // Finds the first place where the lists part, so that the message can show the texts there.
      // Only the leading key field is printed.
      std::size_t i = 0;
      while (actual[i] == expected[i]) ++i;
      const TIlvarField* d = context.KeyFields.front();
      ADD_FAILURE() << table_.IndexFieldNames() << " ci " << context.CaseInsensitive << " desc "
                    << context.Descending << " at " << i << " actual '"
                    << SlotTextOf(actual[i]->Data + d->Offset, *d) << "' expected '"
                    << SlotTextOf(expected[i]->Data + d->Offset, *d) << "'";

    }
    ASSERT_EQ(actual, expected) << table_.IndexFieldNames();
  }

  // The quick search as written out: binary search over the records where
  // the key order allows it, else a scan, both by the record comparison.
  int ExpectedQuickIndex(bool sorted) {
    // The wanted value is not passed in but read from the active slot's key buffer, so this must
    // be called after the Locate it checks. Only the first KeyFieldCount key fields are compared.
    const TIlvarKeySlot& slot = *table_.ActiveKeySlot;
    const int count = table_.VisibleRecords.Count();
    auto compare = [&](int i) {
      return CompareRecordKeys(table_.VisibleRecords[i]->Data, slot.KeyBuffer, slot.KeyDescriptors,
                               slot.KeyFieldCount);
    };
    if (!sorted) {
      for (int i = 0; i < count; ++i) {
        if (compare(i) == 0) return i;
      }
      return -1;
    }
    // A match does not end the search; it is noted and the left part searched on, so the first of
    // equal keys wins. For 2 in 1, 2, 2, 2, 3: mid 2 matches, mid 0 is too small, mid 1 matches,
    // and the result is 1. In descending order the signs are taken the other way round.
    const bool descending = table_.SortOptions().Contains(vsoDescendSort);
    int lo = 0;
    int hi = count - 1;
    int result = -1;
    while (lo <= hi) {
      const int mid = (lo + hi) / 2;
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

  // The scan of a case-blind search, as written out.
  int ExpectedCaseBlindIndex(const std::string& field, const std::string& wanted) {
    const TIlvarField* descriptor = table_.Store->FindDescriptor(field);
    for (int i = 0; i < table_.VisibleRecords.Count(); ++i) {
      // A SmallStr without text, and a String without a value, read as Null,
      // which matches nothing; a String may hold an empty text.
      const std::uint8_t* slot = table_.VisibleRecords[i]->Data + descriptor->Offset;
      const bool null = descriptor->FieldType == TIlvarFieldType::String
                            ? SlotPointer(slot) == nullptr
                            : slot[0] == 0;
      if (null) continue;
      const std::string have(SlotTextOf(slot, *descriptor));
      if (plat::AnsiUpperCase(have) == plat::AnsiUpperCase(wanted)) return i;
    }
    return -1;
  }

  // The field must lead the index as a whole name: MS leads "MS;KOEF", but N does not lead "NOTE",
  // where 'O' follows instead of ';'. A case-insensitive sort or a list out of key order also
  // rules the binary search out; a descending sort does not.
  bool CanSearchSorted(const std::string& field) const {
    const std::string index = plat::UpperCaseAscii(table_.IndexFieldNames());
    const std::string name = plat::UpperCaseAscii(field);
    return index.compare(0, name.size(), name) == 0 &&
           (index.size() == name.size() || index[name.size()] == ';') &&
           !table_.SortOptions().Contains(vsoCaseInsensitive) && table_.InKeyOrder;
  }

  // Three times in four this returns the text of a visible record, so that many searches succeed;
  // a purely random text would seldom be found.
  std::string SomeText(std::mt19937& random, const std::string& field) {
    const int count = table_.VisibleRecords.Count();
    if (count == 0 || random() % 4 == 0) return RandomText(random, 1, 10, GetParam());
    const TIlvarRecordHandle* handle =
        table_.VisibleRecords[static_cast<int>(random() % static_cast<unsigned>(count))];
    const TIlvarField* descriptor = table_.Store->FindDescriptor(field);
    return std::string(SlotTextOf(handle->Data + descriptor->Offset, *descriptor));
  }

  TKeyedTable table_;
};

// The search over kept keys against std::lower_bound, on lists whose
// sizes fall about where the sample gains a level, with long runs of equal
// keys, in both orders, from a start and with a gap left inside the list.
TEST(TIlvarKeyLowerBound, FindsWhatLowerBoundFindsAtEverySampleLevel) {
  std::mt19937_64 random(31);
  const TIlvarField field;
  // The sizes lie just below, at and above 16, 256 and 4096, the powers of 16, and 70001 lies
  // beyond the next one, 65536.
  for (const int count : {1, 15, 16, 17, 255, 256, 257, 4095, 4096, 4097, 70001}) {
    for (const bool descending : {false, true}) {
      // Even counts draw from 7 distinct keys and so get long runs of equal ones; odd counts draw
      // from a million.
      const std::uint64_t spread = count % 2 == 0 ? 7 : 1'000'000;
      std::vector<std::uint64_t> keys(static_cast<std::size_t>(count));
      // Keys are 1, 4, 7 and so on, which leaves two unused values between neighbours for probes
      // that must miss. With a spread of 7 they end at 19, and random probes reach from 0 to 23.
      for (std::uint64_t& key : keys) key = random() % spread * 3 + 1;
      std::sort(keys.begin(), keys.end());
      if (descending) std::reverse(keys.begin(), keys.end());
      std::vector<TIlvarRecordHandle> handles(static_cast<std::size_t>(count) + 1);
      TIlvarHandleList list;
      // One handle more than there are keys is added, because one is deleted again before the keys
      // are set; keys and handles then match in number.
      for (int i = 0; i <= count; ++i) list.Add(&handles[static_cast<std::size_t>(i)]);
      list.Delete(count / 2);  // the gap stands inside the list, not at its end
      list.SetKeys(TIlvarKeyVector(keys.begin(), keys.end()), &field, false, false, 1);
      ASSERT_TRUE(list.HasKeys(&field, false, 1));
      // The standard bounds need the same order the keys were arranged in, so the comparison turns
      // round with the list.
      auto before = [&](std::uint64_t a, std::uint64_t b) { return descending ? a > b : a < b; };
      for (int probe = 0; probe < 300; ++probe) {
        // Keys in the list, between them and beyond both ends.
        std::uint64_t key =
            probe % 3 == 0 ? keys[random() % keys.size()] : random() % (spread * 3 + 3);
        if (probe == 1) key = 0;
        if (probe == 2) key = ~std::uint64_t{0};
        const int start = probe % 5 == 0 ? static_cast<int>(random() % keys.size()) : 0;
        const int expected = static_cast<int>(
            std::lower_bound(keys.begin(), keys.end(), key, before) - keys.begin());
        const int first = list.KeyLowerBound(start, key, descending);
        // The search never answers with a place before its start, even where the key belongs
        // further left.
        ASSERT_EQ(first, std::max(expected, start)) << count << " " << descending << " " << key;
        const int end = static_cast<int>(
            std::upper_bound(keys.begin(), keys.end(), key, before) - keys.begin());
        // From a later start the place found may lie past the run of equal keys, so the run's end
        // is compared only for searches from 0. For a key not in the list, both ends are the same
        // place.
        if (start == 0) {
          ASSERT_EQ(list.KeyRunEnd(first, key, descending), end) << count << " " << key;
        }
      }
    }
  }
}

TEST_P(TIlvarKeyedSearch, SortAndSearchesMatchTheStraightforwardAlgorithms) {
  std::mt19937 random(GetParam() ? 77 : 15);
  table_.SetBytes(RandomGrades(random, 600, GetParam()));
  table_.SetRangeFieldNames("N");
  // Of the values -4 to 4 this rejects -3, 0 and 3.
  table_.OnFilterRecord = [](ds::TDataSet& dataset, bool& accept) {
    accept = dataset.FieldByName("N")->AsInteger() % 3 != 0;
  };
  table_.Open();
  // MS is listed twice to be chosen more often, since most searches go to that field; the empty
  // entry removes the index.
  const char* index_lists[] = {"MS", "MS", "MS;KOEF", "NOTE", "KOEF", "N;MS", ""};
  int keyed_quick = 0;
  int keyed_blind = 0;
  for (int step = 0; step < 3000; ++step) {
    // Numbers 10 to 23 fall to the default branch, so 14 of 24 steps are searches, made on
    // whatever state the changes between them have left.
    const int op = static_cast<int>(random() % 24);
    // Set only by steps after which the list must be freshly sorted. Posted edits and appended
    // records leave it false, and the order is then not checked.
    bool rebuilt = false;
    switch (op) {
      case 0: {
        // Setting the same names again rebuilds nothing.
        const std::string names = index_lists[random() % 7];
        rebuilt = names != table_.IndexFieldNames();
        table_.SetIndexFieldNames(names);
        break;
      }
      case 1: {
        TIlvarSortOptions options;
        if (random() % 2 != 0) options.Include(vsoCaseInsensitive);
        if (random() % 3 == 0) options.Include(vsoDescendSort);
        if (random() % 2 == 0) options.Include(vsoInsertInOrder);
        table_.SetSortOptions(options);
        rebuilt = true;
        break;
      }
      case 2:
        table_.SetFiltered(!table_.Filtered());
        rebuilt = true;
        break;
      case 3:
        if (random() % 2 == 0) {
          // The low end is drawn from -4 to 0 and the high end from 0 to 4, so the range is never
          // reversed.
          table_.SetRange(std::to_string(static_cast<int>(random() % 5) - 4),
                          std::to_string(static_cast<int>(random() % 5)));
        } else {
          table_.CancelRange();
        }
        rebuilt = true;
        break;
      case 4:
      case 5: {
        if (table_.IsEmpty()) break;
        // Record numbers count from 1.
        table_.SetRecNo(1 + static_cast<int>(random() % static_cast<unsigned>(table_.RecordCount())));
        table_.Edit();
        const int what = static_cast<int>(random() % 3);
        if (what == 0) table_.FieldByName("MS")->SetAsString(RandomText(random, 1, 10, GetParam()));
        if (what == 1) table_.FieldByName("KOEF")->SetAsFloat(static_cast<double>(random() % 7));
        if (what == 2) table_.FieldByName("NOTE")->SetAsString(SomeText(random, "NOTE"));
        if (random() % 5 == 0) {
          table_.Cancel();
        } else {
          table_.Post();
        }
        break;
      }
      case 6:
        table_.Append();
        table_.FieldByName("MS")->SetAsString(RandomText(random, 1, 10, GetParam()));
        table_.FieldByName("N")->SetAsInteger(static_cast<int>(random() % 9) - 4);
        table_.Post();
        break;
      case 7:
        if (!table_.IsEmpty()) table_.Delete();
        break;
      case 8:
        if (random() % 4 == 0) {
          // Asked before the call, as reverting does away with the changes it reports. With none
          // pending no rebuild is expected.
          rebuilt = table_.NeedToSave();
          table_.RevertChanges();
        }
        break;
      case 9:
        if (random() % 4 == 0) {
          rebuilt = table_.NeedToSave();
          table_.CommitChanges();
        }
        break;
      default: {
        const std::string field = random() % 4 == 0 ? "NOTE" : "MS";
        std::string wanted = SomeText(random, field);
        const bool blind = random() % 2 == 0;
        if (blind) wanted = FlipSomeCases(random, wanted);
        // A search that finds nothing must leave the current record where it was.
        const int before = table_.CurrentIndex;
        const TIlvarField* descriptor = table_.Store->FindDescriptor(field);
        if (blind) {
          // Counts the blind searches that could use kept keys; the state is read before Locate
          // runs.
          keyed_blind += table_.VisibleRecords.HasKeys(descriptor, true, table_.Store->DataVersion()) &&
                                 table_.VisibleRecords.KeysPlaceOrdered()
                             ? 1
                             : 0;
          const int expected = ExpectedCaseBlindIndex(field, wanted);
          const bool found = table_.Locate(field, TVariant(wanted), {ds::loCaseInsensitive});
          ASSERT_EQ(found, expected >= 0) << field << " " << wanted << " step " << step;
          ASSERT_EQ(table_.CurrentIndex, found ? expected : before) << wanted;
        } else {
          keyed_quick +=
              table_.VisibleRecords.HasKeys(descriptor, false, table_.Store->DataVersion()) ? 1 : 0;
          // Whether the binary search applies is settled before Locate, but the expected index is
          // computed after it, when the key buffer holds the wanted text.
          const bool sorted = CanSearchSorted(field);
          const bool found = table_.Locate(field, TVariant(wanted), {});
          const int expected = ExpectedQuickIndex(sorted);
          ASSERT_EQ(found, expected >= 0) << field << " " << wanted << " step " << step;
          ASSERT_EQ(table_.CurrentIndex, found ? expected : before) << wanted;
        }
        break;
      }
    }
    if (rebuilt) ExpectSortedAsTheRecordComparison();
  }
  // Both searches over kept keys were exercised, not only the fallbacks.
  EXPECT_GT(keyed_quick, 50);
  // With characters from the other two lists in the texts, no minimum is demanded of the
  // case-blind search over keys.
  if (!GetParam()) {
    EXPECT_GT(keyed_blind, 50);
  }
}

// Runs the test twice: false uses the ranked characters alone, true mixes in the others.
INSTANTIATE_TEST_SUITE_P(RankedAndUnrankedTexts, TIlvarKeyedSearch, ::testing::Bool());

}  // namespace
}  // namespace ilvar::testing
