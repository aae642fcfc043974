// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "engine/RecordValues.h"
#include "engine/TIlvarCompare.h"
#include "engine/TIlvarCursor.h"
#include "engine/TIlvarSortKeys.h"
#include "platform/LocaleText.h"
#include "platform/Stream.h"
#include "tests/engine/TIlvarDatasetTestTable.h"

namespace ilvar::testing {
namespace {

// Comparison functions may return any positive or negative number. Reduced to -1, 0 or 1, their
// results can be compared with the order of the keys.
int Sign(int value) { return (value > 0) - (value < 0); }

// Latin and Cyrillic letters of both cases (ё and Ё among them), digits,
// and, when asked, a few characters without a collation place.
std::string RandomText(std::mt19937& random, int max_length, bool with_unranked) {
  // The pool is small, so that ties, case variants and shared beginnings come up often.
  static const std::string ranked =
      "aAbBzZ09"
      "\xE0\xC0\xE1\xC1\xE5\xC5\xB8\xA8\xE6\xC6\xFF\xDF";  // аАбБеЕёЁжЖяЯ
  static const std::string unranked = "- .\x01\xAD";
  // Both ends are included, so empty texts occur too.
  std::uniform_int_distribution<int> length(0, max_length);
  std::uniform_int_distribution<int> odd(0, 9);
  std::string text(static_cast<std::size_t>(length(random)), ' ');
  for (char& c : text) {
    // About one character in ten is unranked when asked for. Without that request the second draw
    // is not made.
    const std::string& from = with_unranked && odd(random) == 0 ? unranked : ranked;
    c = from[std::uniform_int_distribution<std::size_t>(0, from.size() - 1)(random)];
  }
  return text;
}

// Where two keys differ within both decisive parts, they must order as the
// values do.
int KeyOrder(const TIlvarKeyPrefix& a, const TIlvarKeyPrefix& b, bool& decided) {
  // A result of 0 with decided false means that the values themselves must be compared, not that
  // they are equal.
  decided = false;
  if (a.Key == b.Key) return 0;
  // Finds the first differing byte, counting from the highest. Keys that begin 41 42 and 41 43 in
  // hexadecimal give at = 1. The keys differ, so the loop stops before 8.
  int at = 0;
  while (at < 8 && ((a.Key ^ b.Key) >> (56 - 8 * at) & 0xFF) == 0) ++at;
  // The differing byte must lie within the decisive part of both keys. With at = 1 and a Decisive
  // of 1 on either side the keys say nothing, even though one is the smaller number.
  if (at >= a.Decisive || at >= b.Decisive) return 0;
  decided = true;
  return a.Key < b.Key ? -1 : 1;
}

// The key of a text held in a SmallStr slot of 20 characters.
TIlvarKeyPrefix TextKey(const std::string& text, bool case_insensitive) {
  TIlvarField field;
  field.FieldType = TIlvarFieldType::SmallStr;
  field.Size = 20;
  field.DataSize = 21;
  // Zeroed, with one byte more than the 20 characters, because copy writes no terminating zero. A
  // longer text is cut at 20.
  char slot[21] = {};
  text.copy(slot, 20);
  return MakeKeyPrefix(slot, field, case_insensitive);
}

TEST(TIlvarSortKeys, CaseBlindPlacesShareOneRankPerLetterAndItsOtherCase) {
  const auto& ranks = plat::AnsiPrimaryRanks();
  // Checked first, since two letters that both lacked a rank would also pass the equality below.
  ASSERT_NE(ranks['a'], 0);
  EXPECT_EQ(ranks['a'], ranks['A']);
  EXPECT_EQ(ranks[0xE6], ranks[0xC6]);  // ж Ж
  EXPECT_EQ(ranks[0xB8], ranks[0xA8]);  // ё Ё
  EXPECT_LT(ranks[0xE5], ranks[0xE6]);  // е before ж
  EXPECT_LT(ranks[0xFF], ranks['a']);   // Cyrillic before Latin
  // Rank 0 marks a character without a place of its own in the order.
  EXPECT_EQ(ranks['-'], 0);
  EXPECT_EQ(ranks[' '], 0);
  EXPECT_EQ(ranks[0x01], 0);
  // Covers the whole code page: a byte must share its rank with its upper case, and one without
  // another case is compared with itself.
  for (int b = 0; b < 256; ++b) {
    const std::string one(1, static_cast<char>(b));
    const unsigned char upper = static_cast<unsigned char>(plat::AnsiUpperCase(one)[0]);
    EXPECT_EQ(ranks[static_cast<std::size_t>(b)], ranks[upper]) << b;
  }
}

TEST(TIlvarSortKeys, KeysThatDecideAgreeWithTheCollatorOnRandomTexts) {
  // A fixed seed gives the same generator sequence in every run, so a failure can be repeated.
  std::mt19937 random(15);
  int decided_count = 0;
  for (int i = 0; i < 40000; ++i) {
    // The two remainders mix the cases: i = 0 allows unranked characters in both texts, 2 in the
    // first, 3 in the second and 1 in neither.
    const std::string a = RandomText(random, 12, i % 2 == 0);
    const std::string b = RandomText(random, 12, i % 3 == 0);
    for (bool case_insensitive : {false, true}) {
      const TIlvarKeyPrefix ka = TextKey(a, case_insensitive);
      const TIlvarKeyPrefix kb = TextKey(b, case_insensitive);
      bool decided = false;
      const int by_keys = KeyOrder(ka, kb, decided);
      const int by_collator = Sign(CompareTexts(a, b, case_insensitive));
      // Undecided pairs are skipped here, as the sort would have to compare their values.
      if (decided) {
        ++decided_count;
        EXPECT_EQ(by_keys, by_collator) << a << " / " << b << " " << case_insensitive;
      }
      if (!case_insensitive) {
        // Exact promises that the key holds the whole text, so two equal exact keys must come from
        // equal texts. This is checked for the case-sensitive order.
        if (ka.Exact && kb.Exact && ka.Key == kb.Key) {
          EXPECT_EQ(a, b);
        }
        continue;
      }
      // Ranked texts that differ in case alone must be equal both by place and by collation.
      if (ka.Ranked && kb.Ranked && plat::AnsiUpperCase(a) == plat::AnsiUpperCase(b)) {
        EXPECT_EQ(ComparePlaces(a, b), 0) << a << " / " << b;
        EXPECT_EQ(by_collator, 0) << a << " / " << b;
      }
      // Place order and collation agree wherever the places differ before
      // either text ends.
      if (ka.Ranked && kb.Ranked) {
        const int places = Sign(ComparePlaces(a, b));
        // Counts the leading characters with equal ranks. If one text ends there, as with ab and
        // abc, nothing is claimed about the place order and the pair is skipped.
        std::size_t common = 0;
        const auto& ranks = plat::AnsiPrimaryRanks();
        while (common < a.size() && common < b.size() &&
               ranks[static_cast<unsigned char>(a[common])] ==
                   ranks[static_cast<unsigned char>(b[common])]) {
          ++common;
        }
        if (common < a.size() && common < b.size()) {
          EXPECT_EQ(places, by_collator) << a << " / " << b;
        }
      }
    }
  }
  // There are 80000 comparisons, and more than half must be decided by the keys. Without this the
  // test would also pass if no key ever decided.
  EXPECT_GT(decided_count, 40000);
}

// Loads table bytes into a store.
::testing::AssertionResult LoadStore(TIlvarCursor& store, const std::string& bytes) {
  plat::TMemoryStream stream;
  stream.WriteBuffer(bytes.data(), static_cast<std::int64_t>(bytes.size()));
  // Writing left the position at the end; loading starts from the current position.
  stream.SetPosition(0);
  std::string message;
  if (store.LoadFromStream(stream, message)) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << message;
}

// The store's records sorted on one key list twice: by the sort under test
// and by the plain stable sort on the record comparison. Bit 0 of `flags`
// makes the order case-insensitive, bit 1 descending.
struct TSortedBothWays {
  TIlvarSortContext Context;
  std::vector<TIlvarRecordHandle*> Actual;
  std::vector<TIlvarRecordHandle*> Expected;
  TIlvarSortedKeys Sorted;
};

TSortedBothWays SortBothWays(TIlvarCursor& store, const char* keys, int flags) {
  TSortedBothWays both;
  TIlvarSortContext& context = both.Context;
  GetKeyDescriptors(store, context.KeyFields, keys);
  context.CaseInsensitive = (flags & 1) != 0;
  context.Descending = (flags & 2) != 0;
  for (int i = 0; i < store.HandleCount(); ++i) both.Expected.push_back(store.HandleAt(i));
  // Both sorts start from the same store order, so records that compare equal have one right
  // sequence, in descending order too.
  both.Actual = both.Expected;
  std::stable_sort(both.Expected.begin(), both.Expected.end(),
                   [&](const TIlvarRecordHandle* a, const TIlvarRecordHandle* b) {
                     return CompareForSort(*a, *b, context) < 0;
                   });
  // Sorts the handles in place and fills Sorted with what it keeps about the first key field: the
  // key prefixes and whether the list is in place order.
  SortHandles(both.Actual.data(), both.Actual.size(), context, &both.Sorted);
  return both;
}

// A store over every packable field type, filled at random with many ties,
// case variants, NaN and negative zero.
std::string RandomTable(std::mt19937& random, int rows, bool with_unranked) {
  TTableBytes table;
  table.Field("XXX.MS K").Field("XXX.NOTE s30").Field("XXX.KOEF f").Field("XXX.N i").Field(
      "XXX.B b");
  const double numbers[] = {0.0, -0.0, 1.5, -2.0, std::numeric_limits<double>::quiet_NaN(), 7.85};
  // The range 0 to 5 matches the six numbers above and must change with them. The same draw leaves
  // NOTE empty in about one row in six.
  std::uniform_int_distribution<int> pick(0, 5);
  std::uniform_int_distribution<int> small(-3, 3);
  for (int i = 0; i < rows; ++i) {
    const std::string ms = RandomText(random, 10, with_unranked);
    const std::string note = RandomText(random, 12, with_unranked);
    const int absent = pick(random);
    // The values stand in braces and are evaluated from left to right, so the random draws are
    // made in a fixed order.
    table.Row({Text(ms), absent == 0 ? Empty() : Heap(note), Fixed(numbers[pick(random)]),
               Fixed<std::int32_t>(small(random)), Fixed<std::int16_t>(small(random) > 0 ? -1 : 0)});
  }
  return table.Bytes();
}

TEST(TIlvarSortKeys, SortGivesExactlyTheOrderOfTheStableSortByTheRecordComparison) {
  std::mt19937 random(1512);
  const char* key_lists[] = {"MS", "NOTE", "KOEF", "N", "B", "MS;N", "KOEF;MS", "N;NOTE;MS"};
  for (int round = 0; round < 12; ++round) {
    // The tables grow from 300 to 850 rows, and unranked characters appear in the odd rounds.
    const std::string bytes = RandomTable(random, 300 + round * 50, round % 2 == 1);
    TIlvarCursor store;
    ASSERT_TRUE(LoadStore(store, bytes));
    for (const char* keys : key_lists) {
      for (int flags = 0; flags < 4; ++flags) {
        const TSortedBothWays both = SortBothWays(store, keys, flags);
        const TIlvarSortContext& context = both.Context;
        const std::vector<TIlvarRecordHandle*>& actual = both.Actual;
        const TIlvarSortedKeys& sorted = both.Sorted;
        // Compares handles and not values, so two equal records that changed places are a failure
        // as well.
        ASSERT_EQ(actual, both.Expected) << keys << " flags " << flags << " round " << round;
        // The sort may keep no keys; the order has been checked by then and there is nothing more
        // to compare.
        if (sorted.Keys.empty()) continue;
        const TIlvarField& first = *context.KeyFields.front();
        ASSERT_EQ(sorted.Keys.size(), actual.size());
        for (std::size_t i = 0; i < actual.size(); ++i) {
          // The kept keys run parallel to the sorted handles, entry i belonging to record i, and
          // are made from the first key field even when the list names several.
          EXPECT_EQ(sorted.Keys[i],
                    MakeKeyPrefix(actual[i]->Data + first.Offset, first, context.CaseInsensitive)
                        .Key);
          if (sorted.PlaceOrdered && i > 0) {
            const int order = ComparePlaces(SlotTextOf(actual[i - 1]->Data + first.Offset, first),
                                            SlotTextOf(actual[i]->Data + first.Offset, first));
            // Equal places are allowed between neighbours, since texts can differ and still share
            // their places, such as a and A.
            EXPECT_TRUE(context.Descending ? order >= 0 : order <= 0);
          }
        }
      }
    }
  }
}

TEST(TIlvarSortKeys, NumberKeysOrderAsTheValuesAndNaNDecidesNothing) {
  // The two zeros differ in their sign bit, and the negative numbers would come out reversed if
  // their raw bits were compared as unsigned numbers. The keys have to put both right.
  const double values[] = {-1e300, -2.5, -0.0, 0.0, 1e-300, 3.0, 1e300};
  TIlvarField field;
  field.FieldType = TIlvarFieldType::Double;
  field.DataSize = 8;
  for (double a : values) {
    for (double b : values) {
      const TIlvarKeyPrefix ka = MakeKeyPrefix(&a, field, false);
      const TIlvarKeyPrefix kb = MakeKeyPrefix(&b, field, false);
      // The full keys are compared here, without regard to Decisive, so equal values must also
      // have equal keys.
      EXPECT_EQ(Sign(CompareFieldValues(&a, &b, field, false)),
                ka.Key < kb.Key ? -1 : (ka.Key > kb.Key ? 1 : 0))
          << a << " " << b;
    }
  }
  const double nan = std::numeric_limits<double>::quiet_NaN();
  // With 0 decisive bytes no difference in the key counts, so a record with NaN goes to the full
  // comparison.
  EXPECT_EQ(MakeKeyPrefix(&nan, field, false).Decisive, 0);
}


// Any byte but zero, with long shared beginnings: the keys must still
// order as the record comparison wherever they decide, for every character
// the code page has (punctuation, spaces, digits, signs, unassigned bytes).
TEST(TIlvarSortKeys, KeysAgreeWithTheComparisonOverEveryByte) {
  std::mt19937 random(4711);
  // Zero is left out because it would end the text in its slot.
  std::uniform_int_distribution<int> byte(1, 255);
  std::uniform_int_distribution<int> length(0, 12);
  // Not 0 has a chance of three in four, 0 of one in four.
  std::uniform_int_distribution<int> coin(0, 3);
  std::vector<char> ranked;
  for (int c = 1; c < 256; ++c) {
    if (plat::AnsiPrimaryRanks()[static_cast<std::size_t>(c)] != 0)
      ranked.push_back(static_cast<char>(c));
  }
  // Also protects the next line: with an empty list, size() - 1 would wrap round to a huge number.
  ASSERT_GT(ranked.size(), 100u);
  std::uniform_int_distribution<std::size_t> pick(0, ranked.size() - 1);
  for (int i = 0; i < 200000; ++i) {
    std::string a(static_cast<std::size_t>(length(random)), ' ');
    for (char& c : a)
      c = coin(random) != 0 ? ranked[pick(random)] : static_cast<char>(byte(random));
    // The second text is made from the first: usually cut at a random point, then lengthened by up
    // to 12 characters, and in about a quarter of the cases changed in one byte. Independent texts
    // would mostly differ at the start and leave the later key bytes untested.
    std::string b = a;
    if (coin(random) != 0 && !b.empty())
      b.resize(std::uniform_int_distribution<std::size_t>(0, b.size())(random));
    const int extra = length(random);
    for (int k = 0; k < extra; ++k)
      b += coin(random) != 0 ? ranked[pick(random)] : static_cast<char>(byte(random));
    if (coin(random) == 0 && !b.empty())
      b[std::uniform_int_distribution<std::size_t>(0, b.size() - 1)(random)] =
          static_cast<char>(byte(random));
    for (bool case_insensitive : {false, true}) {
      bool decided = false;
      const int by_keys =
          KeyOrder(TextKey(a, case_insensitive), TextKey(b, case_insensitive), decided);
      const std::string a20 = a.substr(0, 20);
      // The second text can reach 24 characters, but TextKey keeps 20, so the comparison must see
      // the same cut text.
      const std::string b20 = b.substr(0, 20);
      if (decided) {
        ASSERT_EQ(by_keys, Sign(CompareTexts(a20, b20, case_insensitive)))
            << case_insensitive << " " << ::testing::PrintToString(a20) << " / "
            << ::testing::PrintToString(b20);
      }
    }
  }
}


// Texts over the whole code page (every byte but zero), mostly characters
// with a collation place, often sharing their first 8 bytes or places, with
// Int64 extremes and the awkward doubles: the sort gives the record
// comparison's order, and on a list left in place order every text equal to
// another without regard to case stands in the one run of its places.
TEST(TIlvarSortKeys, SortOverTheWholeCodePageGivesTheRecordComparisonsOrder) {
  std::mt19937 random(2026);
  std::vector<char> ranked;
  std::vector<char> any;
  for (int c = 1; c < 256; ++c) {
    any.push_back(static_cast<char>(c));
    if (plat::AnsiPrimaryRanks()[static_cast<std::size_t>(c)] != 0)
      ranked.push_back(static_cast<char>(c));
  }
  // A shared beginning ("ПапеРА" or "ab12cD") cut anywhere, then more.
  auto text = [&](bool with_unranked) {
    // Takes 0 to 6 characters of one of the two beginnings, so many rows share a stretch of text
    // of varying length.
    std::string out = std::string(random() % 2 == 0 ? "\xCF\xE0\xEF\xE5\xF0\xC0" : "ab12cD")
                          .substr(0, random() % 7);
    const int extra = static_cast<int>(random() % 8);
    for (int i = 0; i < extra; ++i) {
      const std::vector<char>& from = with_unranked && random() % 6 == 0 ? any : ranked;
      out += from[random() % from.size()];
    }
    // About one text in three has its case swapped, which gives rows that are equal in a
    // case-insensitive order but not in an exact one.
    if (random() % 3 == 0) {
      for (char& c : out) {
        const std::string one(1, c);
        const std::string upper = plat::AnsiUpperCase(one);
        // If the upper case differs, the character was lower case and takes it; otherwise it takes
        // its lower case. Characters without case stay as they are.
        c = upper[0] != c ? upper[0] : plat::AnsiLowerCase(one)[0];
      }
    }
    return out.substr(0, 20);
  };
  const std::int64_t longs[] = {std::numeric_limits<std::int64_t>::min(), -1, 0, 1,
                                std::numeric_limits<std::int64_t>::max()};
  // The two zeros must stay in front: the later rounds draw from the first two entries alone.
  const double doubles[] = {-0.0,
                            0.0,
                            std::numeric_limits<double>::quiet_NaN(),
                            -std::numeric_limits<double>::infinity(),
                            std::numeric_limits<double>::infinity(),
                            -1e-310,
                            1e-310};
  const char* key_lists[] = {"MS", "NOTE", "L", "X", "MS;L", "L;MS", "X;NOTE"};
  int place_ordered = 0;
  int keys_kept = 0;
  for (int round = 0; round < 8; ++round) {
    const bool with_unranked = round % 2 == 1;
    TTableBytes table;
    table.Field("XXX.MS K").Field("XXX.NOTE s30").Field("XXX.L e").Field("XXX.X f");
    for (int i = 0; i < 400; ++i) {
      const int absent = static_cast<int>(random() % 5);
      // Rounds 0 to 3 use all seven doubles, NaN included. Rounds 4 to 7 use just -0.0 and 0.0, so
      // the X column has no NaN and its values differ in nothing but the sign.
      table.Row({Text(text(with_unranked)), absent == 0 ? Empty() : Heap(text(with_unranked)),
                 Fixed(longs[random() % 5]), Fixed(doubles[random() % (round < 4 ? 7 : 2)])});
    }
    const std::string bytes = table.Bytes();
    TIlvarCursor store;
    ASSERT_TRUE(LoadStore(store, bytes));
    for (const char* keys : key_lists) {
      for (int flags = 0; flags < 4; ++flags) {
        const TSortedBothWays both = SortBothWays(store, keys, flags);
        const TIlvarSortContext& context = both.Context;
        const std::vector<TIlvarRecordHandle*>& actual = both.Actual;
        const TIlvarSortedKeys& sorted = both.Sorted;
        ASSERT_EQ(actual, both.Expected) << keys << " flags " << flags << " round " << round;
        keys_kept += sorted.Keys.empty() ? 0 : 1;
        // What follows is promised for lists in place order alone.
        if (!sorted.PlaceOrdered) continue;
        ++place_ordered;
        const TIlvarField& first = *context.KeyFields.front();
        for (std::size_t i = 0; i < actual.size(); ++i) {
          const std::string_view a = SlotTextOf(actual[i]->Data + first.Offset, first);
          for (std::size_t j = i + 1; j < actual.size(); ++j) {
            const std::string_view b = SlotTextOf(actual[j]->Data + first.Offset, first);
            // Looks for pairs that are equal without regard to case, wherever they stand in the
            // list.
            if (plat::AnsiUpperCase(a) != plat::AnsiUpperCase(b)) continue;
            for (std::size_t k = i + 1; k < j; ++k) {
              // Each record between such a pair must have the same places as the pair. Otherwise a
              // search that stops where the places change would miss the second text.
              ASSERT_EQ(ComparePlaces(SlotTextOf(actual[k]->Data + first.Offset, first), a), 0)
                  << keys << " flags " << flags;
            }
          }
        }
      }
    }
  }
  // The kept keys and the place order were made, not only the fallbacks.
  EXPECT_GT(keys_kept, 20);
  EXPECT_GT(place_ordered, 4);
}

}  // namespace
}  // namespace ilvar::testing
