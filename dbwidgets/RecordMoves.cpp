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

bool MoveRecords(ds::TDataSet& dataset, int distance, const TMoveContext& context) {
  if (distance == 0) return false;
  if (UntouchedNewRecord(dataset, context)) {
    const bool appended = dataset.Eof();
    // Down from a record appended at the end has nowhere to go.
    if (distance > 0 && appended) return false;
    // Giving it up makes current the record it stood before (forward) or
    // the last one (back from the end): that is the first step.
    dataset.Cancel();
    if (distance > 0)
      --distance;
    else if (appended)
      ++distance;
    if (distance != 0) dataset.MoveBy(distance);
    return true;
  }
  return dataset.MoveBy(distance) != 0;
}

}  // namespace dbw
