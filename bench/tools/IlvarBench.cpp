// SPDX-License-Identifier: MIT
// ilvar dump and import of a million records beside what the engine alone
// needs for the same work: a dump costs about the load plus the output, an
// import about appending the rows through the dataset plus the save.

#include <benchmark/benchmark.h>
#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <ostream>
#include <sstream>
#include <streambuf>
#include <string>

#include "dataset/TField.h"
#include "engine/TIlvarTable.h"
#include "tools/TIlvarTool.h"

namespace {

constexpr int kRecords = 1000000;
constexpr const char* kFields = "MS:string:20;KOEF:float";

// Takes every byte and keeps none: the output costs its formatting only.
class TNullBuffer : public std::streambuf {
 protected:
  std::streamsize xsputn(const char* /*data*/, std::streamsize count) override { return count; }
  int_type overflow(int_type ch) override { return traits_type::not_eof(ch); }
};

// A directory of its own for the benchmark's files, removed at the end.
struct TBenchDir {
  TBenchDir() {
    std::string pattern = "/tmp/vorn-ilvar-bench-XXXXXX";
    path = mkdtemp(pattern.data()) != nullptr ? pattern + "/" : "/tmp/";
  }
  ~TBenchDir() {
    std::error_code ignored;
    if (path != "/tmp/") std::filesystem::remove_all(path, ignored);
  }
  std::string path;
};

TBenchDir& Dir() {
  static TBenchDir dir;
  return dir;
}

// The rows of a grade list a million long.
const std::string& TsvPath() {
  static const std::string path = [] {
    std::string tsv = "MS\tKOEF\n";
    tsv.reserve(static_cast<std::size_t>(kRecords) * 24);
    for (int i = 0; i < kRecords; ++i) {
      tsv += "grade " + std::to_string(i) + "\t" + std::to_string(7000 + i % 1000) + ",5\n";
    }
    const std::string file = Dir().path + "grades.tsv";
    std::ofstream(file, std::ios::binary) << tsv;
    return file;
  }();
  return path;
}

const std::string& TablePath() {
  static const std::string path = [] {
    const std::string file = Dir().path + "grades.d";
    std::ostringstream out;
    std::ostringstream err;
    ilvar::tool::RunIlvar({"import", "--fields", kFields, TsvPath(), file}, out, err, false);
    return file;
  }();
  return path;
}

void BM_EngineLoad(benchmark::State& state) {
  TablePath();
  for (auto _ : state) {
    ilvar::TIlvarTable table;
    table.SetTableName(TablePath());
    table.Open();
    benchmark::DoNotOptimize(table.RecordCount());
  }
  state.SetItemsProcessed(state.iterations() * kRecords);
}

// The load, a walk over every record and each value's text: the least a
// dump must do before writing a byte.
void BM_EngineLoadAndTexts(benchmark::State& state) {
  TablePath();
  for (auto _ : state) {
    ilvar::TIlvarTable table;
    table.SetTableName(TablePath());
    table.Open();
    std::size_t bytes = 0;
    for (table.First(); !table.Eof(); table.Next()) {
      for (int i = 0; i < table.Fields().Count(); ++i)
        bytes += table.Fields()[i]->AsString().size();
    }
    benchmark::DoNotOptimize(bytes);
  }
  state.SetItemsProcessed(state.iterations() * kRecords);
}

void BM_IlvarDump(benchmark::State& state) {
  TNullBuffer null;
  std::ostream out(&null);
  std::ostringstream err;
  TablePath();
  for (auto _ : state) {
    if (ilvar::tool::RunIlvar({"dump", TablePath()}, out, err, false) != 0) {
      state.SkipWithError(err.str().c_str());
    }
  }
  state.SetItemsProcessed(state.iterations() * kRecords);
}

// The rows appended through the dataset and saved, as a program of its own
// would do it with the values already parsed.
void BM_EngineAppendAndSave(benchmark::State& state) {
  const std::string out_file = Dir().path + "appended.d";
  for (auto _ : state) {
    ilvar::TIlvarTable table;
    table.FieldDefs().Add("MS", ds::ftString, 20);
    table.FieldDefs().Add("KOEF", ds::ftFloat);
    table.Open();
    ds::TField* ms = table.FieldByName("MS");
    ds::TField* koef = table.FieldByName("KOEF");
    for (int i = 0; i < kRecords; ++i) {
      table.Append();
      ms->SetAsString("grade " + std::to_string(i));
      koef->SetAsFloat(7000.5 + i % 1000);
      table.Post();
    }
    table.SaveToFile(out_file);
  }
  state.SetItemsProcessed(state.iterations() * kRecords);
}

void BM_IlvarImport(benchmark::State& state) {
  const std::string out_file = Dir().path + "imported.d";
  std::ostringstream out;
  std::ostringstream err;
  TsvPath();
  for (auto _ : state) {
    if (ilvar::tool::RunIlvar({"import", "--fields", kFields, TsvPath(), out_file}, out, err,
                              false) != 0) {
      state.SkipWithError(err.str().c_str());
    }
  }
  state.SetItemsProcessed(state.iterations() * kRecords);
}

BENCHMARK(BM_EngineLoad)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_EngineLoadAndTexts)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_IlvarDump)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_EngineAppendAndSave)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_IlvarImport)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
