// SPDX-License-Identifier: MIT
// A detail following its master over large tables: each master step must
// cost about the detail records shown plus a search, whatever the size of
// the detail. Walking a range on a dataset without a master, which passes
// over every record, shows the growth the range index avoids.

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

// Ten detail records per master, spread over the detail table so that no
// master's records stand together in store order.
constexpr int kItemsPerMaster = 10;

const std::string& Masters(int count) {
  static std::map<int, std::string> tables;
  std::string& bytes = tables[count];
  if (bytes.empty()) {
    TTableBytes table;
    table.Field("XXX.ID i").Field("XXX.NAME K");
    for (int i = 0; i < count; ++i) {
      table.Row({Fixed<std::int32_t>(i + 1), Text("master " + std::to_string(i))});
    }
    bytes = table.Bytes();
  }
  return bytes;
}

const std::string& Details(int masters) {
  static std::map<int, std::string> tables;
  std::string& bytes = tables[masters];
  if (bytes.empty()) {
    TTableBytes table;
    table.Field("XXX.MASTER_ID i").Field("XXX.ITEM K");
    const int count = masters * kItemsPerMaster;
    for (int i = 0; i < count; ++i) {
      table.Row({Fixed<std::int32_t>(i % masters + 1), Text("item " + std::to_string(i))});
    }
    bytes = table.Bytes();
  }
  return bytes;
}

// A master of `masters` records and its detail of kItemsPerMaster records
// each, linked on MASTER_ID = ID and open; the link is undone before the
// tables go.
struct TLinkedTables {
  explicit TLinkedTables(int masters) : Master(Masters(masters)), Detail(Details(masters)) {
    Detail.SetRangeFieldNames("MASTER_ID");
    Detail.SetMasterFields("ID");
    Detail.SetMasterSource(&Source);
    Master.Open();
    Detail.Open();
  }
  ~TLinkedTables() {
    Detail.Close();
    Detail.SetMasterSource(nullptr);
  }
  TTestTable Master;
  ds::TDataSource Source{&Master};
  TTestTable Detail;
};

// One step of the master walk per iteration, starting again at the first
// master after the last.
void BM_MasterStepOverDetail(benchmark::State& state) {
  const int masters = static_cast<int>(state.range(0));
  TLinkedTables linked(masters);
  TTestTable& master = linked.Master;
  TTestTable& detail = linked.Detail;
  // The first move builds the range index; the walk measures the steps.
  master.Next();
  for (auto _ : state) {
    master.Next();
    if (master.Eof()) master.First();
    benchmark::DoNotOptimize(detail.RecordCount());
  }
  if (detail.RecordCount() != kItemsPerMaster) state.SkipWithError("wrong detail records shown");
  state.SetComplexityN(static_cast<std::int64_t>(masters) * kItemsPerMaster);
  state.SetItemsProcessed(state.iterations());
}

// An edit of a detail record between master steps: the range index takes
// the one record to its new place instead of being built again.
void BM_DetailEditThenMasterStep(benchmark::State& state) {
  const int masters = static_cast<int>(state.range(0));
  TLinkedTables linked(masters);
  TTestTable& master = linked.Master;
  TTestTable& detail = linked.Detail;
  master.Next();
  for (auto _ : state) {
    detail.Edit();
    detail.FieldByName("ITEM")->SetAsString("edited");
    detail.Post();
    master.Next();
    if (master.Eof()) master.First();
  }
  state.SetComplexityN(static_cast<std::int64_t>(masters) * kItemsPerMaster);
  state.SetItemsProcessed(state.iterations());
}

// The same range set on a dataset without a master: a pass over the store.
void BM_PlainRangeStepOverTable(benchmark::State& state) {
  const int masters = static_cast<int>(state.range(0));
  TTestTable detail(Details(masters));
  detail.SetRangeFieldNames("MASTER_ID");
  detail.Open();
  int id = 0;
  for (auto _ : state) {
    id = id % masters + 1;
    const std::string text = std::to_string(id) + "\t";
    detail.SetRange(text, text);
    benchmark::DoNotOptimize(detail.RecordCount());
  }
  state.SetComplexityN(static_cast<std::int64_t>(masters) * kItemsPerMaster);
  state.SetItemsProcessed(state.iterations());
}

}  // namespace

BENCHMARK(BM_MasterStepOverDetail)
    ->RangeMultiplier(10)
    ->Range(1000, 100000)
    ->Unit(benchmark::kMicrosecond)
    ->Complexity();
BENCHMARK(BM_DetailEditThenMasterStep)
    ->RangeMultiplier(10)
    ->Range(1000, 100000)
    ->Unit(benchmark::kMicrosecond)
    ->Complexity();
BENCHMARK(BM_PlainRangeStepOverTable)
    ->RangeMultiplier(10)
    ->Range(1000, 100000)
    ->Unit(benchmark::kMicrosecond)
    ->Complexity();

BENCHMARK_MAIN();
