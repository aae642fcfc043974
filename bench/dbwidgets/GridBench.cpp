// SPDX-License-Identifier: MIT
// The grid over engine tables of 10,000 to 1,000,000 grades: binding it to
// an open table, paging from the top to the end, jumping to the end,
// dragging the scroll bar and editing a cell must each cost about the same
// per step whatever the table's size, since the grid holds only the records
// it shows and moves by record number. Every step repaints the grid.

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QImage>
#include <QKeyEvent>
#include <QScrollBar>
#include <cstdlib>
#include <map>
#include <memory>
#include <string>

#include "dataset/TDataSource.h"
#include "dbwidgets/TDBGrid.h"
#include "tests/engine/TIlvarDatasetTestTable.h"

namespace {

using ilvar::testing::Fixed;
using ilvar::testing::Text;
using ilvar::testing::TTableBytes;
using ilvar::testing::TTestTable;

const std::string& TableBytes(int records) {
  static std::map<int, std::string> tables;
  std::string& bytes = tables[records];
  if (bytes.empty()) {
    TTableBytes table;
    table.Field("XXX.MS K").Field("XXX.KOEF f");
    for (int i = 0; i < records; ++i)
      table.Row({Text("grade " + std::to_string(i)), Fixed(7000.0 + i % 1000)});
    bytes = table.Bytes();
  }
  return bytes;
}

// An open table of `records` grades with a shown grid of about twenty rows.
class TGridRig {
 public:
  explicit TGridRig(int records) : table_(TableBytes(records)), source_(&table_) {
    table_.Open();
    grid_.resize(400, 380);
    grid_.SetDataSource(&source_);
    grid_.show();
    QApplication::processEvents();
    image_ = QImage(grid_.viewport()->size(), QImage::Format_RGB32);
  }
  ~TGridRig() { grid_.SetDataSource(nullptr); }

  TTestTable& Table() { return table_; }
  ds::TDataSource& Source() { return source_; }
  dbw::TDBGrid& Grid() { return grid_; }
  void Key(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier,
           const QString& text = {}) {
    QKeyEvent press(QEvent::KeyPress, key, modifiers, text);
    QApplication::sendEvent(QApplication::focusWidget() ? QApplication::focusWidget() : &grid_,
                            &press);
  }
  // What the screen would show after the step.
  void Paint() { grid_.viewport()->render(&image_); }

 private:
  TTestTable table_;
  ds::TDataSource source_;
  dbw::TDBGrid grid_;
  QImage image_;
};

void BM_GridOpen(benchmark::State& state) {
  TGridRig rig(static_cast<int>(state.range(0)));
  for (auto _ : state) {
    rig.Grid().SetDataSource(nullptr);
    rig.Grid().SetDataSource(&rig.Source());
    rig.Paint();
  }
  state.SetLabel(std::to_string(rig.Grid().VisibleRowCount()) + " rows");
}

// One pass from the first record to the last, a page at a time; the
// counter is the time of one page.
void BM_GridPageToEnd(benchmark::State& state) {
  TGridRig rig(static_cast<int>(state.range(0)));
  std::int64_t pages = 0;
  for (auto _ : state) {
    rig.Key(Qt::Key_Home, Qt::ControlModifier);
    while (!rig.Table().Eof()) {
      rig.Key(Qt::Key_PageDown);
      rig.Paint();
      ++pages;
    }
  }
  state.counters["page"] = benchmark::Counter(
      static_cast<double>(pages), benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
  if (rig.Table().RecNo() != rig.Table().RecordCount())
    state.SkipWithError("did not reach the end");
}

void BM_GridJumpToEnd(benchmark::State& state) {
  TGridRig rig(static_cast<int>(state.range(0)));
  for (auto _ : state) {
    rig.Key(Qt::Key_End, Qt::ControlModifier);
    rig.Paint();
    state.PauseTiming();
    rig.Key(Qt::Key_Home, Qt::ControlModifier);
    state.ResumeTiming();
  }
  if (rig.Grid().verticalScrollBar()->maximum() != rig.Table().RecordCount() - 1)
    state.SkipWithError("the scroll bar does not span the table");
}

// The scroll bar's slider dragged between a quarter and three quarters.
void BM_GridDragSlider(benchmark::State& state) {
  TGridRig rig(static_cast<int>(state.range(0)));
  QScrollBar* bar = rig.Grid().verticalScrollBar();
  bool far = false;
  for (auto _ : state) {
    far = !far;
    bar->setSliderPosition(far ? bar->maximum() * 3 / 4 : bar->maximum() / 4);
    rig.Paint();
  }
}

// A density typed into the middle record and posted by moving off it.
void BM_GridEditCell(benchmark::State& state) {
  TGridRig rig(static_cast<int>(state.range(0)));
  rig.Table().SetRecNo(rig.Table().RecordCount() / 2);
  rig.Grid().SetSelectedIndex(1);
  for (auto _ : state) {
    rig.Key(Qt::Key_unknown, Qt::NoModifier, "7");
    rig.Key(Qt::Key_Down);
    rig.Key(Qt::Key_Up);
    rig.Paint();
  }
  if (rig.Table().State() != ds::dsBrowse) state.SkipWithError("the edit was not posted");
}

#define GRID_SIZES Arg(10000)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMicrosecond)

BENCHMARK(BM_GridOpen)->GRID_SIZES;
BENCHMARK(BM_GridPageToEnd)->GRID_SIZES->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GridJumpToEnd)->GRID_SIZES;
BENCHMARK(BM_GridDragSlider)->GRID_SIZES;
BENCHMARK(BM_GridEditCell)->GRID_SIZES;

}  // namespace

int main(int argc, char** argv) {
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  QApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
