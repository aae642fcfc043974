// SPDX-License-Identifier: MIT
// The grid's record-move rule over the test dataset, without any window.
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "dataset/TField.h"
#include "dbwidgets/RecordMoves.h"
#include "tests/support/MemDataSet.h"

namespace dbwtest {
namespace {

// Runs a table of cases through MoveDown, MoveUp and MoveRecords on an in-memory dataset with the
// rows A, B and C. The test body brings the dataset to the start a case names, makes one move and
// compares the return value, the state, the current text and the row count. A count of 4 means the
// new record was posted, 3 that nothing was added.
enum TStart { OnA, OnB, OnC, NewBeforeB, NewBeforeBTyped, AppendedAtEnd, AppendedTyped };
enum TKey { Down, Up, By1, By2, Back1, Back2 };

struct TMoveCase {
  const char* Name;
  TStart Start;
  TKey Key;
  // False throughout the table, so whether a new record counts as touched depends here on its
  // field having been set.
  bool EditorChanged;
  // False in one case alone, where Down on C stays there instead of opening a new record.
  bool MayAppend;
  // The expected return value; opening a new record past the last row counts as a move too.
  bool Moved;
  // The current record afterwards ("" for a new one), the state, the rows kept.
  const char* Current;
  ds::TDataSetState State;
  int Rows;
};

// GoogleTest finds this by argument-dependent lookup and prints the name instead of the raw bytes
// of the struct.
void PrintTo(const TMoveCase& each, std::ostream* out) { *out << each.Name; }

class RecordMoves : public ::testing::TestWithParam<TMoveCase> {};

TEST_P(RecordMoves, MoveAsTheGridsKeysDo) {
  const TMoveCase& c = GetParam();
  dstest::TMemDataSet dataset({{"MS", ds::ftString, 20}});
  for (const char* name : {"A", "B", "C"}) dataset.AddRow({plat::TVariant(std::string(name))});
  dataset.Open();
  switch (c.Start) {
    case OnA:
      break;
    case OnB:
      dataset.Next();
      break;
    case OnC:
      dataset.Last();
      break;
    case NewBeforeB:
    case NewBeforeBTyped:
      dataset.Next();
      // Next has gone to B, so the new record opens between A and B.
      dataset.Insert();
      break;
    case AppendedAtEnd:
    case AppendedTyped:
      dataset.Append();
      break;
  }
  // Setting the field is what makes the new record worth posting: leaving it then gives 4 rows,
  // while an untouched one is dropped and 3 remain.
  if (c.Start == NewBeforeBTyped || c.Start == AppendedTyped)
    dataset.FieldByName("MS")->SetAsString("N");
  const dbw::TMoveContext context{c.EditorChanged, c.MayAppend};

  bool moved = false;
  switch (c.Key) {
    case Down:
      moved = dbw::MoveDown(dataset, context);
      break;
    case Up:
      moved = dbw::MoveUp(dataset, context);
      break;
    case By1:
    case By2:
      // From the untouched record in front of B, 1 lands on B and 2 on C.
      moved = dbw::MoveRecords(dataset, c.Key == By1 ? 1 : 2, context);
      break;
    case Back1:
    case Back2:
      moved = dbw::MoveRecords(dataset, c.Key == Back1 ? -1 : -2, context);
      break;
  }

  EXPECT_EQ(moved, c.Moved);
  EXPECT_EQ(dataset.State(), c.State);
  EXPECT_EQ(dataset.FieldByName("MS")->AsString(), c.Current);
  EXPECT_EQ(dataset.RowCount(), c.Rows);
}

const TMoveCase kCases[] = {
    {"DownMovesToTheNext", OnA, Down, false, true, true, "B", ds::dsBrowse, 3},
    {"DownPastTheLastAppends", OnC, Down, false, true, true, "", ds::dsInsert, 3},
    {"DownPastTheLastOfAReadOnlyGridStays", OnC, Down, false, false, false, "C", ds::dsBrowse, 3},
    {"DownGivesUpAnUntouchedInsert", NewBeforeB, Down, false, true, true, "B", ds::dsBrowse, 3},
    {"DownPostsATypedInsert", NewBeforeBTyped, Down, false, true, true, "B", ds::dsBrowse, 4},
    {"DownLeavesAnUntouchedAppendWhereItIs", AppendedAtEnd, Down, false, true, false, "",
     ds::dsInsert, 3},
    {"DownPostsATypedAppendAndAppendsAgain", AppendedTyped, Down, false, true, true, "",
     ds::dsInsert, 4},
    {"UpMovesToThePrior", OnB, Up, false, true, true, "A", ds::dsBrowse, 3},
    {"UpAtTheFirstStays", OnA, Up, false, true, false, "A", ds::dsBrowse, 3},
    {"UpGivesUpAnUntouchedAppend", AppendedAtEnd, Up, false, true, true, "C", ds::dsBrowse, 3},
    {"UpFromAnUntouchedInsertLandsAboveIt", NewBeforeB, Up, false, true, true, "A", ds::dsBrowse,
     3},
    {"UpPostsATypedAppend", AppendedTyped, Up, false, true, true, "C", ds::dsBrowse, 4},
    // The wheel and the page keys: an untouched new record is a row of its own.
    {"ByOneMovesToTheNext", OnA, By1, false, true, true, "B", ds::dsBrowse, 3},
    {"ByOneFromAnUntouchedInsertLandsWhereDownDoes", NewBeforeB, By1, false, true, true, "B",
     ds::dsBrowse, 3},
    {"ByTwoFromAnUntouchedInsert", NewBeforeB, By2, false, true, true, "C", ds::dsBrowse, 3},
    {"ByOneFromAnUntouchedAppendStays", AppendedAtEnd, By1, false, true, false, "", ds::dsInsert,
     3},
    {"BackOneFromAnUntouchedAppendLandsWhereUpDoes", AppendedAtEnd, Back1, false, true, true, "C",
     ds::dsBrowse, 3},
    {"BackTwoFromAnUntouchedAppend", AppendedAtEnd, Back2, false, true, true, "B", ds::dsBrowse, 3},
    {"BackOneFromAnUntouchedInsertLandsAboveIt", NewBeforeB, Back1, false, true, true, "A",
     ds::dsBrowse, 3},
    {"ByOnePostsATypedInsert", NewBeforeBTyped, By1, false, true, true, "B", ds::dsBrowse, 4},
    {"ByOnePastTheLastNeverAppends", OnC, By1, false, true, false, "C", ds::dsBrowse, 3},
};

// The name becomes part of the test's name, so it must be unique and hold letters, digits and
// underscores only.
INSTANTIATE_TEST_SUITE_P(Table, RecordMoves, ::testing::ValuesIn(kCases),
                         [](const auto& each) { return std::string(each.param.Name); });

}  // namespace
}  // namespace dbwtest
