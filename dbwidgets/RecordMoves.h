// SPDX-License-Identifier: MIT
#pragma once

// How the grid's keys move through the records of a dataset: plain C++ over
// the dataset framework, without Qt, so the rule is tested on its own.

namespace ds {
class TDataSet;
}

namespace dbw {

// What the grid knows beside the dataset when it moves.
struct TMoveContext {
  // The cell editor holds text not yet written into its field.
  bool EditorChanged = false;
  // Down past the last record appends a new one.
  bool MayAppend = false;
};

// True when the current record is a new one nobody has changed yet (neither
// in its fields nor in the cell editor): moving away gives it up.
bool UntouchedNewRecord(ds::TDataSet& dataset, const TMoveContext& context);

// Down as a key moves: an untouched new record at the end stays, elsewhere it
// is given up and the record it stood before becomes current; past the last
// record a new one is appended when the context allows it. True when the
// current record changed.
bool MoveDown(ds::TDataSet& dataset, const TMoveContext& context);

// Up as a key moves: an untouched record appended at the end is given up,
// which makes the last record current. True when the current record changed.
bool MoveUp(ds::TDataSet& dataset, const TMoveContext& context);

// Moves `distance` records (back when negative) as the wheel, the page keys
// and the scroll bar's steps do: an untouched new record is given up and
// counts as the row it stands in, so that the move lands where as many Down
// or Up presses would (without appending). True when the current record
// changed.
bool MoveRecords(ds::TDataSet& dataset, int distance, const TMoveContext& context);

}  // namespace dbw
