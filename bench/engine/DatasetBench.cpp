// SPDX-License-Identifier: MIT
// Walking, scrolling and deleting through the engine's dataset over large
// tables: each must cost about the same per record whatever the table size.

#include <benchmark/benchmark.h>

#include <map>
#include <string>

#include "dataset/TDataSource.h"
#include "tests/engine/TIlvarDatasetTestTable.h"

namespace {

using ilvar::testing::Fixed;
using ilvar::testing::Text;
using ilvar::testing::TTableBytes;
using ilvar::testing::TTestTable;

// Times record-by-record work on generated tables and fits the times to a straight line over the
// record counts. The bytes of each table size are built once and kept in a static map, so
// benchmarks of one size share them and building stays outside the timed loops. Each benchmark
// opens its own table over those bytes. The delete and append runs also reopen it with the clock
// paused before every iteration.
const std::string& Table(int records) {
  static std::map<int, std::string> tables;
  std::string& bytes = tables[records];
  if (bytes.empty()) {
    TTableBytes table;
    table.Field("XXX.MS K").Field("XXX.KOEF f");
    for (int i = 0; i < records; ++i) {
      // Names are distinct, while densities repeat every 1000 records: record 1234 gets 7234.
      table.Row({Text("grade " + std::to_string(i)), Fixed(7000.0 + i % 1000)});
    }
    bytes = table.Bytes();
  }
  return bytes;
}

void BM_WalkEveryRecord(benchmark::State& state) {
  const int records = static_cast<int>(state.range(0));
  TTestTable table(Table(records));
  table.Open();
  for (auto _ : state) {
    table.First();
    while (!table.Eof()) table.Next();
  }
  state.SetComplexityN(records);
  state.SetItemsProcessed(state.iterations() * records);
}

// A grid of 30 rows paging through the table.
void BM_ScrollGridWindow(benchmark::State& state) {
  const int records = static_cast<int>(state.range(0));
  TTestTable table(Table(records));
  ds::TDataSource source(&table);
  ds::TDataLink grid;
  grid.SetBufferCount(30);
  grid.SetDataSource(&source);
  table.Open();
  for (auto _ : state) {
    table.First();
    while (!table.Eof()) table.MoveBy(30);
  }
  // Detaches the link while the source and table it refers to still exist.
  grid.SetDataSource(nullptr);
  state.SetComplexityN(records);
  // Counts records passed, not MoveBy calls, of which there are about a thirtieth as many, so the
  // rate compares with that of the plain walk.
  state.SetItemsProcessed(state.iterations() * records);
}

void BM_DeleteEveryRecord(benchmark::State& state) {
  const int records = static_cast<int>(state.range(0));
  TTestTable table(Table(records));
  for (auto _ : state) {
    state.PauseTiming();
    table.Close();
    table.Open();
    // Deleting starts in the middle, at 125000 of 250000. The loop ends only on an empty table, so
    // it relies on Delete leaving the cursor on a remaining record.
    table.SetRecNo(records / 2);
    state.ResumeTiming();
    while (!table.IsEmpty()) table.Delete();
  }
  state.SetComplexityN(records);
  state.SetItemsProcessed(state.iterations() * records);
}

void BM_AppendRecords(benchmark::State& state) {
  const int records = static_cast<int>(state.range(0));
  TTestTable table(Table(0));
  for (auto _ : state) {
    state.PauseTiming();
    table.Close();
    table.Open();
    state.ResumeTiming();
    for (int i = 0; i < records; ++i) {
      table.Append();
      // The field look-up by name is part of the timed work, and MS is left unset.
      table.FieldByName("KOEF")->SetAsFloat(i);
      table.Post();
    }
  }
  state.SetComplexityN(records);
  state.SetItemsProcessed(state.iterations() * records);
}

// The fit uses the count each run gives to SetComplexityN, so it needs several sizes.
BENCHMARK(BM_WalkEveryRecord)
    ->Arg(250000)
    ->Arg(500000)
    ->Arg(1000000)
    ->Complexity(benchmark::oN)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ScrollGridWindow)
    ->Arg(250000)
    ->Arg(500000)
    ->Arg(1000000)
    ->Complexity(benchmark::oN)
    ->Unit(benchmark::kMillisecond);
// Two fixed iterations replace the library's own choice of count; each one empties a whole table.
BENCHMARK(BM_DeleteEveryRecord)
    ->Arg(250000)
    ->Arg(500000)
    ->Arg(1000000)
    ->Complexity(benchmark::oN)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(2);
BENCHMARK(BM_AppendRecords)
    ->Arg(250000)
    ->Arg(500000)
    ->Arg(1000000)
    ->Complexity(benchmark::oN)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(2);

}  // namespace

BENCHMARK_MAIN();
