// SPDX-License-Identifier: MIT
#include "dbwidgets/RecordMoves.h"

#include "dataset/TDataSet.h"

namespace dbw {

bool UntouchedNewRecord(ds::TDataSet& dataset, const TMoveContext& context) {
  return dataset.State() == ds::dsInsert && !context.EditorChanged && !dataset.Modified();
}

bool MoveDown(ds::TDataSet& dataset, const TMoveContext& context) {
  if (UntouchedNewRecord(dataset, context)) {
    if (dataset.Eof()) return false;
    dataset.Cancel();
    return true;
  }
  const bool moved = dataset.MoveBy(1) != 0;
  if (dataset.Eof() && context.MayAppend && dataset.CanModify()) {
    dataset.Append();
    return true;
  }
  return moved;
}

bool MoveUp(ds::TDataSet& dataset, const TMoveContext& context) {
  if (UntouchedNewRecord(dataset, context) && dataset.Eof()) {
    // Giving up an appended record already makes the last one current.
    dataset.Cancel();
    return true;
  }
  return dataset.MoveBy(-1) != 0;
}

}  // namespace dbw
